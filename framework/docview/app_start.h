#pragma once
// AfxWinMain in two halves around its event loop, for test programs that make
// their own QApplication and drive the program's windows themselves. Not for
// program code.

#include "framework/objects/types.h"

struct ResourceModule;

namespace framework {

// What AfxWinMain does before its event loop, on the QApplication that
// exists already: large blocks mapped for themselves, Qt's warnings each
// said once, the program's resources, its name, its command line (argv[0] is
// the program's name), the on-screen message box and file dialog, then the
// application object's InitInstance. Returns what InitInstance
// returned; on FALSE the start has been undone, as AfxWinMain undoes it.
BOOL StartApplication(int argc, char** argv, const ResourceModule* pResources);

// What follows the event loop for a started application: the main window goes
// with every document, ExitInstance runs, the stand-in presenters come back.
// Returns ExitInstance's result.
int EndApplication();

}  // namespace framework
