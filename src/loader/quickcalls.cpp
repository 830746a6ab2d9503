#include "quickcalls.h"
#include <QDir>
#include <QFileInfo>
#include "uploadsources.h"
#include "text/codepage.h"
#include "system/dialogs.h"
#include "controller/statusline.h"

namespace {
// Names are held in the window code page, paths as the file system spells
// them.
QString shown(const QuickEntry &entry)
{
    if (!entry.line.contains('='))
        return entry.fileName();
    return codepage::ansiToUnicode(entry.name()) + QLatin1Char('=') + entry.fileName();
}

// A menu caption shows "&" as itself, not as the mark of a shortcut letter.
QString caption(const QuickEntry &entry)
{
    return codepage::ansiToUnicode(entry.name()).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

QuickCalls::QuickCalls(const QString &fileName, UploadSources &sources, Dialogs &dialogs,
                       OpenDialog &openDialog, StatusLine &status, WindowLook &look, QuickCallsView &view)
    : m_file(fileName), m_sources(sources), m_dialogs(dialogs), m_openDialog(openDialog), m_status(status),
      m_look(look), m_view(view)
{
}

void QuickCalls::readFile()
{
    m_file.read();
    showList();
}

bool QuickCalls::writeFile(QString *failure)
{
    QString reason;
    // An installed copy keeps the file in the user's configuration folder,
    // made on the first write.
    if (!m_file.entries().isEmpty())
        makeFolder();
    const bool written = m_file.write(&reason);
    if (!written && failure)
        *failure = writeFailureText(reason);
    else if (!written)
        reportWriteFailure(reason);
    return written;
}

void QuickCalls::makeFolder() const
{
    QDir().mkpath(QFileInfo(m_file.path()).absolutePath());
}

QString QuickCalls::writeFailureText(const QString &reason) const
{
    return QStringLiteral("Не удалось записать файл быстрого вызова %1:\n%2").arg(m_file.path(), reason);
}

void QuickCalls::reportWriteFailure(const QString &reason)
{
    m_dialogs.error(writeFailureText(reason));
}

void QuickCalls::showList()
{
    QStringList rows;
    for (const QuickEntry &entry : m_file.entries())
        rows << shown(entry);
    m_view.showQuickList(rows);
}

void QuickCalls::addEntry()
{
    const QByteArray name = codepage::unicodeToAnsi(m_view.quickName());
    if (const auto refusal = m_file.nameRefusal(name)) {
        m_dialogs.message(*refusal);
        return;
    }
    // Written back to the file and read at the next start, such a name
    // would come back as another name and another path.
    if (const auto unreadable = QuickFile::unreadableName(name)) {
        m_status.setStatus(*unreadable);
        return;
    }
    // The open dialog with its filter as the operator left it.
    m_openDialog.Title = kQuickFileTitle;
    if (!m_dialogs.openFile(m_openDialog))
        return;
    makeFolder();
    QString reason;
    if (!m_file.add(QuickEntry::make(name, m_openDialog.FileName), &reason)) {
        reportWriteFailure(reason);
        return;
    }
    showList();
}

void QuickCalls::removeSelected()
{
    const int row = m_view.selectedQuickRow();
    if (row < 0)
        return;
    QString reason;
    if (!m_file.removeAt(row, &reason)) {
        reportWriteFailure(reason);
        return;
    }
    // Nothing stays selected, so a second "Удалить" removes nothing more.
    showList();
}

void QuickCalls::leaveEditor()
{
    m_look.showTerminal();
}

bool QuickCalls::nameKeyReleased(int key)
{
    if (!isEnter(key))
        return false;
    addEntry();
    return true;
}

bool QuickCalls::listKeyReleased(int key)
{
    if (key != Qt::Key_F2)
        return false;
    m_view.popupQuickMenu();
    return true;
}

void QuickCalls::updateMenuItems()
{
    QStringList captions;
    for (const QuickEntry &entry : m_file.entries())
        captions << caption(entry);
    m_view.showQuickItems(captions);
}

void QuickCalls::uploadQuickCall(int number)
{
    if (number < 0 || number >= m_file.entries().size())
        return;
    if (m_sources.refuseWhileBusy())
        return;
    m_sources.uploadFile(m_file.entries()[number].fileName(), kUploadInterrupted);
}
