#pragma once
// The line-parameter dialog of one port: bits per second, data bits, parity,
// stop bits, flow control and the DTR and RTS lines. It edits a copy; the caller applies the result.
// It offers only the data bits and stop bits the port can be set to.
#include "serial/linesettings.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

inline const QString kRateHint =
    QStringLiteral("OK недоступна: скорость - целое число бит в секунду больше нуля");

class LineParamsDialog : public QDialog
{
    Q_OBJECT
public:
    LineParamsDialog(const QString &portName, const LineSettings &settings, QWidget *parent = nullptr,
                     const LineChoices &choices = LineChoices::ofThisSystem());

    // The settings the controls show; the starting ones for what they cannot say.
    LineSettings settings() const;

    static const QList<qint32> &standardRates();

    QComboBox *edtBaudRate = nullptr; // editable: any rate the adapter takes
    QComboBox *edtByteSize = nullptr;
    QComboBox *edtParity = nullptr;
    QComboBox *edtStopBits = nullptr;
    QComboBox *edtFlow = nullptr;
    QCheckBox *chkDtr = nullptr;
    QCheckBox *chkRts = nullptr; // disabled under hardware flow control, which drives RTS
    QLabel *lblRateHint = nullptr; // why OK is off, while the rate is no rate
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void checkRate();
    void checkRts();

    LineSettings m_start;
};
