#include "views.h"
#include "terminal/commandedit.h"
#include "terminal/screen.h"
#include "terminal/statusbar.h"
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <functional>

Views::Views(const Controls &ui) : m_ui(ui)
{
    m_logLabel = new QLabel(m_ui.stBar);
    m_logLabel->setObjectName(QStringLiteral("stBarLog"));
    m_ui.stBar->addPermanentWidget(m_logLabel);
    m_logLabel->hide();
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
    m_ui.MViev->setPlainText(text);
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
    m_ui.edt->setEnabled(true);
    m_ui.edt->show();
    m_ui.edtMac->hide();
    m_ui.Panel3->show();
    for (QToolButton *sp : {m_ui.spRun, m_ui.spCont, m_ui.spStop, m_ui.spNew, m_ui.spLoad})
        sp->setEnabled(true);
    m_ui.Mterm->show();
    m_ui.MViev->hide();
    m_ui.lbMac->hide();
    restoreCaptions();
    m_ui.edt->setFocus();
}

void Views::setProgress(int percent)
{
    // Painted at once: the event loop only runs inside the upload's waits.
    m_ui.PB1->setValue(percent);
    m_ui.PB1->repaint();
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
