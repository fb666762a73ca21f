/*
 * Reads the lock lights from the X server through XKB. The indicator bits are looked up by name
 * once, on the first call that finds a display; later calls only fetch the current state and test
 * it against them. Without an X11 display, or when the fetch fails, the result keeps known false.
 */
#include "framework/platform/lock_keys.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace framework {

namespace {

// The indicator bit of an XKB indicator name, or 0 when the keyboard has none.
unsigned IndicatorMask(Display* display, const char* name)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return 0;
    int index = -1;
    Bool on = False;
    // The mask has 32 bits, so 31 is the highest index that can be shifted; index 4 gives 0x10.
    if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr) || index < 0 || index > 31)
        return 0;
    return 1u << index;
}

}  // namespace

LockKeys ReadLockKeys()
{
    LockKeys keys;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return keys;
    static const unsigned caps = IndicatorMask(display, "Caps Lock");
    static const unsigned num = IndicatorMask(display, "Num Lock");
    static const unsigned scroll = IndicatorMask(display, "Scroll Lock");
    unsigned state = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success)
        return keys;
    keys.known = true;
    keys.caps = (state & caps) != 0;
    keys.num = (state & num) != 0;
    keys.scroll = (state & scroll) != 0;
    return keys;
}

}  // namespace framework
