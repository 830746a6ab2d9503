/*
 * Builds a form from a set of line settings and reads it back into a copy of them. The constructor
 * fills the boxes and selects the current values; after that, change signals keep the OK button,
 * the rate hint and the RTS box in step with what is chosen. The starting settings stay in
 * m_start, so a field without a usable choice falls back to its old value.
 */
#include "lineparamsdialog.h"
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>
#include <optional>

namespace {

// Blanks around the number are ignored, so " 9600 " gives 9600; empty text, letters, "0", a
// negative number or one beyond 32 bits gives nothing.
std::optional<qint32> rateOf(const QString &text)
{
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    if (!ok || v <= 0)
        return std::nullopt;
    return v;
}

template<class E, class NameOf>
QComboBox *choice(QWidget *parent, const char *name, const QList<E> &values, NameOf nameOf)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The value travels with the item as an int, and select() and selected() go by it, so the
    // shown names can change freely.
    for (E v : values)
        box->addItem(nameOf(v), int(v));
    return box;
}

// A value the list does not hold (one the port cannot be set to here, read
// from a settings file written elsewhere) selects nothing and is kept
// unless the operator picks one; the port then reports it as refused.
template<class E>
void select(QComboBox *box, E value)
{
    box->setCurrentIndex(box->findData(int(value)));
}

// With nothing selected currentData() is invalid, and the fallback comes back; that is how a value
// missing from the list survives the dialog.
template<class E>
E selected(const QComboBox *box, E fallback)
{
    const QVariant v = box->currentData();
    return v.isValid() ? E(v.toInt()) : fallback;
}

} // namespace

const QList<qint32> &LineParamsDialog::standardRates()
{
    static const QList<qint32> rates{110,   300,   600,    1200,   2400,   4800,   9600,   14400, 19200,
                                     38400, 57600, 115200, 128000, 230400, 256000, 460800, 921600};
    return rates;
}

LineParamsDialog::LineParamsDialog(const QString &portName, const LineSettings &settings, QWidget *parent,
                                   const LineChoices &choices)
    : QDialog(parent), m_start(settings)
{
    setObjectName(QStringLiteral("LineParamsDialog"));
    setWindowTitle(QStringLiteral("Свойства: ") + portName);

    edtBaudRate = new QComboBox(this);
    edtBaudRate->setObjectName(QStringLiteral("edtBaudRate"));
    edtBaudRate->setEditable(true);
    edtBaudRate->setInsertPolicy(QComboBox::NoInsert);
    for (qint32 r : standardRates())
        edtBaudRate->addItem(QString::number(r));
    // The validator lets an empty text or "0" stand as an unfinished entry, so checkRate() still
    // has to decide about OK.
    edtBaudRate->lineEdit()->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), edtBaudRate));
    // Set as text, not by index, so a rate outside the list, say 31250, shows too.
    edtBaudRate->setCurrentText(QString::number(settings.baudRate));

    // Byte sizes and stop bits are limited by the caller's choices; the parity and flow lists are
    // fixed here.
    edtByteSize = choice(this, "edtByteSize", choices.byteSizes, [](quint8 n) { return QString::number(n); });
    select(edtByteSize, settings.byteSize);
    edtParity = choice(this, "edtParity",
                       QList{Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space}, parityName);
    select(edtParity, settings.parity);
    edtStopBits = choice(this, "edtStopBits", choices.stopBits, stopBitsName);
    select(edtStopBits, settings.stopBits);
    edtFlow = choice(this, "edtFlow",
                     QList{StreamProtocol::None, StreamProtocol::Hardware, StreamProtocol::Software}, flowName);
    select(edtFlow, settings.flow);

    chkDtr = new QCheckBox(QStringLiteral("DTR"), this);
    chkDtr->setObjectName(QStringLiteral("chkDtr"));
    chkDtr->setChecked(settings.dtr);
    chkRts = new QCheckBox(QStringLiteral("RTS"), this);
    chkRts->setObjectName(QStringLiteral("chkRts"));
    chkRts->setChecked(settings.rts);
    auto *lines = new QHBoxLayout;
    lines->addWidget(chkDtr);
    lines->addWidget(chkRts);
    lines->addStretch(1);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Бит в секунду:"), edtBaudRate);
    form->addRow(QStringLiteral("Биты данных:"), edtByteSize);
    form->addRow(QStringLiteral("Четность:"), edtParity);
    form->addRow(QStringLiteral("Стоповые биты:"), edtStopBits);
    form->addRow(QStringLiteral("Управление потоком:"), edtFlow);
    form->addRow(QStringLiteral("Линии:"), lines);

    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Both slots touch other controls, so they are connected only after the boxes have been
    // filled; the starting state comes from the direct calls at the end.
    connect(edtBaudRate, &QComboBox::currentTextChanged, this, &LineParamsDialog::checkRate);
    connect(edtFlow, &QComboBox::currentIndexChanged, this, &LineParamsDialog::checkRts);

    lblRateHint = new QLabel(kRateHint, this);
    lblRateHint->setObjectName(QStringLiteral("lblRateHint"));
    lblRateHint->setWordWrap(true);

    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(lblRateHint);
    top->addWidget(buttons);
    checkRate();
    checkRts();
}

void LineParamsDialog::checkRts()
{
    // The box is only greyed under hardware flow control: its tick stays, and settings() still
    // reads it.
    chkRts->setEnabled(selected(edtFlow, m_start.flow) != StreamProtocol::Hardware);
}

void LineParamsDialog::checkRate()
{
    // A rate that is no positive number cannot be confirmed, and the
    // dialog says so rather than leave a dead OK button.
    const bool valid = rateOf(edtBaudRate->currentText()).has_value();
    btnOk->setEnabled(valid);
    btnOk->setToolTip(valid ? QString() : kRateHint);
    // isHidden() is the label's own flag and does not depend on the dialog being on screen. When
    // it equals valid, the hint is already right. A new label is not hidden, so the constructor's
    // call hides it for a good rate.
    if (lblRateHint->isHidden() == valid)
        return;
    lblRateHint->setVisible(!valid);
    // A dialog on the screen keeps its size: it grows to show the text.
    if (isVisible() && !valid) {
        // The layout has to take in the newly shown label before sizeHint() is read. expandedTo()
        // only enlarges, so a dialog the operator has stretched does not shrink.
        layout()->activate();
        resize(size().expandedTo(sizeHint()));
    }
}

LineSettings LineParamsDialog::settings() const
{
    // Starting from the copy carries over any setting that has no control in the form.
    LineSettings s = m_start;
    s.baudRate = rateOf(edtBaudRate->currentText()).value_or(m_start.baudRate);
    s.byteSize = selected(edtByteSize, m_start.byteSize);
    s.parity = selected(edtParity, m_start.parity);
    s.stopBits = selected(edtStopBits, m_start.stopBits);
    s.flow = selected(edtFlow, m_start.flow);
    s.dtr = chkDtr->isChecked();
    s.rts = chkRts->isChecked();
    return s;
}
