/*
 * Answers screen size queries through Qt and tests whether an X display can be opened. The display
 * test reads only the environment and Xlib, so it does not need a Qt application to exist.
 */
#include "screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <X11/Xlib.h>

int GetSystemMetrics(int nIndex)
{
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return 0;
    // In device pixels, the unit windows are placed in.
    const double ratio = screen->devicePixelRatio();
    switch (nIndex) {
    case SM_CXSCREEN:
        // Qt's geometry is in device-independent pixels: a width of 1280 at ratio 1.5 gives 1920.
        return static_cast<int>(std::lround(screen->geometry().width() * ratio));
    case SM_CYSCREEN:
        return static_cast<int>(std::lround(screen->geometry().height() * ratio));
    default:
        return 0;
    }
}

bool AfxCanReachDisplay(std::string& reason)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Matching the prefix also covers xcb followed by options after a colon.
    const char* display = std::getenv("DISPLAY");
    // Only an X display is checked here: another platform reports for itself.
    if (platform && *platform && !std::string_view(platform).starts_with("xcb"))
        return true;
    // A missing DISPLAY is an error only when xcb was asked for by name.
    if (!display || !*display) {
        if (platform && *platform) {
            reason = "cannot open the X display: DISPLAY is not set";
            return false;
        }
        return true;  // a Wayland session, if any
    }
    Display* connection = XOpenDisplay(display);
    if (!connection) {
        reason = std::string("cannot open the X display \"") + display + "\"";
        return false;
    }
    XCloseDisplay(connection);
    return true;
}
