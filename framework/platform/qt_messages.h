#pragma once
// What Qt prints on standard error, through the framework. Not for program
// code; the lab window and the chart files start Qt through it too, so that a
// window system that cannot be used is said alike wherever Qt starts.

namespace framework {

// From here on Qt's messages pass through the framework, which prints each
// kind of warning once: a failure that repeats at every paint (near the end
// of memory, for one) does not flood standard error. Idempotent.
void FilterQtMessages();

// Lives while the QApplication is being made. Qt's messages are held back
// meanwhile; when Qt finds no window system it can start, the program says
// why in one line ("quorvex: cannot open the X display ":5".") and ends with
// status 1, where Qt would abort. Once the application exists, what was held
// is printed as it would have been.
class WindowSystemStart {
public:
    WindowSystemStart();
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;
};

}  // namespace framework
