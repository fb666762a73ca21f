#pragma once
// Reading and writing document files safely: opening never blocks on a pipe or
// device, and saving never leaves a half-written or a lost file behind.

#include <string>
#include <string_view>

namespace framework {

// The absolute, normalised name of a file: the one name under which the
// program knows it, however it was typed.
std::string AbsolutePath(const std::string& path);

// What the user is told when a file cannot be opened or saved:
// Cannot <verb> "<path>": <reason>.
std::string FileErrorText(std::string_view verb, const std::string& path, const std::string& reason);

// Opens a regular file for reading, without blocking, and returns its
// descriptor, or -1 with `reason` set ("No such file or directory",
// "Is a directory", "Not a regular file", ...).
int OpenForReading(const std::string& path, std::string& reason);

// True when path names an existing regular file of one byte or more.
bool IsNonEmptyFile(const std::string& path);

// The file that saving to path replaces: path itself or, where path is a
// symbolic link, the file it points to, through any chain of links.
std::string LinkTarget(const std::string& path);

// Writes contents to a temporary file beside path's LinkTarget, flushes it to
// disk and renames it over that file, which keeps its mode and, where the
// system lets us, its owner and group; a link at path stays. On failure the
// file is as it was, no temporary file is left, and `reason` says why.
bool ReplaceFileContents(const std::string& path, std::string_view contents, std::string& reason);

// What writing an output to a path reaches. A report or a picture may be sent
// to a device, a pipe or a socket as well as to a file, as a shell's
// redirection may: those are written into as they stand, never replaced.
enum class OutputKind {
    file,        // a regular file or none yet, replaced whole as ReplaceFileContents does
    stream,      // a character device, FIFO or socket, written through in place
    descriptor,  // one of the process's own descriptors: /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N
    folder,      // a folder: refused
};
OutputKind KindOfOutput(const std::string& path);

// Whether an output to path can be written, checked before work that takes a
// while so that it is refused at once: a folder, a folder that is missing or
// takes no new file, a file or a device that may not be written. False with
// the reason, as strerror gives it.
bool CheckOutput(const std::string& path, std::string& reason);

// Writes an output: a file through ReplaceFileContents, anything else into
// what stands at the path. `writeError` is set when the failure came while
// writing into a stream (a full device, a closed pipe), not while opening.
bool WriteOutput(const std::string& path, std::string_view contents, std::string& reason, bool& writeError);

// True when two paths write the same thing: the same file, through links or
// not, there already or not, or the same device or descriptor.
bool SameOutput(const std::string& a, const std::string& b);

}  // namespace framework
