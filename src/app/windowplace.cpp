/*
 * Keeps the window's place and zoom in the settings and works out where a window can stand on the
 * screens present now. read() turns missing or unusable numbers into an empty geometry and a zoom
 * within limits, and write() stores the same keys again. read() knows nothing of screens, so a
 * stored geometry has to go through placeWindow(), which picks one screen's area and leaves sizing
 * and pushing in to fitInto().
 */
#include "windowplace.h"
#include "system/inifile.h"
#include <algorithm>
#include <array>

namespace {
const QByteArray kWindow = "Window";
constexpr std::array kZoomSteps{60, 70, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

QRect fitInto(QRect r, const QSize &least, const QRect &area)
{
    // The minimum is applied last and so wins over the area: with an area 800 wide and a least
    // width of 900, the window is 900 wide and hangs over the right edge.
    r.setSize(r.size().boundedTo(area.size()).expandedTo(least));
    // Pushed in from the right and bottom first, so that a window larger
    // than the area still shows its top left, where its title and menu are.
    r.moveRight(std::min(r.right(), area.right()));
    r.moveBottom(std::min(r.bottom(), area.bottom()));
    r.moveLeft(std::max(r.left(), area.left()));
    r.moveTop(std::max(r.top(), area.top()));
    return r;
}
} // namespace

int WindowPlace::zoomedIn(int zoom)
{
    for (int step : kZoomSteps)
        if (step > zoom)
            return step;
    return kMostZoom;
}

int WindowPlace::zoomedOut(int zoom)
{
    // Searched from the largest step down. A zoom between two steps goes to its neighbours: 115
    // becomes 110 here and 125 in zoomedIn().
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
        if (*it < zoom)
            return *it;
    return kLeastZoom;
}

void WindowPlace::read(const IniFile &ini)
{
    const int width = ini.readInteger(kWindow, "Width", 0);
    const int height = ini.readInteger(kWindow, "Height", 0);
    // Without a positive width and height the stored corner is dropped too, and placeWindow() then
    // treats it as a first start.
    geometry = width > 0 && height > 0
                   ? QRect(ini.readInteger(kWindow, "Left", 0), ini.readInteger(kWindow, "Top", 0), width, height)
                   : QRect();
    maximized = ini.readInteger(kWindow, "Maximized", 0) != 0;
    zoom = std::clamp(int(ini.readInteger(kWindow, "Zoom", 100)), kLeastZoom, kMostZoom);
}

void WindowPlace::write(IniFile &ini) const
{
    if (geometry.isValid()) {
        ini.writeInteger(kWindow, "Left", geometry.x());
        ini.writeInteger(kWindow, "Top", geometry.y());
        ini.writeInteger(kWindow, "Width", geometry.width());
        ini.writeInteger(kWindow, "Height", geometry.height());
    }
    ini.writeInteger(kWindow, "Maximized", maximized ? 1 : 0);
    ini.writeInteger(kWindow, "Zoom", zoom);
}

QRect placeWindow(const QRect &wanted, const QSize &design, const QSize &least, const QList<QRect> &available)
{
    if (available.isEmpty())
        return wanted.isValid() ? wanted : QRect(QPoint(0, 0), design.expandedTo(least));
    const QRect primary = available.first();
    if (!wanted.isValid()) {
        QRect r(QPoint(0, 0), design.boundedTo(primary.size()).expandedTo(least));
        r.moveCenter(primary.center());
        return fitInto(r, least, primary);
    }
    // The screen holding the most of it; none holds any: the primary one.
    const QRect *home = nullptr;
    qint64 most = 0;
    for (const QRect &area : available) {
        const QRect common = area.intersected(wanted);
        // Widened before multiplying, so a large overlap cannot overflow int. No overlap gives 0,
        // which never beats `most`; on a tie the screen listed earlier stays.
        const qint64 size = qint64(common.width()) * common.height();
        if (size > most) {
            most = size;
            home = &area;
        }
    }
    if (!home) {
        QRect r(QPoint(0, 0), wanted.size());
        r.moveCenter(primary.center());
        return fitInto(r, least, primary);
    }
    return fitInto(wanted, least, *home);
}
