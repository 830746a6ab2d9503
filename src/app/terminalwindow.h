#pragma once
// The main window: a thin form that owns the controls and wires them to one
// collaborator per concern: the view owner, the controller session, the
// receive path, the command line, the upload, the quick calls, the port
// settings, the viewer with the help page, the program listing, the
// variable browser and the window-wide keys. The settings live in AppContext.
#include "controls.h"
#include "windowplace.h"
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

struct AppContext;
class Views;
class ControllerSession;
class ReceivePath;
class CommandLine;
class Uploader;
class UploadSources;
class QuickCalls;
class PortCommands;
class Viewer;
class ProgramListing;
class WindowKeys;
struct WindowKey;
class VariableBrowser;
class SessionLog;
class QAction;

inline const QString kMainTitle = QStringLiteral("Терминал  Korvex Basic");
inline const QString kCloseDuringUpload =
    QStringLiteral("Идёт загрузка программы. Прервать загрузку и выйти?");

class ScreenTools;

class TerminalWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TerminalWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~TerminalWindow() override;

    AppContext &context() { return m_ctx; }
    const Controls &controls() const { return m_ui; }
    Views &views() { return *m_views; }
    ControllerSession &session() { return *m_session; }
    ReceivePath &receivePath() { return *m_receive; }
    CommandLine &commandLine() { return *m_commandLine; }
    Uploader &uploader() { return *m_uploader; }
    UploadSources &uploadSources() { return *m_sources; }
    QuickCalls &quickCalls() { return *m_quick; }
    PortCommands &portCommands() { return *m_port; }
    Viewer &viewer() { return *m_viewer; }
    ProgramListing &listing() { return *m_listing; }
    // Made when first opened.
    VariableBrowser &browser();
    SessionLog &sessionLog() { return *m_log; }
    // A command of the main menu or of the viewer menu, by its object name,
    // for tests and scripts that know the items by name; the window's own
    // code holds them (Controls::items).
    QAction *menuItem(const QString &name) const;

    // The system asks the program to end (a shutdown, `kill`): the window
    // closes as when the operator closes it, but asks nothing, since nobody
    // may be there to answer; a running upload ends at once. A file that
    // cannot be written is told on stderr, never in a box. False when
    // something could not be written.
    bool endSession();
    // The terminal view, on its tab.
    void showTerminal();
    // The variable browser, modal; the terminal view on the first tab after.
    void openVariableBrowser();
    // Shows the window where it was last closed, maximised if it was; a
    // first start fits the screen.
    void showInPlace();
    // The screen's, the viewer's and the command line's font, in percent of
    // their design size, within WindowPlace's bounds.
    int zoom() const { return m_place.zoom; }
    void setZoom(int percent);

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void buildControls();
    void buildMenu();
    // Colours from the palette in force, heights from the fonts in force.
    void applyLook();
    void wire();
    void wireViewerAndQuickCalls();
    std::vector<WindowKey> keyTable();
    // When the window is made: the settings and the quick-call list read.
    void readFiles();
    // Each activation: the command line gets the keyboard; the first one
    // opens the port.
    void onActivated();
    // When the window closes: the settings and the quick-call list written.
    void writeFiles();
    void writeHistory();
    void onTabChanged(int index);
    // Several lines pasted into the command line: uploaded, if the operator agrees.
    void uploadPastedLines(const QString &text);
    void openPopup(const QPoint &globalPos);
    void tellOnEnd(const QString &text);

    AppContext &m_ctx;
    Controls m_ui;
    // The port is opened at the first activation only.
    bool m_activatedOnce = false;
    std::unique_ptr<Views> m_views;
    std::unique_ptr<ControllerSession> m_session;
    std::unique_ptr<ReceivePath> m_receive;
    std::unique_ptr<CommandLine> m_commandLine;
    std::unique_ptr<Uploader> m_uploader;
    std::unique_ptr<UploadSources> m_sources;
    std::unique_ptr<QuickCalls> m_quick;
    std::unique_ptr<PortCommands> m_port;
    std::unique_ptr<Viewer> m_viewer;
    std::unique_ptr<ProgramListing> m_listing;
    std::unique_ptr<VariableBrowser> m_browser;
    // After the session it watches, so it lets go of it first.
    std::unique_ptr<SessionLog> m_log;
    WindowKeys *m_keys = nullptr;
    ScreenTools *m_screenTools = nullptr;
    // The stored size and the size it was cut to at the start, when the
    // screen could not hold it.
    std::optional<std::pair<QSize, QSize>> m_fitted;
    bool m_endingSession = false;
    bool m_endFailed = false;
    // Why the settings file could not be read at start; it is then not
    // written at the end.
    QString m_settingsUnread;
    // As read at start; brought up to date when the settings are written.
    WindowPlace m_place;
    // The window is shown and placed: its geometry is the operator's.
    bool m_placed = false;
    static constexpr int kLeastScreenRows = 6;
};
