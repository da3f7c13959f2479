// A drag source that speaks XDND to one window itself instead of following the pointer: for X
// servers where a pointer moved by a test drives no drag (XWayland, whose compositor never sees
// that pointer move). It offers the files as text/uri-list with the
// copy action at the window's centre, answers the target's request for the data, and prints the
// action the target finished with ("copy", "move"), "ignore" when it refused, "none" without an
// answer in 20 s.
//   e2e_xdnd_source WINDOW FILE...
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/select.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string FileUrl(const char* path)
{
    char* absolute = realpath(path, nullptr);
    const std::string full = absolute ? absolute : path;
    std::free(absolute);
    std::string url = "file://";
    for (const unsigned char c : full) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

// The next event, waiting at most until the deadline; false when it passed.
bool NextEvent(Display* display, XEvent& event, std::chrono::steady_clock::time_point deadline)
{
    while (!XPending(display)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        timeval tv{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &tv);
    }
    XNextEvent(display, &event);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_xdnd_source WINDOW FILE...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    std::string uris;
    for (int i = 2; i < argc; ++i)
        uris += FileUrl(argv[i]) + "\r\n";

    const Window root = DefaultRootWindow(display);
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list"), copy = atom("XdndActionCopy");
    const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, source, PropertyChangeMask);

    // A server time for the selection and the messages: the stamp of a property change.
    XChangeProperty(display, source, atom("VELMORA_TIME"), XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Time now = CurrentTime;
    while (NextEvent(display, event, deadline))
        if (event.type == PropertyNotify) {
            now = event.xproperty.time;
            break;
        }
    XSetSelectionOwner(display, selection, source, now);

    // The window's centre in root coordinates, as the X server sees it.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, target, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, target, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);

    const auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = target;
        message.xclient.message_type = atom(type);
        message.xclient.format = 32;
        message.xclient.data.l[0] = static_cast<long>(source);
        message.xclient.data.l[1] = l1;
        message.xclient.data.l[2] = l2;
        message.xclient.data.l[3] = l3;
        message.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &message);
        XFlush(display);
    };
    send("XdndEnter", 5L << 24, static_cast<long>(uriList), 0, 0);
    send("XdndPosition", 0, (static_cast<long>(x) << 16) | (y & 0xffff), static_cast<long>(now),
         static_cast<long>(copy));

    const char* outcome = "none";
    bool dropped = false;
    while (NextEvent(display, event, deadline)) {
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            if (request.target == uriList) {
                const Atom property = request.property != None ? request.property : request.target;
                XChangeProperty(display, request.requestor, property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
                reply.xselection.property = property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
            continue;
        }
        if (event.type != ClientMessage)
            continue;
        const XClientMessageEvent& message = event.xclient;
        if (!dropped && message.message_type == atom("XdndStatus")) {
            if (!(message.data.l[1] & 1)) {
                send("XdndLeave", 0, 0, 0, 0);
                outcome = "ignore";
                break;
            }
            send("XdndDrop", 0, static_cast<long>(now), 0, 0);
            dropped = true;
        } else if (dropped && message.message_type == atom("XdndFinished")) {
            const Atom action = static_cast<Atom>(message.data.l[2]);
            outcome = !(message.data.l[1] & 1) ? "ignore" : action == copy ? "copy" : "move";
            break;
        }
    }
    std::printf("%s\n", outcome);
    XCloseDisplay(display);
    return 0;
}
