/*
 * Answers from Qt's primary screen, whose geometry is in device-independent pixels, by scaling
 * with its pixel ratio: a width of 1280 at a ratio of 1.5 gives 1920.
 */
#include "framework/platform/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

int GetSystemMetrics(int nIndex)
{
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return 0;
    // In device pixels, the unit windows are placed in.
    const double ratio = screen->devicePixelRatio();
    switch (nIndex) {
    case SM_CXSCREEN:
        return static_cast<int>(std::lround(screen->geometry().width() * ratio));
    case SM_CYSCREEN:
        return static_cast<int>(std::lround(screen->geometry().height() * ratio));
    default:
        return 0;
    }
}
