#pragma once
// Where the lab window keeps what it remembers between starts (its size, its
// dividers, the tab shown, the folder of each file dialog): a file of its own,
// "Quorvex Lab.conf", in the program's folder of the user's settings
// (~/.config/Local AppWizard-Generated Applications/), beside the program's
// Quorvex.conf, whose shared list of recent files it leaves alone.

#include <memory>

class QSettings;

namespace lab {

// The store, or nothing when what is there is not a plain file of a sensible
// size (a folder, a named pipe that would hold up the start, a huge file):
// then nothing is remembered and nothing is written over it.
std::unique_ptr<QSettings> OpenLabSettings();

}  // namespace lab
