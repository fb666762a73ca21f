/*
 * Swaps the process's message box and file dialog presenters for lambdas that record each call and
 * answer from the object's public fields, until the destructor puts the earlier ones back.
 */
#include "scripted_user.h"

namespace apptest {

namespace {

int DefaultAnswer(UINT type)
{
    // The low four bits of the type hold the button set; the default-button flag lies above them.
    if ((type & 0xF) == MB_YESNO)
        return (type & MB_DEFBUTTON2) ? IDNO : IDYES;
    return IDOK;
}

}  // namespace

ScriptedUser::ScriptedUser()
{
    m_previousBox = framework::SetMessageBoxPresenter([this](const std::string& text, UINT type) {
        messages.push_back({text, type});
        return answer ? answer(messages.back()) : DefaultAnswer(type);
    });
    m_previousDialog = framework::SetFileDialogPresenter([this](CString& name, bool) {
        ++dialogsShown;
        if (fileNames.empty())
            return false;
        name = fileNames.front().c_str();
        fileNames.pop_front();
        return true;
    });
}

ScriptedUser::~ScriptedUser()
{
    framework::SetMessageBoxPresenter(m_previousBox);
    framework::SetFileDialogPresenter(m_previousDialog);
}

std::vector<std::string> ScriptedUser::Texts() const
{
    std::vector<std::string> texts;
    for (const Message& m : messages)
        texts.push_back(m.text);
    return texts;
}

}  // namespace apptest
