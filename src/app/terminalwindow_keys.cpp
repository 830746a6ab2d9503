// The window's key table: every key that acts across the window, in the
// order the rows are tried. Keys that belong to one control (Enter and F2
// in the command line, Esc in the viewer) are that control's own.
#include "terminalwindow.h"
#include "appcontext.h"
#include "system/dialogs.h"
#include "screentools.h"
#include "views.h"
#include "windowkeys.h"
#include "loader/quickcalls.h"
#include "loader/uploader.h"
#include "loader/uploadsources.h"
#include "terminal/commandline.h"
#include "ui/screen.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

std::vector<WindowKey> TerminalWindow::keyTable()
{
    Dialogs &d = m_ctx.dialogs;
    const auto uploading = [this](QWidget *) { return m_uploader->running(); };
    const auto screenShown = [this] { return m_ui.screen->isVisible(); };
    std::vector<WindowKey> table;
    const auto row = [&table](std::vector<QKeyCombination> keys, std::function<bool(QWidget *)> takes,
                              std::function<void(QWidget *)> act, bool actsOnRepeat = false) {
        table.push_back(WindowKey{std::move(keys), std::move(takes), std::move(act), actsOnRepeat});
    };

    // During an upload F8 stops it wherever the focus is; otherwise the
    // command line's own F8 sends the stop byte.
    row({Qt::Key_F8}, uploading, [this](QWidget *) { m_commandLine->stop(); }, true);
    // F4 during an upload, when the command line that owns the key is off:
    // the upload command, which refuses and says why as the button does.
    row({Qt::Key_F4}, uploading, [this, &d](QWidget *) { d.guard([this] { m_sources->uploadFromOpenDialog(); }); });
    // There is no menu bar to quit from: Ctrl+Q closes the window as its
    // close button does, with the same question during an upload.
    row({Qt::CTRL | Qt::Key_Q}, {}, [this](QWidget *) { close(); });
    // Ctrl+C with nothing selected, where the operator types: the stop
    // byte, as F8 and as in every terminal. With a selection it copies.
    row({Qt::CTRL | Qt::Key_C},
        [this](QWidget *focus) {
            const QLineEdit *edit = qobject_cast<const QLineEdit *>(focus);
            if (const auto *box = qobject_cast<const QComboBox *>(focus))
                edit = box->lineEdit();
            return m_views->inTerminalView(focus) && !m_ui.screen->hasSelection() && !(edit && edit->hasSelectedText());
        },
        [this, &d](QWidget *) { d.guard([this] { m_commandLine->stop(); }); });
    row({Qt::ALT | Qt::Key_C}, {}, [this, &d](QWidget *) { d.guard([this] { m_commandLine->breakSequence(); }); });
    // As the menu's items: off at the bounds and while the menu is locked.
    const auto zoom = [this](QAction *a) {
        return [a](QWidget *) {
            if (a->isEnabled())
                a->trigger();
        };
    };
    row({Qt::CTRL | Qt::Key_Equal, Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::SHIFT | Qt::Key_Equal,
         Qt::CTRL | Qt::SHIFT | Qt::Key_Plus},
        {}, zoom(m_ui.items.zoomIn), true);
    row({Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::SHIFT | Qt::Key_Minus}, {}, zoom(m_ui.items.zoomOut), true);
    for (int n = 0; n <= 9; ++n) {
        // From the terminal view only, the command line included, where the
        // operator mostly is; elsewhere the key goes nowhere. During an
        // upload the call itself is refused and says so.
        row({Qt::CTRL | Qt::Key(Qt::Key_0 + n)}, {}, [this, &d, n](QWidget *focus) {
            if (m_uploader->running() || m_views->inTerminalView(focus))
                d.guard([this, n] { m_quick->uploadQuickCall(n); });
        });
    }

    // The screen's keys, while it shows: it never has the keyboard itself.
    ScreenTools *tools = m_screenTools;
    row({Qt::Key_Escape}, [tools, screenShown](QWidget *focus) { return screenShown() && tools->findBarHolds(focus); },
        [tools](QWidget *) { tools->closeFind(); });
    row({Qt::CTRL | Qt::Key_F}, [screenShown](QWidget *) { return screenShown(); },
        [tools](QWidget *) { tools->openFind(); });
    row({Qt::Key_F3}, [screenShown](QWidget *) { return screenShown(); },
        [tools](QWidget *) { tools->findNext(Screen::Older); }, true);
    row({Qt::SHIFT | Qt::Key_F3}, [screenShown](QWidget *) { return screenShown(); },
        [tools](QWidget *) { tools->findNext(Screen::Newer); }, true);
    row({Qt::CTRL | Qt::Key_L}, [screenShown](QWidget *) { return screenShown(); },
        [tools](QWidget *) { tools->clearScreen(); });
    // Ctrl+C copies the screen's selection; without one the key is the
    // focused control's.
    row({Qt::CTRL | Qt::Key_C}, [this, screenShown](QWidget *) { return screenShown() && m_ui.screen->hasSelection(); },
        [this](QWidget *) { m_ui.screen->copy(); });
    row({Qt::CTRL | Qt::Key_A},
        [this, screenShown](QWidget *) {
            return screenShown() && (m_ui.screen->underMouse() || m_ui.screen->hasSelection());
        },
        [this](QWidget *) { m_ui.screen->selectAll(); });
    return table;
}
