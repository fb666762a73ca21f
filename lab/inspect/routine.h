#pragma once
// Which routine of this process holds an address, and how long it is: read
// from the symbol tables of the file it was loaded from (.symtab, then
// .dynsym), or from the dynamic linker for a shared library that has none.

#include <cstddef>
#include <optional>
#include <string>

namespace lab {

struct Routine {
    const void* start = nullptr;  // its first byte in this process
    std::size_t size = 0;         // bytes
    std::string name;             // demangled: "AddSaturateAsm(unsigned char*, ...)"
    std::string file;             // the program or shared library it is in
};

// The routine whose [start, start + size) holds the address; nothing when no
// symbol covers it (a stripped file, code made at run time).
std::optional<Routine> RoutineAt(const void* address);

}  // namespace lab
