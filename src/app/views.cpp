#include "views.h"
#include "terminal/commandedit.h"
#include "terminal/screen.h"
#include "terminal/statusbar.h"
#include "viewer/richtext.h"
#include <QAction>
#include <QFileInfo>
#include <QLabel>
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
    m_logLabel = new QLabel(m_ui.stBar);
    m_logLabel->setObjectName(QStringLiteral("stBarLog"));
    m_ui.stBar->addPermanentWidget(m_logLabel);
    m_logLabel->hide();

    m_progressTimer.setSingleShot(true);
    QObject::connect(&m_progressTimer, &QTimer::timeout, &m_progressTimer,
                     [this] { m_ui.PB1->setValue(m_progress); });
}

void Views::showSessionLog(const QString &path)
{
    m_logLabel->setText(QStringLiteral("Журнал: %1").arg(QFileInfo(path).fileName()));
    m_logLabel->setToolTip(path);
    m_logLabel->setVisible(!path.isEmpty());
    if (auto *item = m_ui.PM_Trm->findChild<QAction *>(QStringLiteral("pmLog")))
        item->setChecked(!path.isEmpty());
}

void Views::setStatus(const QString &text)
{
    m_ui.stBar->setSimpleText(text);
}

QString Views::status() const
{
    return m_ui.stBar->SimpleText();
}

void Views::setCaptions(const QString &screenCaption, const QString &commandCaption)
{
    m_ui.Label2->setText(screenCaption);
    m_ui.Label1->setText(commandCaption);
}

void Views::restoreCaptions()
{
    setCaptions(kTerminalCaption, kCommandCaption);
}

void Views::setViewerText(const QString &text)
{
    setViewerPlainText(text);
}

void Views::setViewerPlainText(const QString &text)
{
    // Through the document: the edit would give the whole text the format
    // under its cursor, a heading of the help page for one.
    m_ui.MViev->document()->setPlainText(text);
    m_ui.MViev->setTextCursor(QTextCursor(m_ui.MViev->document()));
}

void Views::setViewerRichText(const QByteArray &rtf)
{
    richtext::readRtf(rtf, m_ui.MViev->document());
    m_ui.MViev->setTextCursor(QTextCursor(m_ui.MViev->document()));
}

bool Views::viewerEmpty() const
{
    return m_ui.MViev->document()->isEmpty();
}

QString Views::viewerText() const
{
    // The raw text: the plain one would turn the no-break space, a letter
    // of the controller's code page, into an ordinary space.
    QString text = m_ui.MViev->document()->toRawText();
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    return text;
}

void Views::setScreenCaption(const QString &text)
{
    m_ui.Label2->setText(text);
}

void Views::focusViewer()
{
    if (m_ui.MViev->isVisibleTo(m_ui.form))
        m_ui.MViev->setFocus();
}

void Views::popupViewerMenu()
{
    m_ui.PM_Viev->popup(m_ui.form->frameGeometry().topLeft() + QPoint(100, 150));
}

void Views::ShowViewerMode()
{
    m_ui.Panel3->show();
    m_ui.Mterm->hide();
    m_ui.lbMac->hide();
    m_ui.MViev->show();
    m_ui.edt->show();
    m_ui.edt->setEnabled(false);
    m_ui.edtMac->hide();
    for (QToolButton *sp : {m_ui.spRun, m_ui.spCont, m_ui.spNew, m_ui.spLoad})
        sp->setEnabled(false);
    m_ui.spStop->setEnabled(true);
    m_ui.pmViev_LoadFile->setVisible(true);
    m_ui.TC->repaint();
}

void Views::hideSpeedButtons()
{
    m_ui.Panel3->hide();
}

void Views::ShowHelpMode(HelpEntry from)
{
    m_ui.edt->setEnabled(false);
    m_ui.Mterm->hide();
    m_ui.MViev->show();
    if (from == HelpEntry::Tab)
        m_ui.lbMac->hide();
    setCaptions(kHelpCaption, QString());
    // Shown again while the help page is up, the notice is not the text to
    // go back to.
    if (status() != kHelpStatus)
        SavedStatus = status();
    setStatus(kHelpStatus);
    m_ui.pmViev_LoadFile->setVisible(false);
    if (from == HelpEntry::CommandLine)
        m_ui.MViev->setFocus();
}

void Views::leaveViewer()
{
    ShowTerminalMode();
    selectTab(0);
    setStatus(SavedStatus);
}

void Views::clearScreen()
{
    m_ui.Mterm->clear();
}

QString Views::screenTopLine() const
{
    return m_ui.Mterm->line(0);
}

void Views::removeScreenTopLine()
{
    m_ui.Mterm->removeFirst();
}

void Views::setWindowCaption(const QString &title)
{
    m_ui.form->setWindowTitle(title);
}

void Views::selectTab(int index)
{
    const QSignalBlocker block(m_ui.TC);
    m_ui.TC->setCurrentIndex(index);
}

void Views::showTerminal()
{
    ShowTerminalMode();
    selectTab(0);
}

void Views::ShowTerminalMode()
{
    // A view switched during an upload (the tab, Esc in the viewer) shows
    // the screen but leaves the upload's lock and captions in place.
    m_ui.edt->setEnabled(!m_busy);
    m_ui.edt->show();
    m_ui.edtMac->hide();
    m_ui.Panel3->show();
    for (QToolButton *sp : {m_ui.spRun, m_ui.spCont, m_ui.spStop, m_ui.spNew, m_ui.spLoad})
        sp->setEnabled(true);
    m_ui.Mterm->show();
    m_ui.MViev->hide();
    m_ui.lbMac->hide();
    if (!m_busy)
        restoreCaptions();
    m_ui.edt->setFocus();
}

void Views::ShowQuickEditorMode()
{
    setCaptions(kQuickEditorCaption, kQuickNameCaption);
    m_ui.edt->hide();
    m_ui.Mterm->hide();
    // Opened from the viewer's tab row, the viewer would share the area.
    m_ui.MViev->hide();
    m_ui.edtMac->show();
    m_ui.lbMac->show();
    m_ui.edtMac->setFocus();
    m_ui.Panel3->hide();
}

bool Views::inTerminalView(const QWidget *w) const
{
    if (!w || !m_ui.Mterm->isVisible())
        return false;
    return w == m_ui.Mterm || m_ui.Mterm->isAncestorOf(w) ||
           (m_ui.edt->isVisible() && (w == m_ui.edt || m_ui.edt->isAncestorOf(w)));
}

void Views::setProgress(int percent)
{
    // A lock-step upload has no time to spare: the gauge repaints itself at
    // once on every new figure, so the figure is handed to it a few times a
    // second, from inside a wait for an echo, never between two bytes.
    m_progress = percent;
    if (percent == 0) {
        m_progressTimer.stop();
        m_ui.PB1->setValue(0);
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
        m_ui.edt->setEnabled(false);
        lockMenu();
        m_ui.Mterm->setCursor(Qt::WaitCursor);
        m_ui.Mterm->repaint();
        m_ui.PB1->setGeometry(m_ui.Label1->geometry());
        m_ui.PB1->setValue(0); // not where an earlier upload that failed left it
        m_ui.PB1->show();
        m_ui.Label1->hide();
        m_ui.edt->showNotice(notice);
        return;
    }
    m_ui.edt->setEnabled(true);
    focusCommandLine();
    unlockMenu();
    m_ui.Mterm->setCursor(Qt::PointingHandCursor);
    m_ui.Mterm->repaint();
    m_ui.Label1->show();
    m_progressTimer.stop();
    m_ui.PB1->hide();
    m_ui.MViev->hide();
    m_ui.Mterm->show();
    m_ui.edt->clearText();
    focusCommandLine();
}

void Views::focusCommandLine()
{
    // An upload started from the quick-call editor finds the command line
    // hidden; the screen, shown again by the exit, takes the focus instead.
    if (m_ui.edt->isVisibleTo(m_ui.form))
        m_ui.edt->setFocus();
    else
        m_ui.Mterm->setFocus();
}

void Views::lockMenu()
{
    m_ui.PM_Trm->setEnabled(false);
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
    collect(m_ui.PM_Trm);
    actions << m_ui.Mterm->actions();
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
    m_ui.PM_Trm->setEnabled(true);
}

void Views::layoutCommandLine()
{
    const QRect inner = m_ui.Panel2->contentsRect();
    m_ui.Label1->setGeometry(inner.left(), inner.top(), inner.width(), m_ui.Label1->height());
    const int labelBottom = m_ui.Label1->geometry().bottom() + 1;
    const int top = m_ui.Label1->height() +
                    (m_ui.Panel2->height() - m_ui.Label1->height() - m_ui.edt->height()) / 2;
    m_ui.edt->setGeometry(1, std::max(top, labelBottom), m_ui.Panel2->width() - 2, m_ui.edt->height());
    m_ui.edtMac->setGeometry(inner.left(), labelBottom, inner.width(), inner.bottom() + 1 - labelBottom);
    m_ui.PB1->setGeometry(m_ui.Label1->geometry());
}
