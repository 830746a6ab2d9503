/*
 * Shows reports, questions and file choices to the operator as Qt windows. Reports open without
 * blocking and stay in m_reports, keyed by icon and text, until closed; work given to afterReports
 * waits until that table is empty, and reportClosed then runs it. The file, folder, line-parameter
 * and question dialogs run a nested event loop instead and return once answered. The caller's
 * structure is written back only after acceptance, so a cancel leaves it as it was.
 */
#include "widgetdialogs.h"
#include "lineparamsdialog.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <utility>

WidgetDialogs::~WidgetDialogs()
{
    // A box already destroyed along with its parent reads as null here. The others are
    // disconnected before deletion, so nothing they emit while going down can run the finished
    // handler, which would change the hash during this walk.
    for (const QPointer<QMessageBox> &box : std::as_const(m_reports)) {
        if (box) {
            QObject::disconnect(box, nullptr, nullptr, nullptr);
            delete box;
        }
    }
}

void WidgetDialogs::message(const QString &text)
{
    report(QMessageBox::NoIcon, text);
}

void WidgetDialogs::error(const QString &text)
{
    report(QMessageBox::Critical, text);
}

void WidgetDialogs::report(QMessageBox::Icon icon, const QString &text)
{
    // The icon's number is part of the key: error "x" becomes "3|x" and message "x" becomes "0|x",
    // so the two can show side by side.
    const QString key = QString::number(int(icon)) + QLatin1Char('|') + text;
    // An absent key and a destroyed box both give null, so a stale entry does not hold back a new
    // box; the insert below replaces it.
    if (QMessageBox *showing = m_reports.value(key)) {
        showing->raise();
        return;
    }
    // Shown without a loop of its own: the report's caller, and the
    // exchange with the controller, go on while the box waits for OK.
    auto *box = new QMessageBox(icon, kAppTitle, text, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_reports.insert(key, box);
    // The box still exists while it emits finished, so its pointer is not null yet. The entry has
    // to go by key first, or reportClosed would still count this box as showing.
    QObject::connect(box, &QDialog::finished, box, [this, key] {
        m_reports.remove(key);
        reportClosed();
    });
    box->open();
}

void WidgetDialogs::reportClosed()
{
    // A box destroyed without finishing leaves a null entry; kept, it would hold the waiting work
    // back for good.
    m_reports.removeIf([](const auto &entry) { return entry.value().isNull(); });
    if (!m_reports.isEmpty())
        return;
    // The list is emptied before the first call, so work that calls afterReports again adds to a
    // fresh list and not to the one being walked.
    const QList<std::function<void()>> waiting = std::exchange(m_afterReports, {});
    for (const auto &then : waiting)
        then();
}

void WidgetDialogs::afterReports(std::function<void()> then)
{
    // With no report showing, the work runs at once, inside this call; otherwise it is queued
    // behind earlier work.
    m_reports.removeIf([](const auto &entry) { return entry.value().isNull(); });
    if (m_reports.isEmpty())
        then();
    else
        m_afterReports << std::move(then);
}

QString qtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Captions and patterns are taken in pairs: "A|*.bas;*.txt|B|*.*" gives "A (*.bas *.txt);;B
    // (*.*)". A last caption without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}

namespace {
// Names that carry their patterns already ("... [*.bas]") would show them a
// second time after Qt adds its own; names without them ("Журнал сеанса")
// keep Qt's. The choice holds for the whole list.
void setNameFilters(QFileDialog &dlg, const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    bool namesShowPatterns = parts.size() >= 2;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // One caption lacking one of its patterns settles it for all: with "P
        // [*.bas]|*.bas|All|*.*" the second fails, so Qt's details stay visible on both.
        for (const QString &pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            namesShowPatterns = namesShowPatterns && parts[i].contains(pattern);
    }
    dlg.setOption(QFileDialog::HideNameFilterDetails, namesShowPatterns);
    dlg.setNameFilters(qtFileFilter(filter).split(QStringLiteral(";;")));
}
} // namespace

bool WidgetDialogs::openFile(OpenDialog &op)
{
    QFileDialog dlg(m_parent, op.Title.isEmpty() ? kAppTitle : op.Title);
    dlg.setFileMode(QFileDialog::ExistingFile);
    setNameFilters(dlg, op.Filter);
    if (!op.InitialDir.isEmpty())
        dlg.setDirectory(op.InitialDir);
    if (!op.FileName.isEmpty())
        dlg.selectFile(op.FileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    op.FileName = dlg.selectedFiles().first();
    return true;
}

std::optional<QString> WidgetDialogs::chooseFolder(const QString &instruction, const QString &root)
{
    QFileDialog dlg(m_parent, instruction);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // The root is only where the dialog starts; the operator can still move above it.
    dlg.setDirectory(root);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first();
}

bool WidgetDialogs::editLineSettings(const QString &portName, LineSettings &s)
{
    LineParamsDialog dlg(portName, s, m_parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    s = dlg.settings();
    return true;
}

namespace {
// A letter alone chooses its button. Told by the text the key typed, not by
// its key code: the code of a Cyrillic letter depends on how the keyboard
// map was set up, the text does not. The buttons pass such keys on to the box.
class LetterAnswers : public QObject
{
public:
    // The letters must be given in lower case, as the typed one is lowered before comparing. The
    // filter has no parent, so its creator keeps it alive while the box runs.
    LetterAnswers(QWidget &box, QList<std::pair<QChar, QAbstractButton *>> answers)
        : m_answers(std::move(answers))
    {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        // Shift is not among the excluded modifiers, so a capital "Д" answers like "д". Alt
        // combinations pass through to the buttons' own mnemonics, and keys without text, such as
        // arrows, keep their usual effect.
        if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier) || k->text().size() != 1)
            return false;
        const QChar typed = k->text().front().toLower();
        for (const auto &[letter, button] : m_answers) {
            if (typed == letter) {
                button->click();
                return true;
            }
        }
        return false;
    }

private:
    QList<std::pair<QChar, QAbstractButton *>> m_answers;
};
} // namespace

bool WidgetDialogs::question(const QString &text)
{
    QMessageBox box(QMessageBox::Question, kAppTitle, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    QAbstractButton *yes = box.button(QMessageBox::Yes);
    QAbstractButton *no = box.button(QMessageBox::No);
    yes->setText(QStringLiteral("&Да"));
    no->setText(QStringLiteral("&Нет"));
    // Enter pressed straight away answers No, as does Escape, so only a deliberate choice returns
    // true.
    box.setDefaultButton(QMessageBox::No);
    LetterAnswers letters(box, {{QChar(u'д'), yes}, {QChar(u'н'), no}});
    return box.exec() == QMessageBox::Yes;
}

bool WidgetDialogs::saveFile(SaveDialog &sd)
{
    QFileDialog dlg(m_parent, sd.Title.isEmpty() ? kAppTitle : sd.Title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    setNameFilters(dlg, sd.Filter);
    // The suffix is added to a name typed without one: with "bas", "prog" comes back as
    // "prog.bas".
    if (!sd.DefaultExt.isEmpty())
        dlg.setDefaultSuffix(sd.DefaultExt);
    if (!sd.InitialDir.isEmpty())
        dlg.setDirectory(sd.InitialDir);
    if (!sd.FileName.isEmpty())
        dlg.selectFile(sd.FileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    sd.FileName = dlg.selectedFiles().first();
    return true;
}

int WidgetDialogs::exec(QDialog &dialog)
{
    return dialog.exec();
}
