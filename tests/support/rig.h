#pragma once
// The real main window on a fresh state, files in a temporary folder, the
// scripted dialogs, and either the fake controller or a real serial port.
#include "app/appcontext.h"
#include "app/terminalwindow.h"
#include "app/views.h"
#include "loader/uploader.h"
#include "ui/receivepath.h"
#include "ui/vieweredit.h"
#include "controller/session.h"
#include "fakecontroller.h"
#include "scripteddialogs.h"
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

class Rig
{
public:
    struct Options
    {
        QByteArray ini;       // settings file contents written before start
        QString realPortPath; // non-empty: a real QSerialPort on this path as COM2
        bool activate = true; // show and activate the window
        // The serial ports the system reports; none when unset, so no test
        // depends on the machine's ports.
        PresentPortsSource presentPorts;
        // What the port dialog is told of each device; nothing when unset.
        PortFactsSource portFacts;
        QByteArray kbm;       // quick-call file contents written before start
        // Runs on the folder once the files are written, before the window
        // reads them.
        std::function<void(const QString &folder)> beforeStart;
    };

    Rig();
    explicit Rig(const Options &o);
    ~Rig();

    TerminalWindow &w() { return *m_window; }
    AppContext &ctx() { return *m_ctx; }
    TerminalSettings &settings() { return m_ctx->settings; }
    const Controls &ui() const { return m_window->controls(); }
    ControllerSession &session() { return m_window->session(); }
    FakeController &fake() { return *m_fake; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    void activate();
    // The window is activated again, as on the return from a modal window.
    void activateAgain();
    QStringList screen() const;
    QString status() const;
    // Types text into the command line and releases Enter, as the operator does.
    void enter(const QString &text);
    // Presses and releases a key in the command line.
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Triggers a menu item of the window by its object name and, as key()
    // does, waits for the exchange it starts to end.
    void trigger(const QString &item);
    // Files dropped on the window, waited for as trigger() does.
    void drop(const QStringList &files);
    // Until no exchange runs (bounded); false when one still does.
    bool waitIdle(int timeoutMs = 60000);
    // Until the fake controller has delivered everything it queued and the
    // exchange it answered has ended.
    bool settle(int timeoutMs = 5000);

    // Uploads lines and reports the result in the window as a source does,
    // but without a source's own box for an upload that ended early.
    UploadResult upload(const QList<QByteArray> &lines);
    // Types one line under the busy token as the senders do, a failure told
    // in the status bar; nullopt when the token was refused.
    std::optional<ControllerSession::LineReply>
    typeLine(const QByteArray &line, const ControllerSession::LineOptions &options = {});

    ScriptedDialogs dialogs;

private:
    QTemporaryDir m_dir;
    FakeController *m_fake = nullptr;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<TerminalWindow> m_window;
};
