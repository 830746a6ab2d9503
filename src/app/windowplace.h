#pragma once
// Where the window stood when it was last closed: its size and place (as
// when not maximised), whether it was maximised, and the zoom of the screen's
// font. Kept in the settings file's section [Window].
#include <QList>
#include <QRect>
#include <QSize>

class IniFile;

struct WindowPlace
{
    QRect geometry; // empty: never kept, the first start
    bool maximized = false;
    int zoom = 100; // percent of the design's font size

    static constexpr int kLeastZoom = 60;
    static constexpr int kMostZoom = 300;
    // The steps Ctrl+= and Ctrl+- go through.
    static int zoomedIn(int zoom);
    static int zoomedOut(int zoom);

    void read(const IniFile &ini);
    void write(IniFile &ini) const;
};

// Where a window of `wanted` geometry (empty: none kept) goes on screens
// whose free areas are `available`, the first the primary one; `design` is
// its size at a first start, `least` its minimum. A first start is centred
// on the primary screen and fits it; a kept geometry stays where it is when
// it lies on a screen, is pushed back inside that screen where it hangs
// over an edge, and goes back to the primary screen when it lies on none.
// A window never gets larger than the screen it is on, nor smaller than
// `least`.
QRect placeWindow(const QRect &wanted, const QSize &design, const QSize &least, const QList<QRect> &available);
