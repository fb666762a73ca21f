#pragma once
// The lab's text as the window shows it.

#include <string>

#include <QString>

namespace lab {

inline QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace lab
