#include "commandedit.h"
#include "text/codepage.h"
#include "ui/fonts.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace {
// Every edit passes here before it shows. A line cut to fit or with a
// control byte inside would reach the controller as something other than
// what the operator meant, so such an edit is refused whole; the window is
// told why, after the edit, never from inside it.
class CommandLineRule : public QValidator
{
public:
    explicit CommandLineRule(CommandEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &) const override
    {
        if (input.contains(QLatin1Char('\n')) || input.contains(QLatin1Char('\r'))) {
            tellLater([edit = m_edit, input] { emit edit->linesPasted(input); });
            return Invalid;
        }
        const bool control = std::any_of(input.cbegin(), input.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
        if (control) {
            tellLater([edit = m_edit] { emit edit->editRefused(kControlCharacter); });
            return Invalid;
        }
        if (input.size() > CommandEdit::MaxLength) {
            tellLater([edit = m_edit] { emit edit->editRefused(kTooLong); });
            return Invalid;
        }
        input = input.toUpper();
        return Acceptable;
    }

private:
    template <typename F>
    void tellLater(F f) const
    {
        QMetaObject::invokeMethod(m_edit, std::move(f), Qt::QueuedConnection);
    }

    CommandEdit *m_edit;
};
} // namespace

CommandEdit::CommandEdit(QWidget *parent)
    : QComboBox(parent), m_keyReleases(new OwnKeyReleases(this, OwnKeyReleases::Foreign::Drop))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(HistorySize);
    setFont(fixedsysFont(FontHeight));
    lineEdit()->setValidator(new CommandLineRule(this));
    // The combo box holds the focus and hands keys on to its line edit, so
    // keys are seen here, not on the line edit.
    setCompleter(nullptr);
}

void CommandEdit::setText(const QString &t)
{
    // A line put here whole or not at all: a cut one would be sent cut.
    if (t.size() > MaxLength) {
        emit editRefused(kTooLong);
        return;
    }
    setEditText(t.toUpper());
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
    if (t.size() > MaxLength) {
        emit editRefused(kTooLong);
        return;
    }
    // Replaced as an edit, not set: Ctrl+Z brings back what was typed.
    lineEdit()->selectAll();
    lineEdit()->insert(t);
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

void CommandEdit::setHistory(const QStringList &newestFirst)
{
    const QString shown = currentText();
    clear();
    for (const QString &t : newestFirst.mid(0, HistorySize))
        addItem(t.left(MaxLength));
    setCurrentIndex(-1);
    setEditText(shown);
}

void CommandEdit::stepHistory(int towardsOlder)
{
    const int next = m_historyStep + towardsOlder;
    if (next < -1 || next >= count())
        return;
    if (m_historyStep == -1)
        m_draft = currentText();
    m_historyStep = next;
    setEditText(next == -1 ? m_draft : itemText(next));
    putCaretAtEnd();
}

void CommandEdit::remember(const QString &t)
{
    m_historyStep = -1;
    m_draft.clear();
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
    // Alt+Up and Alt+Down stay the box's own: they open and close its list.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && !(e->modifiers() & Qt::AltModifier)) {
        stepHistory(e->key() == Qt::Key_Up ? +1 : -1);
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

