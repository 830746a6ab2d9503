#pragma once
// The window's visible state: which view is shown, the speed buttons, the
// two captions, the status bar with savedStatus, the busy look of an upload
// and the quick-call list. Collaborators reach it through StatusLine,
// WindowLook, ViewerWindow, ScreenLines, SessionLogLook and QuickCallsView.
#include "controls.h"
#include "loader/quickcalls.h"
#include "controller/statusline.h"
#include "viewer/viewerwindow.h"
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

class QAction;
class QWidget;
class QLabel;

inline const QString kTerminalCaption = QStringLiteral("Windows - Терминал");
inline const QString kCommandCaption = QStringLiteral("Командная строка");
inline const QString kHelpCaption = QStringLiteral("Справка по терминалу");
inline const QString kHelpStatus = QStringLiteral("<Esc> - выход");
inline const QString kQuickEditorCaption = QStringLiteral("Редактор быстрого вызова");
inline const QString kQuickNameCaption = QStringLiteral("Имя быстрого вызова");

class Views : public StatusLine, public WindowLook, public ViewerWindow, public ScreenLines,
              public SessionLogLook, public QuickCallsView
{
public:
    explicit Views(const Controls &ui);

    // StatusLine
    void setStatus(const QString &text) override;
    QString status() const override;

    // WindowLook
    void setCaptions(const QString &screenCaption, const QString &commandCaption) override;
    void restoreCaptions() override;
    void setBusy(bool busy, const QString &notice = {}) override;
    void setProgress(int percent) override;
    void showTerminal() override;
    void setViewerText(const QString &text) override;
    void setWindowCaption(const QString &title) override;

    // ViewerWindow
    void showViewerMode() override;
    void showHelpMode(HelpEntry from) override;
    void hideSpeedButtons() override;
    void leaveViewer() override;
    // Selecting a tab from code does not run the tab control's change handler.
    void selectTab(int index) override;
    void setScreenCaption(const QString &text) override;
    void focusViewer() override;
    void popupViewerMenu() override;
    bool viewerEmpty() const override;
    QString viewerText() const override;
    void setViewerPlainText(const QString &text) override;
    void setViewerRichText(const QByteArray &rtf) override;
    bool viewerFromClipboard() const override { return m_viewerFromClipboard; }

    // ScreenLines
    void clearScreen() override;
    qint64 nextScreenLine() const override;
    void removeScreenLine(qint64 line) override;
    ScrollBack screenSnapshot() const override;
    void restoreScreen(const ScrollBack &kept) override;
    // SessionLogLook: a label of its own at the right of the status bar, so
    // the status texts never overwrite it; the menu item shows a check.
    void showSessionLog(const QString &path) override;

    // QuickCallsView
    QString quickName() const override;
    void showQuickList(const QStringList &rows) override;
    int selectedQuickRow() const override;
    void showQuickItems(const QStringList &captions) override;
    void popupQuickMenu() override;

    void showTerminalMode();
    // The quick-call editor: the name box in the command line's place, the
    // list in the screen's, no speed buttons.
    void showQuickEditorMode();
    // True when w, the control a key went to, belongs to the terminal view
    // on show: the screen or the command line.
    bool inTerminalView(const QWidget *w) const;

    // The status text from when the viewer (or the help page) was entered;
    // Esc puts it back.
    QString savedStatus;

private:
    void keepStatusForEsc();
    void lockMenu();
    void unlockMenu();
    void focusCommandLine();

    Controls m_ui;
    QString m_status;
    // The upload look is on; whether an upload runs is the session's to say.
    bool m_busy = false;
    // The gauge moves at most this often; each move repaints it.
    static constexpr int ProgressPeriodMs = 200;
    QTimer m_progressTimer;
    int m_progress = 0;
    QLabel *m_logLabel = nullptr;
    bool m_viewerFromClipboard = false;
    // What the caption said while the viewer showed its text: said again
    // when the viewer is entered by its tab.
    QString m_viewerCaption;
    // The menu commands the lock-down switched off, to switch on again.
    QList<QPointer<QAction>> m_lockedActions;
};
