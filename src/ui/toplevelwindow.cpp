#include "toplevelwindow.h"

#if defined(Q_OS_WIN)

#include <windows.h>

bool topLevelWindowExists(const QString &title)
{
    return FindWindowW(nullptr, reinterpret_cast<LPCWSTR>(title.utf16())) != nullptr;
}

#elif defined(OSTRELK_HAVE_XCB)

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QStringDecoder>

#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> takeReply(T *reply)
{
    return Reply<T>(reply, &std::free);
}

xcb_atom_t existingAtom(xcb_connection_t *c, const char *name)
{
    // Only looked up, never created: a name nobody has defined cannot be on
    // any window, and asking must leave the server as it was.
    const auto cookie = xcb_intern_atom(c, 1, uint16_t(qstrlen(name)), name);
    const auto reply = takeReply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// WM_NAME has no fixed encoding; clients of today put UTF-8 there, older
// ones Latin-1.
QString decodeLegacyName(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

struct Probe
{
    xcb_connection_t *c;
    xcb_atom_t netWmName;
    xcb_atom_t utf8String;
    QString title;
    // Room for the title in UTF-8 and more: a name that does not fit is
    // longer than the title, so it is not read in full, only refused.
    uint32_t lengthInUnits;

    // Whether one of the windows is named exactly the title. All requests
    // are sent before the first answer is awaited, so a desktop with many
    // windows costs one round trip, not one per window.
    bool anyNamed(const QList<xcb_window_t> &windows) const
    {
        struct Cookies
        {
            bool askNetName;
            xcb_get_property_cookie_t netName;
            xcb_get_property_cookie_t name;
        };
        const bool askNetName = netWmName != XCB_ATOM_NONE && utf8String != XCB_ATOM_NONE;
        QList<Cookies> cookies;
        cookies.reserve(windows.size());
        for (xcb_window_t w : windows) {
            Cookies pair{askNetName, {}, {}};
            if (askNetName)
                pair.netName = xcb_get_property(c, 0, w, netWmName, utf8String, 0, lengthInUnits);
            pair.name = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY,
                                         0, lengthInUnits);
            cookies.append(pair);
        }
        // Every reply is collected even after a match, so none is left queued.
        bool found = false;
        for (const Cookies &pair : cookies) {
            if (pair.askNetName) {
                const auto reply = takeReply(xcb_get_property_reply(c, pair.netName, nullptr));
                const auto bytes = value(reply.get(), utf8String);
                found = found || (bytes && QString::fromUtf8(*bytes) == title);
            }
            const auto reply = takeReply(xcb_get_property_reply(c, pair.name, nullptr));
            const auto bytes = value(reply.get(), XCB_GET_PROPERTY_TYPE_ANY);
            found = found || (bytes && decodeLegacyName(*bytes) == title);
        }
        return found;
    }

    // The text of a property, or nullopt when it is missing, of another
    // type, not text, or longer than was asked for (and so not the title).
    static std::optional<QByteArray> value(xcb_get_property_reply_t *reply, xcb_atom_t type)
    {
        if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8 || reply->bytes_after != 0)
            return std::nullopt;
        if (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)
            return std::nullopt;
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
    }

    QList<QList<xcb_window_t>> childrenOf(const QList<xcb_window_t> &windows) const
    {
        QList<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(windows.size());
        for (xcb_window_t w : windows)
            cookies.append(xcb_query_tree(c, w));
        QList<QList<xcb_window_t>> children;
        children.reserve(windows.size());
        for (const xcb_query_tree_cookie_t &cookie : cookies) {
            const auto reply = takeReply(xcb_query_tree_reply(c, cookie, nullptr));
            if (!reply) {
                children.append(QList<xcb_window_t>());
                continue;
            }
            const xcb_window_t *ids = xcb_query_tree_children(reply.get());
            children.append(QList<xcb_window_t>(ids, ids + xcb_query_tree_children_length(reply.get())));
        }
        return children;
    }
};

} // namespace

bool topLevelWindowExists(const QString &title)
{
    // Qt's own connection once the application object has one: a second
    // connection costs the server a whole handshake, a good part of a start.
    // Only requests and their replies pass here, no events are taken.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    const bool own = !c;
    if (own) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return false;
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
    }
    const Probe probe{c, existingAtom(c, "_NET_WM_NAME"), existingAtom(c, "UTF8_STRING"), title,
                      uint32_t(title.toUtf8().size() / 4 + 2)};

    QList<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        roots.append(it.data->root);

    bool found = false;
    for (const QList<xcb_window_t> &topLevel : probe.childrenOf(roots)) {
        // A window manager puts each client window into a frame of its own,
        // so the named window is then one level further down.
        if (probe.anyNamed(topLevel)) {
            found = true;
            break;
        }
        QList<xcb_window_t> framed;
        for (const QList<xcb_window_t> &children : probe.childrenOf(topLevel))
            framed += children;
        if (probe.anyNamed(framed)) {
            found = true;
            break;
        }
    }
    if (own)
        xcb_disconnect(c);
    return found;
}

#else

bool topLevelWindowExists(const QString &title)
{
    Q_UNUSED(title);
    return false;
}

#endif
