#pragma once
// The per-user settings store: Qt's settings under XDG_CONFIG_HOME (normally
// ~/.config), in <company>/<application>.conf. Something there that is not a
// plain file of at most a megabyte is neither read nor written.
//
// Values are bytes: a value that is UTF-8 is kept as text, as it always was,
// any other as a byte array, so that a file name the system gave us comes
// back exactly as it was.

#include <functional>
#include <string>
#include <vector>

namespace framework {

void SetSettingsNames(const std::string& company, const std::string& application);
const std::string& SettingsCompany();
const std::string& SettingsApplication();

// The values of a section's keys, by key; missing or unreadable values come
// back empty.
std::vector<std::string> ReadSettingsList(const std::string& section, const std::vector<std::string>& keys);

// Reads a section's values as the store holds them now, lets `change` alter
// them, and stores the section so changed, all under one lock over the store,
// so that programs running at once each build on what the other stored. The
// store is replaced whole (a temporary file renamed over it), never left half
// written. False, with nothing changed on disk, where the store cannot be read
// or written; `change` has then seen what could be read, maybe nothing.
bool UpdateSettingsList(const std::string& section, const std::vector<std::string>& keys,
                        const std::function<void(std::vector<std::string>&)>& change);

}  // namespace framework
