#pragma once
// Writing a report file so that it is either whole or not there: a temporary
// file in the same folder, flushed to the disk, then renamed over the name.

#include <string>

namespace lab {

// False, with the reason ("cannot write out/run.json: Permission denied"),
// when the file could not be written; then no partial file is left, and a file
// that was there before is unchanged.
bool WriteFileSafely(const std::string& path, const std::string& text, std::string& why);

}  // namespace lab
