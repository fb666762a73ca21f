#pragma once
// `quorvex --lab`: a Qt application of its own around the lab window, not the
// framework's, since the window is plain Qt Widgets. No Qt type appears here,
// so the program's entry point can call it.

#include "lab/session/engine.h"

namespace lab {

// Shows the window with the request the command line made, runs the event
// loop until it is closed and returns the exit status.
int RunLabWindow(int argc, char** argv, Engine engine, const LabOptions& options);

}  // namespace lab
