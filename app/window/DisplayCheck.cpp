// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "DisplayCheck.h"

#include <QByteArray>

#include <dlfcn.h>

namespace {

// The display libraries are opened only for this check, so that the command path and a
// machine without them link nothing of theirs. Qt's platform plugins link the same
// libraries: where one is missing, so is that plugin.
class Library
{
public:
    explicit Library(const char* name) : m_handle(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <typename Function> Function* symbol(const char* name) const
    {
        return m_handle ? reinterpret_cast<Function*>(::dlsym(m_handle, name)) : nullptr;
    }

private:
    void* m_handle;
};

struct XcbConnection;
struct WaylandDisplay;

bool canOpenX11(const QByteArray& displayName)
{
    const Library xcb("libxcb.so.1");
    using Connect = XcbConnection*(const char*, int*);
    using HasError = int(XcbConnection*);
    using Disconnect = void(XcbConnection*);
    auto* connect = xcb.symbol<Connect>("xcb_connect");
    auto* hasError = xcb.symbol<HasError>("xcb_connection_has_error");
    auto* disconnect = xcb.symbol<Disconnect>("xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return false;
    // xcb_connect never returns null: a failed connection is an object in an error state.
    XcbConnection* connection =
        connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    const bool usable = hasError(connection) == 0;
    disconnect(connection);
    return usable;
}

bool canOpenWayland()
{
    // A socket handed over by the compositor can be used once only: it is Qt's.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true;
    const Library wayland("libwayland-client.so.0");
    using Connect = WaylandDisplay*(const char*);
    using Disconnect = void(WaylandDisplay*);
    auto* connect = wayland.symbol<Connect>("wl_display_connect");
    auto* disconnect = wayland.symbol<Disconnect>("wl_display_disconnect");
    if (!connect || !disconnect)
        return false;
    // As Qt's plugin: WAYLAND_DISPLAY, else "wayland-0", in XDG_RUNTIME_DIR. Without that
    // directory only an absolute path can be reached (the library would say so on stderr).
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (!name.startsWith('/') && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return false;
    WaylandDisplay* display = connect(nullptr);
    if (!display)
        return false;
    disconnect(display);
    return true;
}

// Qt's choice of platforms, in the order it tries them.
QList<QByteArray> platformsToTry(const QByteArray& fromArguments)
{
    QByteArray names = fromArguments;
    if (names.isEmpty())
        names = qgetenv("QT_QPA_PLATFORM");
    // Debian's Qt 6.4 tries X11 first where DISPLAY is set, and Wayland before it where
    // WAYLAND_DISPLAY is set or the session is a Wayland one; then Wayland and X11 (measured:
    // with DISPLAY set and neither of the others, it does not try a compositor that listens).
    if (names.isEmpty()) {
        names = "wayland;xcb";
        if (qEnvironmentVariableIsSet("DISPLAY"))
            names.prepend("xcb;");
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
            qgetenv("XDG_SESSION_TYPE") == "wayland")
            names.prepend("wayland;");
    }
    QList<QByteArray> platforms;
    for (const QByteArray& entry : names.split(';')) {
        // "name:option=value,...": the options are the plugin's.
        const QByteArray name = entry.split(':').constFirst().trimmed();
        if (!name.isEmpty() && !platforms.contains(name))
            platforms << name;
    }
    if (platforms.isEmpty())
        platforms = {"wayland", "xcb"};
    return platforms;
}

} // namespace

DisplayCheck::DisplayCheck(const QStringList& arguments)
{
    QByteArray platformArgument;
    QByteArray displayArgument;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        if (argument.startsWith(QLatin1String("--")))
            argument.remove(0, 1);
        if (argument == QLatin1String("-platform"))
            platformArgument = arguments.at(i + 1).toLocal8Bit();
        else if (argument == QLatin1String("-display"))
            displayArgument = arguments.at(i + 1).toLocal8Bit();
    }
    const QByteArray x11Display = displayArgument.isEmpty() ? qgetenv("DISPLAY") : displayArgument;
    const QByteArray waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    // What could not be opened says more than what is not set, which is then left out.
    QStringList unopened;
    QStringList unset;
    for (const QByteArray& platform : platformsToTry(platformArgument)) {
        if (platform == "xcb") {
            if (canOpenX11(x11Display))
                return;
            if (x11Display.isEmpty())
                unset << QStringLiteral("DISPLAY is not set");
            else
                unopened << QStringLiteral("the X display %1 cannot be opened")
                                .arg(QString::fromLocal8Bit(x11Display));
        } else if (platform.startsWith("wayland")) {
            if (canOpenWayland())
                return;
            if (waylandDisplay.isEmpty())
                unset << QStringLiteral("WAYLAND_DISPLAY is not set");
            else
                unopened << QStringLiteral("the Wayland display %1 cannot be opened")
                                .arg(QString::fromLocal8Bit(waylandDisplay));
        } else {
            // offscreen, minimal, vnc, eglfs, linuxfb: nothing to connect to beforehand.
            return;
        }
    }
    QStringList reasons = unopened.isEmpty() ? unset : unopened;
    if (unopened.isEmpty() && x11Display.isEmpty() && waylandDisplay.isEmpty())
        reasons = QStringList{QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")};
    reasons.removeDuplicates();
    m_problem = QStringLiteral("Tallywick has no display to show its window on (%1); the "
                               "command-line commands (tallywick --help) work without one.")
                    .arg(reasons.join(QLatin1String(" and ")));
}
