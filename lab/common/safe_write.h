#pragma once
// Writing the lab's outputs (reports, saved runs, charts, pictures) as the
// document's save writes a file: a regular file is replaced whole or left as
// it was, through a symbolic link to the file it names, keeping its mode and,
// where allowed, its owner; a device, FIFO, socket or /dev/stdout is written
// into as it stands; a folder is refused.

#include <string>
#include <vector>

namespace lab {

// False, with the reason ("cannot write out/run.json: Permission denied",
// "/dev/full: write error: No space left on device"), when the output could
// not be written; then no partial file is left, and a file that was there
// before is unchanged.
bool WriteFileSafely(const std::string& path, const std::string& text, std::string& why);

// Whether the output can be written, checked before a run so that it is
// refused before the measuring, not after: false with the reason, in the
// form above.
bool CanWriteOutput(const std::string& path, std::string& why);

// An output's option and the path given to it.
struct NamedOutput {
    std::string option;  // "--save"
    std::string path;
};

// The first two outputs that would write the same file or stream ("--output
// and --save both write run.json"), or empty; outputs without a path are left
// out.
std::string SharedOutput(const std::vector<NamedOutput>& outputs);

}  // namespace lab
