#include "quickcalls.h"
#include <QDir>
#include <QFileInfo>
#include "uploadsources.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "terminal/statusline.h"
#include "terminal/terminalstate.h"
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

namespace {
constexpr int kItemCount = 10;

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

QuickCalls::QuickCalls(TerminalState &state, const QString &fileName, UploadSources &sources,
                       Dialogs &dialogs, OpenDialog &OP, WindowLook &look, const QuickControls &ui)
    : m_state(state), m_file(fileName), m_sources(sources), m_dialogs(dialogs), m_OP(OP),
      m_look(look), m_ui(ui)
{
    for (int n = 0; n < kItemCount; ++n)
        m_items << m_ui.Quick->findChild<QAction *>(QStringLiteral("QC%1").arg(n));
    m_ui.edtMac->installEventFilter(this);
    m_ui.lbMac->installEventFilter(this);
}

void QuickCalls::readFile()
{
    m_state.QuickFileName = m_file.path();
    m_file.read();
    m_state.MacroCount = m_file.MacroCount();
    showList();
}

bool QuickCalls::writeFile(QString *failure)
{
    QString reason;
    // An installed copy keeps the file in the user's configuration folder,
    // made on the first write.
    if (!m_file.entries().isEmpty())
        QDir().mkpath(QFileInfo(m_file.path()).absolutePath());
    const bool written = m_file.write(&reason);
    m_state.MacroCount = m_file.MacroCount();
    if (!written && failure)
        *failure = writeFailureText(reason);
    else if (!written)
        reportWriteFailure(reason);
    return written;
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
    m_ui.lbMac->clear();
    for (const QuickEntry &entry : m_file.entries())
        m_ui.lbMac->addItem(shown(entry));
}

void QuickCalls::pmMacAddClick()
{
    const QByteArray name = codepage::unicodeToAnsi(m_ui.edtMac->text());
    if (const auto refusal = m_file.nameRefusal(name)) {
        m_dialogs.message(*refusal);
        return;
    }
    // The open dialog as the operator left it: its last title and filter.
    if (!m_dialogs.openFile(m_OP))
        return;
    const QuickEntry entry = QuickEntry::make(name, m_OP.FileName);
    m_file.append(entry);
    m_ui.lbMac->addItem(shown(entry));
}

void QuickCalls::pmMacDelClick()
{
    const QListWidgetItem *item = m_ui.lbMac->currentItem();
    if (!item || !item->isSelected())
        return;
    const int row = m_ui.lbMac->row(item);
    QString reason;
    if (!m_file.removeAt(row, &reason)) {
        reportWriteFailure(reason);
        return;
    }
    delete m_ui.lbMac->takeItem(row);
    // Nothing stays selected, so a second "Удалить" removes nothing more.
    m_ui.lbMac->setCurrentRow(-1);
}

void QuickCalls::pmMacExitClick()
{
    m_look.showTerminal();
}

bool QuickCalls::edtMacKeyUp(int key)
{
    if (!isEnter(key))
        return false;
    pmMacAddClick();
    return true;
}

bool QuickCalls::lbMacKeyUp(int key)
{
    if (key != Qt::Key_F2)
        return false;
    m_ui.pmMac->popup(m_ui.window->frameGeometry().topLeft() + QPoint(100, 150));
    return true;
}

void QuickCalls::QuickMeasureItem()
{
    const QList<QuickEntry> &entries = m_file.entries();
    for (int n = 0; n < kItemCount; ++n) {
        const bool used = n < entries.size();
        if (used)
            m_items[n]->setText(caption(entries[n]));
        m_items[n]->setVisible(used);
    }
}

void QuickCalls::QC0Click(int tag)
{
    if (tag < 0 || tag >= m_file.entries().size())
        return;
    if (m_sources.refuseWhileBusy())
        return;
    m_sources.uploadFile(m_file.entries()[tag].fileName(), kUploadInterrupted);
}

bool QuickCalls::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_ui.edtMac && watched != m_ui.lbMac)
        return false;
    KeyPresses &pressed = watched == m_ui.edtMac ? m_edtMacPressed : m_lbMacPressed;
    switch (e->type()) {
    case QEvent::FocusOut:
        pressed.clear();
        return false;
    case QEvent::KeyPress:
        pressed.pressed(*static_cast<QKeyEvent *>(e));
        return false;
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    const auto *k = static_cast<QKeyEvent *>(e);
    if (!pressed.released(*k))
        return false;
    bool taken = false;
    if (watched == m_ui.edtMac)
        m_dialogs.guard([&] { taken = edtMacKeyUp(k->key()); });
    else
        m_dialogs.guard([&] { taken = lbMacKeyUp(k->key()); });
    return taken;
}
