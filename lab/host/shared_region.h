#pragma once
// Memory that a learner's routine in its own process sees as the lab does:
// a memfd mapped shared, so that the routine adds the very planes the lab
// made and the lab reads back the very bytes it wrote.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lab {

class SharedRegion {
public:
    // `bytes` of zeros, on a page boundary (so on a 64-byte line); throws
    // std::bad_alloc when the system gives no such memory.
    explicit SharedRegion(std::size_t bytes);
    ~SharedRegion();
    SharedRegion(const SharedRegion&) = delete;
    SharedRegion& operator=(const SharedRegion&) = delete;

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    int fd() const { return m_fd; }               // close-on-exec; passed to a routine's process over its socket
    std::uint64_t id() const { return m_id; }     // unique in this process, for the routine's process to name it by

    // Whether [p, p + n) lies within the region.
    bool Holds(const void* p, std::size_t n) const
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        return b >= m_data && n <= m_size && static_cast<std::size_t>(b - m_data) <= m_size - n;
    }
    std::size_t OffsetOf(const void* p) const { return static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - m_data); }

private:
    int m_fd = -1;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::uint64_t m_id = 0;
};

// A region received from the lab, mapped in a routine's process; empty
// (data() null) with `why` when it cannot be mapped.
class MappedRegion {
public:
    MappedRegion(int fd, std::size_t bytes, std::string& why);
    ~MappedRegion();
    MappedRegion(const MappedRegion&) = delete;
    MappedRegion& operator=(const MappedRegion&) = delete;
    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace lab
