#include "views.h"
#include "loader/uploadsources.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include "ui/richtextdocument.h"
#include "ui/vieweredit.h"
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <functional>

Views::Views(const Controls &ui) : m_ui(ui)
{
    m_logLabel = new QLabel(m_ui.statusBar);
    m_logLabel->setObjectName(QStringLiteral("stBarLog"));
    // Its room, as the status text's, comes from the window, never the
    // other way round.
    m_logLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_logLabel->setMinimumWidth(1);
    m_ui.statusBar->addPermanentWidget(m_logLabel);
    m_logLabel->hide();

    m_progressTimer.setSingleShot(true);
    QObject::connect(&m_progressTimer, &QTimer::timeout, &m_progressTimer,
                     [this] { m_ui.progress->setValue(m_progress); });
}

void Views::showSessionLog(const QString &path)
{
    m_logLabel->setText(QStringLiteral("Журнал: %1").arg(QFileInfo(path).fileName()));
    m_logLabel->setToolTip(path);
    m_logLabel->setVisible(!path.isEmpty());
    m_ui.items.log->setChecked(!path.isEmpty());
}

void Views::setStatus(const QString &text)
{
    m_status = text;
    m_ui.statusBar->setSimpleText(text);
}

QString Views::status() const
{
    // What the window last said, kept here: the bar is only its picture.
    return m_status;
}

void Views::setCaptions(const QString &screenCaption, const QString &commandCaption)
{
    m_ui.screenCaption->setText(screenCaption);
    m_ui.commandCaption->setText(commandCaption);
}

void Views::restoreCaptions()
{
    setCaptions(kTerminalCaption, kCommandCaption);
}

void Views::setViewerText(const QString &text)
{
    setViewerPlainText(text);
    m_viewerFromClipboard = true;
    m_viewerCaption = kFromClipboard;
}

void Views::setViewerPlainText(const QString &text)
{
    // Through the document: the edit would give the whole text the format
    // under its cursor, a heading of the help page for one.
    m_viewerFromClipboard = false;
    m_viewerCaption.clear();
    m_ui.viewer->document()->setPlainText(text);
    m_ui.viewer->setTextCursor(QTextCursor(m_ui.viewer->document()));
}

void Views::setViewerRichText(const QByteArray &rtf)
{
    m_viewerFromClipboard = false;
    richtext::readRtf(rtf, m_ui.viewer->document());
    m_ui.viewer->setTextCursor(QTextCursor(m_ui.viewer->document()));
}

bool Views::viewerEmpty() const
{
    return m_ui.viewer->document()->isEmpty();
}

QString Views::viewerText() const
{
    // The raw text: the plain one would turn the no-break space, a letter
    // of the controller's code page, into an ordinary space.
    QString text = m_ui.viewer->document()->toRawText();
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return text;
}

void Views::setScreenCaption(const QString &text)
{
    m_ui.screenCaption->setText(text);
    if (m_ui.viewer->isVisibleTo(m_ui.window))
        m_viewerCaption = text;
}

void Views::focusViewer()
{
    if (m_ui.viewer->isVisibleTo(m_ui.window))
        m_ui.viewer->setFocus();
}

void Views::popupViewerMenu()
{
    // Where the operator reads: at the text cursor.
    m_ui.viewerMenu->popup(m_ui.viewer->viewport()->mapToGlobal(m_ui.viewer->cursorRect().bottomLeft()));
}

void Views::keepStatusForEsc()
{
    // Taken when the viewer is entered, from the terminal or the editor:
    // what Esc goes back to. Switching between the viewer and the help
    // page keeps it, and "<Esc> - выход" is never the text to go back to.
    if (!m_ui.viewer->isVisibleTo(m_ui.window) && status() != kHelpStatus)
        savedStatus = status();
}

void Views::showViewerMode()
{
    keepStatusForEsc();
    selectTab(1);
    m_ui.buttonPanel->show();
    m_ui.screen->hide();
    m_ui.quickList->hide();
    m_ui.viewer->show();
    m_ui.commandLine->show();
    m_ui.commandLine->setEnabled(false);
    m_ui.quickName->hide();
    for (QToolButton *sp : {m_ui.runButton, m_ui.contButton, m_ui.newButton, m_ui.uploadButton})
        sp->setEnabled(false);
    m_ui.stopButton->setEnabled(true);
    m_ui.viewerUploadItem->setVisible(true);
    // An upload's caption stays while it runs.
    if (!m_busy && !m_viewerCaption.isEmpty() && !viewerEmpty())
        m_ui.screenCaption->setText(m_viewerCaption);
    m_ui.tabs->repaint();
}

void Views::hideSpeedButtons()
{
    m_ui.buttonPanel->hide();
}

void Views::showHelpMode(HelpEntry from)
{
    // Before the viewer shows: whether it was up already decides the text
    // Esc goes back to.
    keepStatusForEsc();
    selectTab(4);
    m_ui.commandLine->setEnabled(false);
    m_ui.screen->hide();
    m_ui.viewer->show();
    if (from == HelpEntry::Tab)
        m_ui.quickList->hide();
    setCaptions(kHelpCaption, QString());
    setStatus(kHelpStatus);
    m_ui.viewerUploadItem->setVisible(false);
    if (from == HelpEntry::CommandLine)
        m_ui.viewer->setFocus();
}

void Views::leaveViewer()
{
    showTerminalMode();
    selectTab(0);
    setStatus(savedStatus);
}

void Views::clearScreen()
{
    m_ui.screen->clear();
}

qint64 Views::nextScreenLine() const
{
    return m_ui.screen->scrollBack().end();
}

void Views::removeScreenLine(qint64 line)
{
    const ScrollBack &kept = m_ui.screen->scrollBack();
    if (!kept.isEmpty() && kept.first() == line)
        m_ui.screen->removeFirst();
}

ScrollBack Views::screenSnapshot() const
{
    return m_ui.screen->scrollBack();
}

void Views::restoreScreen(const ScrollBack &kept)
{
    m_ui.screen->restore(kept);
}

void Views::setWindowCaption(const QString &title)
{
    m_ui.window->setWindowTitle(title);
}

void Views::selectTab(int index)
{
    const QSignalBlocker block(m_ui.tabs);
    m_ui.tabs->setCurrentIndex(index);
}

void Views::showTerminal()
{
    showTerminalMode();
    selectTab(0);
}

void Views::showTerminalMode()
{
    // A view switched during an upload (the tab, Esc in the viewer) shows
    // the screen but leaves the upload's lock and captions in place.
    m_ui.commandLine->setEnabled(!m_busy);
    m_ui.commandLine->show();
    m_ui.quickName->hide();
    m_ui.buttonPanel->show();
    for (QToolButton *sp : {m_ui.runButton, m_ui.contButton, m_ui.stopButton, m_ui.newButton, m_ui.uploadButton})
        sp->setEnabled(true);
    m_ui.screen->show();
    m_ui.viewer->hide();
    m_ui.quickList->hide();
    if (!m_busy)
        restoreCaptions();
    m_ui.commandLine->setFocus();
}

void Views::showQuickEditorMode()
{
    // From the menu as from the tab: the tab row names the view shown.
    selectTab(2);
    setCaptions(kQuickEditorCaption, kQuickNameCaption);
    m_ui.commandLine->hide();
    m_ui.screen->hide();
    // Opened from the viewer's tab row, the viewer would share the area.
    m_ui.viewer->hide();
    m_ui.quickName->show();
    m_ui.quickList->show();
    m_ui.quickName->setFocus();
    m_ui.buttonPanel->hide();
}

bool Views::inTerminalView(const QWidget *w) const
{
    if (!w || !m_ui.screen->isVisible())
        return false;
    return w == m_ui.screen || m_ui.screen->isAncestorOf(w) ||
           (m_ui.commandLine->isVisible() && (w == m_ui.commandLine || m_ui.commandLine->isAncestorOf(w)));
}

void Views::setProgress(int percent)
{
    // A lock-step upload has no time to spare: the gauge repaints itself at
    // once on every new figure, so the figure is handed to it a few times a
    // second, from inside a wait for an echo, never between two bytes.
    m_progress = percent;
    if (percent == 0) {
        m_progressTimer.stop();
        m_ui.progress->setValue(0);
    } else if (!m_progressTimer.isActive()) {
        m_progressTimer.start(ProgressPeriodMs);
    }
}

void Views::setBusy(bool busy, const QString &notice)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_ui.commandLine->setEnabled(false);
        lockMenu();
        m_ui.screen->setCursor(Qt::WaitCursor);
        m_ui.screen->repaint();
        m_ui.progress->setValue(0); // not where an earlier upload that failed left it
        m_ui.progress->show();
        m_ui.commandCaption->hide();
        // In the caption's place at once: the first line goes out before
        // the event loop would lay the panel out again.
        m_ui.commandPanel->layout()->activate();
        m_ui.commandLine->showNotice(notice);
        return;
    }
    m_ui.commandLine->setEnabled(true);
    focusCommandLine();
    unlockMenu();
    m_ui.screen->setCursor(Qt::PointingHandCursor);
    m_ui.screen->repaint();
    m_ui.commandCaption->show();
    m_progressTimer.stop();
    m_ui.progress->hide();
    m_ui.viewer->hide();
    m_ui.screen->show();
    m_ui.commandLine->clearText();
    focusCommandLine();
}

void Views::focusCommandLine()
{
    // An upload started from the quick-call editor finds the command line
    // hidden; the screen, shown again by the exit, takes the focus instead.
    if (m_ui.commandLine->isVisibleTo(m_ui.window))
        m_ui.commandLine->setFocus();
    else
        m_ui.screen->setFocus();
}

void Views::lockMenu()
{
    m_ui.terminalMenu->setEnabled(false);
    // A disabled menu cannot be opened, but shortcut keys of its commands
    // would still fire: every command goes off one by one.
    QList<QAction *> actions;
    std::function<void(QMenu *)> collect = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            actions << a;
            if (QMenu *sub = a->menu())
                collect(sub);
        }
    };
    collect(m_ui.terminalMenu);
    actions << m_ui.screen->actions();
    for (QAction *a : actions) {
        if (!a->isEnabled())
            continue; // off for a reason of its own; stays off afterwards too
        a->setEnabled(false);
        m_lockedActions << a;
    }
}

void Views::unlockMenu()
{
    for (const QPointer<QAction> &a : std::as_const(m_lockedActions))
        if (a)
            a->setEnabled(true);
    m_lockedActions.clear();
    m_ui.terminalMenu->setEnabled(true);
}

QString Views::quickName() const
{
    return m_ui.quickName->text();
}

void Views::showQuickList(const QStringList &rows)
{
    m_ui.quickList->clear();
    m_ui.quickList->addItems(rows);
    m_ui.quickList->setCurrentRow(-1);
}

int Views::selectedQuickRow() const
{
    const QListWidgetItem *item = m_ui.quickList->currentItem();
    return item && item->isSelected() ? m_ui.quickList->row(item) : -1;
}

void Views::showQuickItems(const QStringList &captions)
{
    for (int n = 0; n < 10; ++n) {
        QAction *item = m_ui.items.quickCalls[n];
        if (n < captions.size())
            item->setText(captions[n]);
        item->setVisible(n < captions.size());
    }
}

void Views::popupQuickMenu()
{
    // At the entry the operator is on, or the list's top when none is.
    QListWidget *list = m_ui.quickList;
    const QListWidgetItem *item = list->currentItem();
    const QPoint at = item ? list->visualItemRect(item).bottomLeft() : QPoint(0, 0);
    m_ui.quickMenu->popup(list->viewport()->mapToGlobal(at));
}
