/*
 * Turns subject names into the form used on the command line and finds the first requested name
 * that matches no subject, both sides being compared in that form.
 */
#include "lab/session/subject_names.h"

#include <algorithm>
#include <cctype>

namespace lab {

std::string ListName(const std::string& name)
{
    std::string out;
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (const char c : name)
        out += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string UnknownKernel(const std::vector<SubjectInfo>& subjects, const std::vector<std::string>& names)
{
    std::vector<std::string> known;
    for (const SubjectInfo& s : subjects)
        known.push_back(ListName(s.name));
    for (const std::string& name : names) {
        // "Run MMX" and "run-mmx" both match here.
        if (std::find(known.begin(), known.end(), ListName(name)) != known.end())
            continue;
        // Listed as they are given: a learner's "mine.so:add" keeps its case.
        std::string shown;
        for (const SubjectInfo& s : subjects)
            shown += (shown.empty() ? "" : ", ") + (s.name.find(' ') == std::string::npos ? s.name : ListName(s.name));
        return "unknown kernel '" + name + "' in --kernels; known: " + shown;
    }
    return {};
}

}  // namespace lab
