#include "lab/inspect/call_frames.h"

#include <cstring>
#include <string>

namespace lab {

namespace {

// How a pointer is written in the tables (DW_EH_PE_*): its format in the low
// four bits, what it is relative to in the next three, and "read the
// pointer there" in the top one.
constexpr std::uint8_t kOmit = 0xff;
constexpr std::uint8_t kAbsolute = 0x00, kUleb128 = 0x01, kUdata2 = 0x02, kUdata4 = 0x03, kUdata8 = 0x04,
                       kSleb128 = 0x09, kSdata2 = 0x0a, kSdata4 = 0x0b, kSdata8 = 0x0c;
constexpr std::uint8_t kPcRelative = 0x10, kDataRelative = 0x30, kIndirect = 0x80;

// Reads forward from an address, refusing to step outside the object's
// memory; once a read fails every later one fails too.
class Reader {
public:
    Reader(std::uintptr_t at, const std::vector<MemoryRange>& readable) : m_at(at), m_readable(readable) {}

    std::uintptr_t at() const { return m_at; }
    bool ok() const { return m_ok; }

    template <typename T>
    T Fixed()
    {
        T value{};
        if (Readable(sizeof value))
            std::memcpy(&value, reinterpret_cast<const void*>(m_at), sizeof value);
        m_at += sizeof value;
        return value;
    }

    std::uint64_t Uleb128()
    {
        std::uint64_t value = 0;
        for (unsigned shift = 0; m_ok; shift += 7) {
            const auto byte = Fixed<std::uint8_t>();
            if (shift < 64)
                value |= std::uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                break;
        }
        return value;
    }

    std::int64_t Sleb128()
    {
        std::uint64_t value = 0;
        unsigned shift = 0;
        std::uint8_t byte = 0x80;
        while (m_ok && (byte & 0x80)) {
            byte = Fixed<std::uint8_t>();
            if (shift < 64)
                value |= std::uint64_t(byte & 0x7f) << shift;
            shift += 7;
        }
        if (shift < 64 && (byte & 0x40))
            value |= ~std::uint64_t(0) << shift;
        return static_cast<std::int64_t>(value);
    }

    // A pointer written as `encoding` says; `dataBase` is what data-relative
    // ones count from (0: none allowed here).
    bool Encoded(std::uint8_t encoding, std::uintptr_t dataBase, std::uintptr_t& value)
    {
        if (encoding == kOmit || (encoding & kIndirect))
            return false;
        const std::uintptr_t field = m_at;
        std::uintptr_t base = 0;
        switch (encoding & 0x70) {
        case kAbsolute:
            break;
        case kPcRelative:
            base = field;
            break;
        case kDataRelative:
            if (!dataBase)
                return false;
            base = dataBase;
            break;
        default:  // relative to text, to the function, or aligned: not met on x86-64
            return false;
        }
        std::uint64_t raw = 0;
        switch (encoding & 0x0f) {
        case kAbsolute: raw = Fixed<std::uintptr_t>(); break;
        case kUleb128: raw = Uleb128(); break;
        case kUdata2: raw = Fixed<std::uint16_t>(); break;
        case kUdata4: raw = Fixed<std::uint32_t>(); break;
        case kUdata8: raw = Fixed<std::uint64_t>(); break;
        case kSleb128: raw = static_cast<std::uint64_t>(Sleb128()); break;
        case kSdata2: raw = static_cast<std::uint64_t>(std::int64_t(Fixed<std::int16_t>())); break;
        case kSdata4: raw = static_cast<std::uint64_t>(std::int64_t(Fixed<std::int32_t>())); break;
        case kSdata8: raw = static_cast<std::uint64_t>(Fixed<std::int64_t>()); break;
        default: return false;
        }
        value = base + static_cast<std::uintptr_t>(raw);
        return m_ok;
    }

    // The length that opens a CIE or an FDE, and where the entry ends; false
    // for the terminator and for the 64-bit length no linker writes here.
    bool EntryLength(std::uintptr_t& end)
    {
        const std::uint32_t length = Fixed<std::uint32_t>();
        end = m_at + length;
        return m_ok && length != 0 && length != 0xffffffff;
    }

private:
    bool Readable(std::size_t bytes)
    {
        if (m_ok) {
            m_ok = false;
            for (const MemoryRange& r : m_readable)
                if (m_at >= r.from && m_at < r.to && bytes <= r.to - m_at)
                    m_ok = true;
        }
        return m_ok;
    }

    std::uintptr_t m_at;
    const std::vector<MemoryRange>& m_readable;
    bool m_ok = true;
};

// The size of one value of a fixed-size format; 0 for the others.
std::size_t FixedSize(std::uint8_t encoding)
{
    switch (encoding & 0x0f) {
    case kUdata2: case kSdata2: return 2;
    case kUdata4: case kSdata4: return 4;
    case kUdata8: case kSdata8: return 8;
    case kAbsolute: return sizeof(std::uintptr_t);
    default: return 0;
    }
}

// How the FDEs of this CIE write their addresses: the 'R' of its
// augmentation string, absolute when it has none.
bool FdeEncoding(std::uintptr_t cie, const std::vector<MemoryRange>& readable, std::uint8_t& encoding)
{
    Reader r(cie, readable);
    std::uintptr_t end = 0;
    if (!r.EntryLength(end))
        return false;
    const auto id = r.Fixed<std::uint32_t>();
    const auto version = r.Fixed<std::uint8_t>();
    if (!r.ok() || id != 0 || (version != 1 && version != 3 && version != 4))
        return false;
    std::string augmentation;
    for (char c = r.Fixed<char>(); r.ok() && c; c = r.Fixed<char>())
        augmentation += c;
    if (version == 4) {  // address and segment sizes
        if (r.Fixed<std::uint8_t>() != sizeof(std::uintptr_t) || r.Fixed<std::uint8_t>() != 0)
            return false;
    }
    r.Uleb128();  // code alignment
    r.Sleb128();  // data alignment
    if (version == 1)
        r.Fixed<std::uint8_t>();  // return address register
    else
        r.Uleb128();
    encoding = kAbsolute;
    if (augmentation.empty())
        return r.ok() && r.at() <= end;
    if (augmentation[0] != 'z')  // data of a kind not known here, of no known length
        return false;
    r.Uleb128();  // length of the augmentation data
    for (std::size_t i = 1; i < augmentation.size() && r.ok(); ++i) {
        switch (augmentation[i]) {
        case 'R':
            encoding = r.Fixed<std::uint8_t>();
            return r.ok() && r.at() <= end;
        case 'L':  // encoding of the language-specific data
            r.Fixed<std::uint8_t>();
            break;
        case 'P': {  // the personality routine: skipped, its value is not wanted
            const std::uint8_t personality = r.Fixed<std::uint8_t>();
            std::uintptr_t ignored = 0;
            if (!r.Encoded(personality & 0x0f, 0, ignored))
                return false;
            break;
        }
        case 'S':  // a signal frame
        case 'B':  // branch protection
            break;
        default:
            return false;
        }
    }
    return r.ok() && r.at() <= end;  // no 'R': absolute
}

// The function an FDE describes.
std::optional<CodeRange> FdeRange(std::uintptr_t fde, const std::vector<MemoryRange>& readable)
{
    Reader r(fde, readable);
    std::uintptr_t end = 0;
    if (!r.EntryLength(end))
        return std::nullopt;
    const std::uintptr_t field = r.at();
    const auto back = r.Fixed<std::uint32_t>();
    std::uint8_t encoding = 0;
    if (!r.ok() || back == 0 || back > field || !FdeEncoding(field - back, readable, encoding))
        return std::nullopt;  // a CIE where an FDE was expected, or a CIE not read here
    std::uintptr_t start = 0, size = 0;
    if (!r.Encoded(encoding, 0, start) || !r.Encoded(encoding & 0x0f, 0, size) || r.at() > end || size == 0)
        return std::nullopt;
    return CodeRange{start, size};
}

}  // namespace

std::optional<CodeRange> CallFrameRangeAt(std::uintptr_t header, std::uintptr_t address,
                                          const std::vector<MemoryRange>& readable)
{
    Reader r(header, readable);
    const auto version = r.Fixed<std::uint8_t>();
    const auto framePointerEncoding = r.Fixed<std::uint8_t>();
    const auto countEncoding = r.Fixed<std::uint8_t>();
    const auto tableEncoding = r.Fixed<std::uint8_t>();
    std::uintptr_t frames = 0, count = 0;
    if (!r.ok() || version != 1 || !r.Encoded(framePointerEncoding, header, frames) || !r.Encoded(countEncoding, header, count))
        return std::nullopt;
    // Only a table of fixed-size entries counted from the header can be
    // searched in place; that is what the linker writes.
    const std::size_t field = FixedSize(tableEncoding);
    if (count == 0 || field == 0 || (tableEncoding & 0x70) != kDataRelative || (tableEncoding & kIndirect))
        return std::nullopt;
    const std::uintptr_t table = r.at();
    const auto entry = [&](std::uintptr_t i, std::uintptr_t& location, std::uintptr_t& fde) {
        Reader e(table + i * 2 * field, readable);
        return e.Encoded(tableEncoding, header, location) && e.Encoded(tableEncoding, header, fde);
    };
    // The last entry starting at or before the address.
    std::uintptr_t low = 0, high = count;  // the answer is below high
    while (high - low > 1) {
        const std::uintptr_t middle = low + (high - low) / 2;
        std::uintptr_t location = 0, fde = 0;
        if (!entry(middle, location, fde))
            return std::nullopt;
        if (location <= address)
            low = middle;
        else
            high = middle;
    }
    std::uintptr_t location = 0, fde = 0;
    if (!entry(low, location, fde) || location > address)
        return std::nullopt;
    const std::optional<CodeRange> range = FdeRange(fde, readable);
    // The table and the FDE disagreeing means one of them is not what it seems.
    if (!range || range->start != location || address - range->start >= range->size)
        return std::nullopt;
    return range;
}

}  // namespace lab
