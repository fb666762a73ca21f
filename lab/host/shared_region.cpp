#include "lab/host/shared_region.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace lab {

namespace {

std::atomic<std::uint64_t> g_nextId{1};

}  // namespace

SharedRegion::SharedRegion(std::size_t bytes) : m_size(bytes), m_id(g_nextId++)
{
    m_fd = ::memfd_create("quorvex-planes", MFD_CLOEXEC);
    if (m_fd < 0)
        throw std::bad_alloc();
    // Never in the place of a closed standard output or error, which would
    // then write into the planes.
    if (m_fd <= 2) {
        const int moved = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 3);
        ::close(m_fd);
        m_fd = moved;
        if (m_fd < 0)
            throw std::bad_alloc();
    }
    const std::size_t mapped = bytes ? bytes : 1;
    if (::ftruncate(m_fd, static_cast<off_t>(mapped)) != 0) {
        ::close(m_fd);
        throw std::bad_alloc();
    }
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) {
        ::close(m_fd);
        throw std::bad_alloc();
    }
    m_data = static_cast<std::uint8_t*>(p);
}

SharedRegion::~SharedRegion()
{
    ::munmap(m_data, m_size ? m_size : 1);
    ::close(m_fd);
}

MappedRegion::MappedRegion(int fd, std::size_t bytes, std::string& why) : m_size(bytes)
{
    // Populated now, so that the first call of the routine does not pay for
    // mapping the lab's pages.
    void* p = ::mmap(nullptr, bytes ? bytes : 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) {
        why = std::string("cannot map the planes: ") + std::strerror(errno);
        m_size = 0;
        return;
    }
    m_data = static_cast<std::uint8_t*>(p);
}

MappedRegion::~MappedRegion()
{
    if (m_data)
        ::munmap(m_data, m_size ? m_size : 1);
}

}  // namespace lab
