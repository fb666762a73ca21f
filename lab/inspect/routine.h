#pragma once
// Which routine of this process holds an address, and how long it is: read
// from the symbol tables of the file it was loaded from (.symtab, then
// .dynsym), from the dynamic linker for a shared library that has none, or
// from the call-frame table of a stripped file, named by its separate debug
// file if one is installed.

#include <cstddef>
#include <optional>
#include <string>

namespace lab {

struct Routine {
    const void* start = nullptr;  // its first byte in this process
    std::size_t size = 0;         // bytes
    std::string name;             // demangled: "AddSaturateAsm(unsigned char*, ...)"; "" when not known
    std::string file;             // the program or shared library it is in
};

// Where debug packages install a stripped file's symbols, by its build ID
// (.build-id/xx/rest.debug).
inline constexpr const char* kDebugDirectory = "/usr/lib/debug";

// The routine whose [start, start + size) holds the address; nothing when
// neither a symbol nor the call-frame table covers it (code made at run time,
// a routine written without call-frame information).
std::optional<Routine> RoutineAt(const void* address, const std::string& debugDirectory = kDebugDirectory);

}  // namespace lab
