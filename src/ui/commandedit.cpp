#include "commandedit.h"
#include "text/codepage.h"
#include "ui/fonts.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace {
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
} // namespace

CommandEdit::CommandEdit(QWidget *parent)
    : QComboBox(parent), m_keyReleases(new OwnKeyReleases(this, OwnKeyReleases::Foreign::Drop))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(HistorySize);
    setFont(fixedsysFont(FontHeight));
    lineEdit()->setMaxLength(MaxLength);
    lineEdit()->setValidator(new UpperCaseValidator(this));
    // The combo box holds the focus and hands keys on to its line edit, so
    // keys are seen here, not on the line edit.
    setCompleter(nullptr);
}

void CommandEdit::setText(const QString &t)
{
    setEditText(t.toUpper().left(MaxLength));
}

void CommandEdit::showNotice(const QString &t)
{
    // The upper-case rule is the validator's; it stands aside for this text.
    const QValidator *rule = lineEdit()->validator();
    lineEdit()->setValidator(nullptr);
    setEditText(t);
    lineEdit()->setValidator(rule);
}

void CommandEdit::clearText()
{
    // Clearing an empty line would still repaint it after every command.
    if (!currentText().isEmpty())
        setEditText(QString());
}

void CommandEdit::showCleared()
{
    clearText();
    repaint();
}

void CommandEdit::editText(const QString &t)
{
    setText(t);
    if (isEnabled() && isVisible())
        setFocus();
    putCaretAtEnd();
}

void CommandEdit::putCaretAtEnd()
{
    lineEdit()->deselect();
    lineEdit()->setCursorPosition(lineEdit()->text().size());
}

QStringList CommandEdit::history() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void CommandEdit::remember(const QString &t)
{
    // Changing the list must not change what the operator sees typed.
    const QString shown = currentText();
    const int found = findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        removeItem(found);
    insertItem(0, t);
    while (count() > HistorySize)
        removeItem(count() - 1);
    setCurrentIndex(-1);
    setEditText(shown);
}

void CommandEdit::keyPressEvent(QKeyEvent *e)
{
    // Enter and F4 act on release; their press must not let the combo box
    // commit an entry or open its list on its own.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_F4) {
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

