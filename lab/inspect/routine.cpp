/*
 * Turns an address in this process into the routine whose code covers it. ObjectHolding finds the
 * loaded object and its bias; an address less the bias is what the symbol tables hold, and a table
 * value plus the bias is a place in memory. RoutineAt asks the object's file through ElfFile, then
 * the dynamic linker, then the call-frame table, and stops at the first that covers the address.
 * Only that last way needs BuildId, to find a separate debug file and a name in it.
 */
#include "lab/inspect/routine.h"

#include "lab/inspect/call_frames.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace lab {

namespace {

// ElfW picks structures of this process's word size, so Find turns away a file of the other class,
// whose fields lie elsewhere.
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// The loaded object that holds an address: its file and the difference
// between its addresses in memory and those its symbol tables give (a PIE
// program or a shared library is loaded anywhere).
struct LoadedObject {
    std::string file;
    std::uintptr_t bias = 0;
    bool found = false;
    std::uintptr_t callFrames = 0;       // its .eh_frame_hdr, 0 when it has none
    std::vector<MemoryRange> segments;  // what it has in memory
    std::vector<MemoryRange> notes;     // its notes, the build ID among them
};

// dl_iterate_phdr takes a plain function pointer, so the lambda captures nothing and gets its
// state through `data`. When no object covers the address, the result keeps found == false.
LoadedObject ObjectHolding(std::uintptr_t address)
{
    struct Search {
        std::uintptr_t address;
        LoadedObject object;
    } search{address, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            LoadedObject object;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                // With a bias of 0x7f0000000000, a segment whose p_vaddr is 0x1000 starts at
                // 0x7f0000001000.
                const std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
                if (ph.p_type == PT_LOAD && (ph.p_flags & PF_R))
                    object.segments.push_back({from, from + ph.p_memsz});
                if (ph.p_type == PT_LOAD && s->address >= from && s->address < from + ph.p_memsz)
                    object.found = true;
                if (ph.p_type == PT_GNU_EH_FRAME)
                    object.callFrames = from;
                if (ph.p_type == PT_NOTE)
                    object.notes.push_back({from, from + ph.p_memsz});
            }
            // Zero tells dl_iterate_phdr to go on to the next object; the 1 below ends the walk.
            // What was gathered for an object that does not match is dropped here.
            if (!object.found)
                return 0;
            // The program itself has no name here; its file is /proc/self/exe.
            const bool program = !info->dlpi_name || !*info->dlpi_name;
            object.file = program ? "/proc/self/exe" : info->dlpi_name;
            object.bias = info->dlpi_addr;
            s->object = std::move(object);
            return 1;
        },
        &search);
    return search.object;
}

// The object's build ID in hex, as its separate debug file is named; "" when
// it has none.
std::string BuildId(const LoadedObject& object)
{
    for (const MemoryRange& notes : object.notes) {
        // The notes are read straight from memory, so they must lie wholly inside one readable
        // loaded segment.
        const bool loaded = std::any_of(object.segments.begin(), object.segments.end(),
                                        [&](const MemoryRange& r) { return notes.from >= r.from && notes.to <= r.to; });
        if (!loaded)  // notes only in the file
            continue;
        std::uintptr_t at = notes.from;
        // The subtraction is unsigned and relies on at <= notes.to, which the check of `next`
        // below keeps true from one note to the next.
        while (notes.to - at >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            std::memcpy(&note, reinterpret_cast<const void*>(at), sizeof note);
            const std::uintptr_t name = at + sizeof note;
            // Name and descriptor are each padded to four bytes: a length of 5 takes 8, while 4
            // and 20 stay as they are.
            const std::uintptr_t desc = name + ((note.n_namesz + 3) & ~3u);
            const std::uintptr_t next = desc + ((note.n_descsz + 3) & ~3u);
            // A note that runs past the range, or does not move forward, ends the walk of this
            // range; the outer loop goes on with the next one.
            if (next > notes.to || next <= at)
                break;
            // The length 4 counts the terminating NUL, which memcmp compares too.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(reinterpret_cast<const void*>(name), "GNU", 4) == 0) {
                static const char digits[] = "0123456789abcdef";
                std::string hex;
                for (std::uint32_t i = 0; i < note.n_descsz; ++i) {
                    const auto byte = *reinterpret_cast<const std::uint8_t*>(desc + i);
                    // High half first, always two digits a byte: 0x0a becomes "0a", so leading
                    // zeros are kept.
                    hex += digits[byte >> 4];
                    hex += digits[byte & 0xf];
                }
                return hex;
            }
            at = next;
        }
    }
    return {};
}

// A name that is not a mangled C++ one, such as a C function's, makes __cxa_demangle fail and
// comes back unchanged. `name` must not be null.
std::string Demangled(const char* name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter; the
    // returned string is copied before it runs.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && plain ? plain.get() : name;
}

// Owns one read-only descriptor. A failed open leaves it negative, so Read fails and Find returns
// false without a separate check by the caller.
class ElfFile {
public:
    explicit ElfFile(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ElfFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    // The symbol of one table (SHT_SYMTAB or SHT_DYNSYM) covering `value`.
    bool Find(std::uint32_t tableType, std::uintptr_t value, std::uintptr_t& start, std::size_t& size, std::string& name)
    {
        ElfW(Ehdr) eh;
        if (!Read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != kClass
            || eh.e_shentsize != sizeof(ElfW(Shdr)))
            return false;
        std::vector<ElfW(Shdr)> sections(eh.e_shnum);
        if (sections.empty() || !Read(eh.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr))))
            return false;
        for (const ElfW(Shdr)& table : sections) {
            // sh_link is the index of the table's string section and is used as a subscript below,
            // so it is checked against the section count here.
            if (table.sh_type != tableType || table.sh_entsize != sizeof(ElfW(Sym)) || table.sh_link >= sections.size())
                continue;
            std::vector<ElfW(Sym)> symbols(table.sh_size / sizeof(ElfW(Sym)));
            if (!Read(table.sh_offset, symbols.data(), symbols.size() * sizeof(ElfW(Sym))))
                return false;
            for (const ElfW(Sym)& sym : symbols) {
                // The range is half open: a symbol at 0x1000 of size 0x20 covers 0x101f but not
                // 0x1020. Undefined and empty symbols cover nothing.
                if (sym.st_shndx == SHN_UNDEF || sym.st_size == 0 || value < sym.st_value || value >= sym.st_value + sym.st_size)
                    continue;
                const unsigned type = sym.st_info & 0xf;  // ELF64_ST_TYPE and ELF32_ST_TYPE alike
                if (type != STT_FUNC && type != STT_GNU_IFUNC)
                    continue;
                const ElfW(Shdr)& strings = sections[table.sh_link];
                name = NameAt(strings, sym.st_name);
                // The outputs are written only on a match, and `start` is still without the bias.
                start = sym.st_value;
                size = sym.st_size;
                return true;
            }
        }
        return false;
    }

private:
    // A short read counts as failure, so callers never use a partly filled structure.
    bool Read(std::uint64_t offset, void* to, std::size_t bytes)
    {
        return m_fd >= 0 && pread(m_fd, to, bytes, static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes);
    }

    std::string NameAt(const ElfW(Shdr)& strings, std::uint32_t at)
    {
        std::string name;
        char chunk[128];
        // The name's length is not known ahead, so it is read in chunks until a NUL: a 200-byte
        // name takes 128 bytes from the first and 72 from the second.
        for (std::uint64_t offset = at; offset < strings.sh_size; offset += sizeof chunk) {
            const ssize_t got = pread(m_fd, chunk, sizeof chunk, static_cast<off_t>(strings.sh_offset + offset));
            if (got <= 0)
                break;
            const std::size_t n = strnlen(chunk, static_cast<std::size_t>(got));
            name.append(chunk, n);
            if (n < static_cast<std::size_t>(got))
                break;
        }
        return name;
    }

    int m_fd;
};

}  // namespace

std::optional<Routine> RoutineAt(const void* address, const std::string& debugDirectory)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const LoadedObject object = ObjectHolding(at);
    if (!object.found)
        return std::nullopt;
    ElfFile file(object.file);
    std::uintptr_t start = 0;
    std::size_t size = 0;
    std::string name;
    // .symtab goes first because it also lists local functions, which .dynsym leaves out; it is
    // the table that stripping removes.
    for (const std::uint32_t table : {SHT_SYMTAB, SHT_DYNSYM}) {
        // With a bias of 0x7f0000000000, the address 0x7f0000001010 is looked up as 0x1010, and a
        // start of 0x1000 is returned as 0x7f0000001000.
        if (file.Find(table, at - object.bias, start, size, name))
            return Routine{reinterpret_cast<const void*>(start + object.bias), size, Demangled(name.c_str()), object.file};
    }
    // A file that cannot be read again (deleted since it was loaded): the dynamic linker's own table.
    Dl_info info{};
    void* entry = nullptr;
    // RTLD_DL_SYMENT also hands back the symbol's table entry, the source of the size that plain
    // dladdr does not give.
    if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) && entry && info.dli_saddr) {
        const auto* sym = static_cast<const ElfW(Sym)*>(entry);
        const auto from = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
        // The symbol found may end before the address, so its size is checked; a size of zero
        // covers nothing.
        if (at >= from && at < from + sym->st_size)
            return Routine{info.dli_saddr, sym->st_size, Demangled(info.dli_sname), object.file};
    }
    // A stripped file: the unwinder's table still knows where each function
    // begins and ends, and a debug file installed for this very build its name.
    if (!object.callFrames)
        return std::nullopt;
    const std::optional<CodeRange> range = CallFrameRangeAt(object.callFrames, at, object.segments);
    if (!range)
        return std::nullopt;
    Routine routine{reinterpret_cast<const void*>(range->start), range->size, "", object.file};
    // The ID is split after its first two digits, so it must be longer than that: "ab12cd" gives
    // .build-id/ab/12cd.debug.
    if (const std::string id = BuildId(object); id.size() > 2 && !debugDirectory.empty()) {
        ElfFile debug(debugDirectory + "/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug");
        // Only the name is taken from the debug file. `start` and `size` are overwritten here but
        // not used again; the routine keeps the call-frame table's bounds. Without a match the
        // name stays empty.
        if (debug.Find(SHT_SYMTAB, range->start - object.bias, start, size, name))
            routine.name = Demangled(name.c_str());
    }
    return routine;
}

}  // namespace lab
