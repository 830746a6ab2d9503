#pragma once
// The window's colours, taken from the desktop's palette so that a light and
// a dark theme both read well. Text against its background keeps a contrast
// of at least 4.5:1, the figure accessibility guidelines ask of body text.
#include <QColor>
#include <QPalette>

class QLabel;
class QWidget;

namespace look {

constexpr double kLeastContrast = 4.5;

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor &a, const QColor &b);

// Of the wanted colour and the fallbacks after it, the first that stands
// out from `background` by kLeastContrast; black or white when none does
// (one of the two always does).
QColor readableOn(const QColor &background, std::initializer_list<QColor> wanted);

// The two captions keep the design's accent, yellow letters on a dark band
// (the screen's in the palette's highlight, the command line's deeper),
// made from the palette in force.
enum class Accent { Screen, Command };
void paintCaption(QLabel *caption, Accent accent);
// The screen: the palette's face colour, as the design's grey screen.
void paintScreen(QWidget *screen);
// The viewer: the tooltip's colours, as the design's pale yellow page.
void paintViewer(QWidget *viewer);

} // namespace look
