/*
 * Derives widget colours from the palette and checks that text can be read on them. Each paint
 * function picks a background and a list of text colours in order of preference; the first with
 * enough contrast is set together with that background. Colours are read from the parent's palette
 * where there is one, so painting again after a theme change does not start from colours set here
 * earlier.
 */
#include "look.h"
#include <QLabel>
#include <QWidget>
#include <cmath>

namespace look {
namespace {
// Turns one sRGB channel, 0 to 1, into linear light: a straight line near black, a power curve
// above it. Half, 0.5, gives about 0.21.
double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1.
double luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// Grey 120 has a luminance of about 0.19 and counts as dark; grey 128, about 0.22, counts as
// light.
bool darkPalette(const QPalette &p)
{
    return luminance(p.color(QPalette::Window)) < 0.2;
}

// Background and text in a pair, the text changed where the pair would not
// read.
void setPair(QWidget *w, QPalette::ColorRole bgRole, const QColor &bg, QPalette::ColorRole fgRole,
             std::initializer_list<QColor> fg)
{
    QPalette p = w->palette();
    const QColor text = readableOn(bg, fg);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, bgRole, bg);
        p.setColor(g, fgRole, text);
    }
    // Greyed-out text stays greyed, but on the same background.
    p.setColor(QPalette::Disabled, bgRole, bg);
    w->setPalette(p);
}
} // namespace

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The larger value goes on top, so the order of the arguments does not matter. The 0.05 also
    // keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &background, std::initializer_list<QColor> wanted)
{
    for (const QColor &c : wanted)
        if (c.isValid() && contrast(c, background) >= kLeastContrast)
            return c;
    // The contrasts with black and with white multiply to 21, so the better one is at least the
    // root of 21, about 4.58, just above the limit of 4.5.
    const QColor black(Qt::black), white(Qt::white);
    return contrast(black, background) >= contrast(white, background) ? black : white;
}

void paintCaption(QLabel *caption, Accent accent)
{
    const QPalette &p = caption->parentWidget() ? caption->parentWidget()->palette() : caption->palette();
    const QColor highlight = p.color(QPalette::Active, QPalette::Highlight);
    // On a light desktop the band is a darker shade of the highlight, on a
    // dark one the highlight itself or a little deeper.
    const bool dark = darkPalette(p);
    // The figures are percentages for darker(): 100 changes nothing, 150 divides the brightness by
    // 1.5. A highlight of brightness 220 becomes about 147 for the screen's caption and 100 for
    // the command line's on a light desktop.
    const int depth = accent == Accent::Screen ? (dark ? 100 : 150) : (dark ? 140 : 220);
    const QColor band = highlight.darker(depth);
    // Without this a label leaves its background unpainted and the band would not show.
    caption->setAutoFillBackground(true);
    setPair(caption, QPalette::Window, band, QPalette::WindowText,
            {QColor(Qt::yellow), p.color(QPalette::HighlightedText)});
}

void paintScreen(QWidget *screen)
{
    const QPalette &p = screen->parentWidget() ? screen->parentWidget()->palette() : screen->palette();
    setPair(screen, QPalette::Base, p.color(QPalette::Active, QPalette::Button), QPalette::Text,
            {p.color(QPalette::Active, QPalette::ButtonText), p.color(QPalette::Active, QPalette::Text)});
}

void paintViewer(QWidget *viewer)
{
    const QPalette &p = viewer->parentWidget() ? viewer->parentWidget()->palette() : viewer->palette();
    setPair(viewer, QPalette::Base, p.color(QPalette::Active, QPalette::ToolTipBase), QPalette::Text,
            {p.color(QPalette::Active, QPalette::ToolTipText), p.color(QPalette::Active, QPalette::Text)});
}

} // namespace look
