// The call-frame table is read as the linker writes it, in each encoding a
// pointer may have there, and what it cannot read is refused, not guessed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lab/inspect/call_frames.h"

namespace {

// Addresses only: the table describes code it never reads. The tables are
// written into the same static block, just after it, because their entries
// are 32-bit offsets from one to the other: a heap or stack buffer can lie
// gigabytes away (it does under AddressSanitizer), where no offset reaches.
alignas(64) std::uint8_t kBlock[512 + 2048] = {};
const std::uint8_t* const kCode = kBlock;

struct Function {
    std::size_t offset, size;  // in kCode
};
// Two that touch, a gap, one more; in address order as the table is.
const std::vector<Function> kFunctions = {{16, 40}, {56, 100}, {192, 7}};

struct Encodings {
    std::uint8_t table = 0x3b;       // data-relative, signed 4 bytes
    std::uint8_t fde = 0x1b;         // pc-relative, signed 4 bytes
    std::string augmentation = "zR";
    std::uint8_t version = 1;
    std::uint8_t countEncoding = 0x03;
};

// A .eh_frame_hdr followed by its .eh_frame (one CIE, an FDE a function) in
// one buffer, written as the encodings say.
class Tables {
public:
    // One at a time: they share the block.
    explicit Tables(const Encodings& e) : m_bytes(kBlock + 512)
    {
        std::memset(m_bytes, 0, 2048);
        const std::size_t frames = 512, count = kFunctions.size();
        std::size_t at = 0;
        Byte(at, e.version);
        Byte(at, 0x1b);
        Byte(at, e.countEncoding);
        Byte(at, e.table);
        Encoded(at, 0x1b, Address(frames));
        Encoded(at, e.countEncoding, count);
        const std::size_t table = at;

        // The CIE.
        at = frames;
        const std::size_t cie = at;
        Fixed<std::uint32_t>(at, 0);  // length, below
        Fixed<std::uint32_t>(at, 0);  // a CIE
        Byte(at, 1);
        for (const char c : e.augmentation)
            Byte(at, static_cast<std::uint8_t>(c));
        Byte(at, 0);
        Byte(at, 1);     // code alignment
        Byte(at, 0x78);  // data alignment -8
        Byte(at, 16);    // return address register
        if (!e.augmentation.empty() && e.augmentation[0] == 'z') {
            const std::size_t length = at++;
            for (const char c : e.augmentation.substr(1)) {
                if (c == 'R')
                    Byte(at, e.fde);
                if (c == 'L')
                    Byte(at, 0x1b);
                if (c == 'P') {
                    Byte(at, 0x9b);
                    Fixed<std::int32_t>(at, 0);
                }
            }
            m_bytes[length] = static_cast<std::uint8_t>(at - length - 1);
        }
        Close(cie, at);

        std::size_t entry = table;
        for (const Function& f : kFunctions) {
            const std::size_t fde = at;
            Fixed<std::uint32_t>(at, 0);
            Fixed<std::uint32_t>(at, static_cast<std::uint32_t>(at - cie));
            Encoded(at, e.fde, reinterpret_cast<std::uintptr_t>(kCode + f.offset));
            Encoded(at, e.fde & 0x0f, f.size, false);
            if (!e.augmentation.empty() && e.augmentation[0] == 'z')
                Byte(at, 0);
            Close(fde, at);
            Encoded(entry, e.table, reinterpret_cast<std::uintptr_t>(kCode + f.offset));
            Encoded(entry, e.table, Address(fde));
        }
        Fixed<std::uint32_t>(at, 0);
        m_end = at;
    }

    std::uintptr_t Address(std::size_t offset) const { return reinterpret_cast<std::uintptr_t>(m_bytes + offset); }
    std::uintptr_t header() const { return Address(0); }
    std::vector<lab::MemoryRange> all() const { return {{Address(0), Address(m_end)}}; }

    std::uint8_t* m_bytes;

private:
    template <typename T>
    void Fixed(std::size_t& at, T value)
    {
        std::memcpy(&m_bytes[at], &value, sizeof value);
        at += sizeof value;
    }
    void Byte(std::size_t& at, std::uint8_t value) { Fixed(at, value); }

    void Encoded(std::size_t& at, std::uint8_t encoding, std::uintptr_t value, bool relative = true)
    {
        if (relative && (encoding & 0x70) == 0x10)
            value -= Address(at);
        else if (relative && (encoding & 0x70) == 0x30)
            value -= header();
        switch (encoding & 0x0f) {
        case 0x00: Fixed<std::uintptr_t>(at, value); break;
        case 0x03: case 0x0b: Fixed<std::uint32_t>(at, static_cast<std::uint32_t>(value)); break;
        case 0x04: case 0x0c: Fixed<std::uint64_t>(at, value); break;
        default: Fixed<std::uint32_t>(at, 0); break;  // one not read: its value does not matter
        }
    }

    void Close(std::size_t entry, std::size_t end)
    {
        const auto length = static_cast<std::uint32_t>(end - entry - 4);
        std::memcpy(&m_bytes[entry], &length, sizeof length);
    }

    std::size_t m_end = 0;
};

std::uintptr_t CodeAt(std::size_t offset) { return reinterpret_cast<std::uintptr_t>(kCode + offset); }

std::string EncodingsName(const testing::TestParamInfo<Encodings>& info)
{
    static const char* const names[] = {"AsLinked",        "Wide",           "AbsoluteStarts",
                                        "WithPersonality", "NoAugmentation", "WideCount"};
    return names[info.index];
}

class CallFrameEncodings : public testing::TestWithParam<Encodings> {};

TEST_P(CallFrameEncodings, FindEachFunctionFromItsFirstToItsLastByteAndNothingElse)
{
    const Tables t(GetParam());
    for (const Function& f : kFunctions) {
        for (const std::size_t at : {f.offset, f.offset + f.size / 2, f.offset + f.size - 1}) {
            const std::optional<lab::CodeRange> r = lab::CallFrameRangeAt(t.header(), CodeAt(at), t.all());
            ASSERT_TRUE(r) << "at " << at;
            EXPECT_EQ(r->start, CodeAt(f.offset)) << "at " << at;
            EXPECT_EQ(r->size, f.size) << "at " << at;
        }
    }
    // Before the first, in the gap, after the last.
    for (const std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{156}, std::size_t{191}, std::size_t{199}})
        EXPECT_FALSE(lab::CallFrameRangeAt(t.header(), CodeAt(at), t.all())) << "at " << at;
}

INSTANTIATE_TEST_SUITE_P(
    Lab, CallFrameEncodings,
    testing::Values(Encodings{}, Encodings{0x3c, 0x1c, "zR"}, Encodings{0x34, 0x00, "zR"}, Encodings{0x3b, 0x1b, "zPLR"},
                    Encodings{0x3b, 0x00, ""}, Encodings{0x3b, 0x1b, "zR", 1, 0x04}),
    EncodingsName);

TEST(CallFrameRangeAt, RefusesWhatItDoesNotRead)
{
    const struct {
        const char* what;
        Encodings encodings;
    } cases[] = {
        {"another version of the header", {0x3b, 0x1b, "zR", 2}},
        {"a table of pc-relative entries", {0x1b, 0x1b, "zR"}},
        {"a table of entries of no fixed size", {0x31, 0x1b, "zR"}},
        {"no table", {0xff, 0x1b, "zR"}},
        {"a table of indirect entries", {0xbb, 0x1b, "zR"}},
        {"no count", {0x3b, 0x1b, "zR", 1, 0xff}},
        {"indirect FDE addresses", {0x3b, 0x9b, "zR"}},
        {"text-relative FDE addresses", {0x3b, 0x2b, "zR"}},
        {"augmentation data of no known length", {0x3b, 0x1b, "eh"}},
        {"an augmentation not known before R", {0x3b, 0x1b, "zXR"}},
    };
    for (const auto& c : cases) {
        const Tables t(c.encodings);
        EXPECT_FALSE(lab::CallFrameRangeAt(t.header(), CodeAt(20), t.all())) << c.what;
    }
}

TEST(CallFrameRangeAt, ReadsNothingOutsideTheObject)
{
    const Tables t(Encodings{});
    ASSERT_TRUE(lab::CallFrameRangeAt(t.header(), CodeAt(20), t.all()));
    const struct {
        const char* what;
        std::size_t to;
    } cases[] = {
        {"part of the header", 6},
        {"the header and table without the frames", 512},
        {"the CIE cut short", 520},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(lab::CallFrameRangeAt(t.header(), CodeAt(20), {{t.Address(0), t.Address(c.to)}})) << c.what;
}

}  // namespace
