// The ICCCM selection transfer on a connection of its own: the owner's targets, then the text,
// read straight into the string that the document adopts, also in increments (INCR).
#include "XClipboardReader.h"

#include "Progress.h"
#include "SynClipboard.h"

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

#include <X11/Xlib.h> // last: its macros (None, Bool, Status) would clash with the headers above

namespace synview {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto AnswerTime = std::chrono::seconds(5);
// Properties are read in pieces of this many 32-bit units.
constexpr std::uint32_t PieceUnits = 1u << 20;

struct FreeReply
{
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

enum AtomName : std::size_t
{
    Clipboard,
    Targets,
    Incr,
    TextPlainUtf8,
    Utf8String,
    Property
};
constexpr std::array<std::string_view, 6> AtomNames = {
    "CLIPBOARD", "TARGETS", "INCR", "text/plain;charset=utf-8", "UTF8_STRING", "LUMEVARA_PASTE"};

class Transfer
{
public:
    explicit Transfer(const char *display) : m_c(xcb_connect(display, &m_screen)) {}
    ~Transfer() { xcb_disconnect(m_c); }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    std::optional<std::string> read(std::size_t around);

private:
    bool open();
    // The next event of `type` that `matches`, or nothing once the deadline has passed.
    template <class Event, class Match>
    Reply<Event> waitFor(std::uint8_t type, Clock::time_point deadline, Match matches);
    // Asks the owner for `target` into the property; false when it refuses or stays silent
    // (*silent then).
    bool convert(xcb_atom_t target, bool *silent);
    // Appends the property's value to `out` piece by piece; the read of the last piece deletes
    // it. With `around` given, `out` first gets room for the value as pasteCapacity says. The
    // property's type (XCB_NONE where there is none), nothing on an error.
    std::optional<xcb_atom_t> take(std::string &out,
                                   std::optional<std::size_t> around = std::nullopt);
    // Reads the pieces of an INCR transfer of about `expected` bytes (0: not announced),
    // reporting its progress (syn::reportProgress) when the size is known.
    bool readIncrements(std::string &text, std::size_t expected);

    xcb_connection_t *m_c;
    int m_screen = 0;
    xcb_window_t m_window = 0;
    std::array<xcb_atom_t, AtomNames.size()> m_atoms{};
};

bool Transfer::open()
{
    if (xcb_connection_has_error(m_c))
        return false;
    std::array<xcb_intern_atom_cookie_t, AtomNames.size()> cookies{};
    for (std::size_t i = 0; i < AtomNames.size(); ++i)
        cookies[i] =
            xcb_intern_atom(m_c, 0, std::uint16_t(AtomNames[i].size()), AtomNames[i].data());
    for (std::size_t i = 0; i < AtomNames.size(); ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_c, cookies[i], nullptr));
        if (!reply)
            return false;
        m_atoms[i] = reply->atom;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    for (int i = 0; i < m_screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return false;
    m_window = xcb_generate_id(m_c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    return true;
}

template <class Event, class Match>
Reply<Event> Transfer::waitFor(std::uint8_t type, Clock::time_point deadline, Match matches)
{
    xcb_flush(m_c);
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            Reply<Event> typed(reinterpret_cast<Event *>(event));
            if ((event->response_type & 0x7f) == type && matches(*typed))
                return typed;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (xcb_connection_has_error(m_c) || left.count() <= 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
    }
}

bool Transfer::convert(xcb_atom_t target, bool *silent)
{
    xcb_convert_selection(m_c, m_window, m_atoms[Clipboard], target, m_atoms[Property],
                          XCB_CURRENT_TIME);
    const auto notice =
        waitFor<xcb_selection_notify_event_t>(XCB_SELECTION_NOTIFY, Clock::now() + AnswerTime,
                                              [&](const xcb_selection_notify_event_t &e) {
                                                  return e.requestor == m_window &&
                                                         e.selection == m_atoms[Clipboard] &&
                                                         e.target == target;
                                              });
    *silent = !notice;
    return notice && notice->property != XCB_NONE;
}

std::optional<xcb_atom_t> Transfer::take(std::string &out, std::optional<std::size_t> around)
{
    for (std::uint32_t unit = 0;; unit += PieceUnits) {
        const Reply<xcb_get_property_reply_t> piece(
            xcb_get_property_reply(m_c,
                                   xcb_get_property(m_c, 1, m_window, m_atoms[Property],
                                                    XCB_GET_PROPERTY_TYPE_ANY, unit, PieceUnits),
                                   nullptr));
        if (!piece)
            return std::nullopt;
        const auto length = std::size_t(xcb_get_property_value_length(piece.get()));
        if (unit == 0 && around)
            out.reserve(out.size() + pasteCapacity(length + piece->bytes_after, *around));
        out.append(static_cast<const char *>(xcb_get_property_value(piece.get())), length);
        if (piece->bytes_after == 0)
            return piece->type;
    }
}

// The owner sends the text in pieces, each once the last one is deleted, and ends with an empty
// one. A notice may be older than the piece at hand (or tell of one already read): only the
// property itself says what there is.
bool Transfer::readIncrements(std::string &text, std::size_t expected)
{
    for (;;) {
        // The announced size is a lower bound; a paste that grows past it is near its end. An
        // owner that announces none (xclip) leaves the share unknown: nothing is reported then.
        if (expected > 0)
            syn::reportProgress(0, 1, std::int64_t(text.size()),
                                std::int64_t(std::max(expected, text.size())));
        const auto notice =
            waitFor<xcb_property_notify_event_t>(XCB_PROPERTY_NOTIFY, Clock::now() + AnswerTime,
                                                 [&](const xcb_property_notify_event_t &e) {
                                                     return e.window == m_window &&
                                                            e.atom == m_atoms[Property] &&
                                                            e.state == XCB_PROPERTY_NEW_VALUE;
                                                 });
        const std::size_t size = text.size();
        const std::optional<xcb_atom_t> type = notice ? take(text) : std::nullopt;
        if (!type)
            return false;
        if (*type != XCB_NONE && text.size() == size)
            return true;
    }
}

std::optional<std::string> Transfer::read(std::size_t around)
{
    if (!open())
        return std::nullopt;
    const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_c, xcb_get_selection_owner(m_c, m_atoms[Clipboard]), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;

    bool silent = false;
    if (!convert(m_atoms[Targets], &silent))
        return silent ? std::optional(std::string()) : std::nullopt;
    std::string list;
    const std::optional<xcb_atom_t> listed = take(list);
    if (!listed || *listed == XCB_NONE)
        return std::nullopt;
    std::vector<xcb_atom_t> targets(list.size() / sizeof(xcb_atom_t));
    std::memcpy(targets.data(), list.data(), targets.size() * sizeof(xcb_atom_t));
    xcb_atom_t target = XCB_NONE;
    for (const AtomName name : {TextPlainUtf8, Utf8String}) {
        if (std::find(targets.begin(), targets.end(), m_atoms[name]) != targets.end()) {
            target = m_atoms[name];
            break;
        }
    }
    if (target == XCB_NONE)
        return std::nullopt;

    if (!convert(target, &silent))
        return silent ? std::optional(std::string()) : std::nullopt;
    std::string text;
    const std::optional<xcb_atom_t> type = take(text, around);
    if (!type)
        return std::string();
    if (*type == m_atoms[Incr]) {
        // The announcement carries the size to come (or nothing), and its deletion asks for the
        // first piece.
        std::uint32_t hint = 0;
        if (text.size() >= sizeof hint)
            std::memcpy(&hint, text.data(), sizeof hint);
        text.clear();
        text.reserve(pasteCapacity(hint, around));
        if (!readIncrements(text, hint))
            return std::string();
    }
    if (target == m_atoms[Utf8String] && !text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace

std::optional<std::string> readX11ClipboardUtf8(std::size_t around)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return std::nullopt;
    Transfer transfer(XDisplayString(x11->display()));
    return transfer.read(around);
}

} // namespace synview
