/*
 * Runs the find bar over the terminal screen and carries the display settings to that screen. The
 * screen does the searching and holds the matches; this code passes it the text, steps between
 * matches and shows the count. Settings flow both ways: they are applied to the screen and the
 * menu ticks together, and a switch of times or hex view is written back to them.
 */
#include "screentools.h"
#include "controls.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "terminal/terminalsettings.h"
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {
// Taking no focus leaves the keyboard in the find field while the buttons are clicked, so the
// operator can go on typing.
QToolButton *barButton(QWidget *bar, const char *name, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// The window, the screen panel and the screen must already be in the controls table, since all
// three are used here. The bar belongs to the panel, while this object belongs to the window.
ScreenTools::ScreenTools(Controls &ui, TerminalSettings &settings)
    : QObject(ui.window), m_ui(ui), m_settings(settings)
{
    // The find bar stands over the screen, under its caption.
    m_bar = new QWidget(ui.screenPanel);
    m_bar->setObjectName(QStringLiteral("FindBar"));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("Найти:"), m_bar));
    m_text = new QLineEdit(m_bar);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setAccessibleName(QStringLiteral("Найти"));
    row->addWidget(m_text, 1);
    m_count = new QLabel(m_bar);
    m_count->setObjectName(QStringLiteral("FindCount"));
    row->addWidget(m_count);
    // As in terminals: the newest lines are where the operator looks, so a
    // find starts at the newest match and goes up, towards older lines.
    QToolButton *prev = barButton(m_bar, "FindPrev", QStringLiteral("▲"), QStringLiteral("Выше (F3, Enter)"));
    QToolButton *next = barButton(m_bar, "FindNext", QStringLiteral("▼"), QStringLiteral("Ниже (Shift+F3)"));
    QToolButton *close = barButton(m_bar, "FindClose", QStringLiteral("✕"), QStringLiteral("Закрыть (Esc)"));
    row->addWidget(prev);
    row->addWidget(next);
    row->addWidget(close);
    // Inserting at the screen's own index pushes the screen down one place. This relies on the
    // panel having a box layout; with another kind the bar is not placed in it.
    if (auto *area = qobject_cast<QBoxLayout *>(ui.screenPanel->layout()))
        area->insertWidget(area->indexOf(ui.screen), m_bar);
    m_bar->hide();

    Screen *screen = ui.screen;
    // This fires for text set by code as well as typed text, so the selection that openFind puts
    // in the field is searched for at once.
    connect(m_text, &QLineEdit::textChanged, this, [this, screen](const QString &text) {
        if (screen->find(text) > 0)
            screen->findNext(Screen::Older);
        showCount();
    });
    connect(m_text, &QLineEdit::returnPressed, this, [this] { findNext(Screen::Older); });
    connect(prev, &QToolButton::clicked, this, [this] { findNext(Screen::Older); });
    connect(next, &QToolButton::clicked, this, [this] { findNext(Screen::Newer); });
    connect(close, &QToolButton::clicked, this, &ScreenTools::closeFind);
    // The screen can report a change in its matches by itself, so the count does not depend on the
    // bar's own actions alone.
    connect(screen, &Screen::findChanged, this, &ScreenTools::showCount);
}

ScreenTools::~ScreenTools() = default;

// Ticks and screen are set from the same fields, so the menu agrees with what is shown. The menu
// items must exist by now.
void ScreenTools::applySettings()
{
    m_ui.screen->setScrollBackLimit(m_settings.screenLines);
    m_ui.screen->setScrollBackBytes(m_settings.screenBytes);
    m_ui.screen->setShowTimes(m_settings.screenTimes);
    m_ui.screen->setHexView(m_settings.screenHex);
    m_ui.items.screenTimes->setChecked(m_settings.screenTimes);
    m_ui.items.screenHex->setChecked(m_settings.screenHex);
}

void ScreenTools::copy()
{
    m_ui.screen->copy();
}

void ScreenTools::clearScreen()
{
    m_ui.screen->clear();
}

// Stores the choice as well as showing it, so a later applySettings does not undo it. The menu
// tick is not touched here.
void ScreenTools::setShowTimes(bool on)
{
    m_settings.screenTimes = on;
    m_ui.screen->setShowTimes(on);
}

void ScreenTools::setHexView(bool on)
{
    m_settings.screenHex = on;
    m_ui.screen->setHexView(on);
}

void ScreenTools::openFind()
{
    // A selection within one line is what the operator most likely looks for.
    const QString picked = m_ui.screen->selectedText();
    m_bar->show();
    // A selection over several lines is passed over and the previous text stays in the field.
    if (!picked.isEmpty() && !picked.contains(QLatin1Char('\n')) && picked != m_text->text())
        m_text->setText(picked);
    m_text->setFocus();
    // With the whole text selected, the first key typed replaces it.
    m_text->selectAll();
    showCount();
}

void ScreenTools::closeFind()
{
    m_bar->hide();
    // An empty search takes the place of the old one on the screen, but the text stays in the
    // field for the next find.
    m_ui.screen->find(QString());
    // The focus goes to the command line just when it can be typed in; otherwise it is not moved
    // here.
    if (m_ui.commandLine->isVisible() && m_ui.commandLine->isEnabled())
        m_ui.commandLine->setFocus();
}

void ScreenTools::findNext(bool towardsOlder)
{
    // With nothing to look for, the find key opens the bar and asks for text.
    if (m_text->text().isEmpty()) {
        openFind();
        return;
    }
    m_bar->show();
    // After closeFind the field may still hold text the screen is no longer searching for, so the
    // search is run again before stepping.
    if (m_ui.screen->matchCount() == 0)
        m_ui.screen->find(m_text->text());
    m_ui.screen->findNext(towardsOlder);
    showCount();
}

// An empty field shows nothing, and a search without matches says so. When there are matches but
// none is current, the total stands alone; otherwise the third of seven reads "3 из 7".
void ScreenTools::showCount()
{
    const Screen *s = m_ui.screen;
    if (m_text->text().isEmpty())
        m_count->clear();
    else if (s->matchCount() == 0)
        m_count->setText(QStringLiteral("не найдено"));
    else if (s->currentMatch() == 0)
        m_count->setText(QStringLiteral("%1 совпад.").arg(s->matchCount()));
    else
        m_count->setText(QStringLiteral("%1 из %2").arg(s->currentMatch()).arg(s->matchCount()));
}

// Holds for the bar and for what lies inside it, such as the text field, and gives false while the
// bar is hidden.
bool ScreenTools::findBarHolds(const QWidget *w) const
{
    return m_bar->isVisible() && (w == m_bar || m_bar->isAncestorOf(w));
}
