#pragma once
// Linked into a start-up probe: the process quits as soon as a main window
// (a QMainWindow) has been painted for the first time, so timing the whole
// process times its start up to the first painted main window.
