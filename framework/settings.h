#pragma once
// The per-user settings store: Qt's settings under XDG_CONFIG_HOME (normally
// ~/.config), in <company>/<application>.conf. Something there that is not a
// plain file of at most a megabyte is neither read nor written.

#include <string>
#include <vector>

namespace framework {

void SetSettingsNames(const std::string& company, const std::string& application);
const std::string& SettingsCompany();
const std::string& SettingsApplication();

// The string values of a section's keys, by key; missing or unreadable
// values come back empty. Writing replaces the whole section.
std::vector<std::string> ReadSettingsList(const std::string& section, const std::vector<std::string>& keys);
void WriteSettingsList(const std::string& section, const std::vector<std::string>& keys,
                       const std::vector<std::string>& values);

}  // namespace framework
