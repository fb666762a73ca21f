#pragma once
// A saved run read back from its file (--compare, the lab window's Open
// Results and Compare With): a regular file only, opened without waiting on
// a pipe or a device, and read up to a size no saved run reaches.

#include <atomic>
#include <cstdint>
#include <string>

#include "lab/report/json.h"

namespace lab {

// The largest file read. A saved run takes 140 to 180 bytes a sample as the
// lab writes it (more with hardware counters): every input, the sweep, the
// saturation sweep and the placement at 1000 repetitions made 12.7 MB from
// 2 min 50 s of measuring. 128 MiB is ten times that run, half an hour of
// measuring everything the lab measures (docs/bench-json.md).
inline constexpr std::uint64_t kMaxResultsFileBytes = std::uint64_t{128} << 20;

// The run in `path`, or why not: the system's reason ("No such file or
// directory"), "not a regular file", "larger than 128 MiB, more than a saved
// run takes", or FromJson's. `cancel` stops the reading soon ("cancelled").
// The size is checked as the file is read, not only before: it may grow.
LoadedResults ReadResultsFile(const std::string& path, const std::atomic<bool>* cancel = nullptr,
                              std::uint64_t maxBytes = kMaxResultsFileBytes);

// The saved run of --compare FILE, read as above, for --bench and the lab
// window alike; a refusal names the file as both say it: "cannot compare with
// FILE: not a regular file".
LoadedResults ReadBaseline(const std::string& path);

}  // namespace lab
