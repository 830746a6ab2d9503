#pragma once
// The display-format dialog of the variable browser: shows the entry
// selected in the browser's list and lets the operator choose Dec, Hex or
// Bin for it from a list (no free text), and OK closes it. There is no
// cancel: whatever the box holds when the dialog loses the focus or closes
// is the entry's format, applied from the next refresh on. Created once with the browser and only hidden when closed.
#include "browser/varformat.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class Dialogs;

class FormatDialog : public QDialog
{
    Q_OBJECT
public:
    FormatDialog(QListWidget &variableList, varformat::VarFormats &formats, QWidget *parent = nullptr);

    // Runs the dialog for the entry selected in the list.
    void run(Dialogs &dialogs);

    // Takes the selected entry: its whole text and its format.
    void takeSelectedEntry();
    // Stores the box's format into that entry; a text that names no format
    // keeps the one it had.
    void storeFormat();

    QLabel *nameCaption = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *formatCaption = nullptr;
    QComboBox *formatBox = nullptr;
    QPushButton *okButton = nullptr;

protected:
    bool event(QEvent *e) override;

private:
    QListWidget &m_list;
    varformat::VarFormats &m_formats;
    int m_row = -1; // the entry shown, from activation until the dialog closes
};
