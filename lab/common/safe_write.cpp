/*
 * Puts the framework's output functions behind checks for an empty path and turns their reasons
 * into whole messages that name the path.
 */
#include "lab/common/safe_write.h"

#include "framework/system/file_access.h"

namespace lab {

bool WriteFileSafely(const std::string& path, const std::string& text, std::string& why)
{
    if (path.empty()) {
        why = "no file name to write to";
        return false;
    }
    std::string reason;
    bool writeError = false;
    if (framework::WriteOutput(path, text, reason, writeError))
        return true;
    // writeError picks the wording: set, the path leads and "write error" follows; clear, the
    // message starts with "cannot write".
    why = writeError ? path + ": write error: " + reason : "cannot write " + path + ": " + reason;
    return false;
}

bool CanWriteOutput(const std::string& path, std::string& why)
{
    if (path.empty()) {
        why = "no file name to write to";
        return false;
    }
    std::string reason;
    if (framework::CheckOutput(path, reason))
        return true;
    why = "cannot write " + path + ": " + reason;
    return false;
}

std::string SharedOutput(const std::vector<NamedOutput>& outputs)
{
    // Compares each pair once, in list order, and stops at the first match; the message shows the
    // path as the later of the two gave it.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (!outputs[i].path.empty() && !outputs[j].path.empty() &&
                framework::SameOutput(outputs[i].path, outputs[j].path))
                return outputs[i].option + " and " + outputs[j].option + " both write " + outputs[j].path;
    return {};
}

}  // namespace lab
