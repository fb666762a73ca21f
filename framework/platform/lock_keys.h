#pragma once
// The keyboard's lock keys, for the status bar's indicators.

namespace framework {

struct LockKeys {
    bool known = false;  // false where the platform cannot tell
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

LockKeys ReadLockKeys();

}  // namespace framework
