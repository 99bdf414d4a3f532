// Xlib kept apart: its macros (None, Status, Bool) clash with the test framework's names.
#include "XPrimaryReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <thread>

// Opens its own connection, asks the selection's owner to write the text into a property of an
// unmapped window, and polls for the SelectionNotify that reports the outcome. No display or no
// answer in time gives nullopt.
std::optional<std::string> readPrimarySelection(const std::string &display)
{
    Display *dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return std::nullopt;
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom property = XInternAtom(dpy, "PASTE", False);
    XConvertSelection(dpy, XA_PRIMARY, utf8, property, window, CurrentTime);
    XFlush(dpy);
    std::optional<std::string> text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!text && std::chrono::steady_clock::now() < end) {
        // XNextEvent blocks on an empty queue, which would defeat the deadline.
        if (!XPending(dpy)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != SelectionNotify)
            continue;
        // Any answer ends the loop, so a refusal yields an empty string, not nullopt.
        text = std::string();
        if (event.xselection.property == None)
            break;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The length counts 32-bit units: 1 << 20 allows 4 MiB.
        XGetWindowProperty(dpy, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        if (data) {
            // The explicit count keeps NUL bytes inside the text.
            text->assign(reinterpret_cast<const char *>(data), count);
            XFree(data);
        }
    }
    XDestroyWindow(dpy, window);
    XCloseDisplay(dpy);
    return text;
}
