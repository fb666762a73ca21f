#pragma once
// A user who answers the program's message boxes and file dialogs from a
// script, in place of the on-screen ones, while the test runs. Make it after
// the program has started (starting installs the on-screen ones).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/platform/file_dialog.h"
#include "framework/platform/message_box.h"

namespace apptest {

class ScriptedUser {
public:
    ScriptedUser();
    ~ScriptedUser();
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    struct Message {
        std::string text;
        UINT type;
    };
    // Every message box shown, in order.
    std::vector<Message> messages;
    std::vector<std::string> Texts() const;
    // Answers a box; by default its default button (No for a question with
    // No as the default, else Yes or OK).
    std::function<int(const Message&)> answer;

    // The names to give the next file dialogs, in order; none left: Cancel.
    std::deque<std::string> fileNames;
    int dialogsShown = 0;

private:
    framework::MessageBoxPresenter m_previousBox;
    framework::FileDialogPresenter m_previousDialog;
};

}  // namespace apptest
