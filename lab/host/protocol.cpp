/*
 * Carries messages over a stream socket as an eight-byte header, kind then payload length,
 * followed by the payload. A payload has no field tags, so Reader must take values in the order
 * Writer put them. Send and Receive block until a whole message has passed, while Incoming is fed
 * bytes read elsewhere and cuts messages from them. Numbers travel in the machine's own byte
 * order.
 */
#include "lab/host/protocol.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lab::host {

Writer& Writer::U64(std::uint64_t v)
{
    m_out.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
}

Writer& Writer::F64(double v)
{
    m_out.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
}

Writer& Writer::Optional(const std::optional<double>& v)
{
    // The double is written even when absent, as 0, so an optional takes 16 bytes either way and
    // Reader::Optional consumes both parts.
    U64(v.has_value());
    return F64(v.value_or(0));
}

Writer& Writer::Text(const std::string& s)
{
    U64(s.size());
    m_out += s;
    return *this;
}

bool Reader::Take(void* into, std::size_t n)
{
    // m_at never passes the end, so the subtraction cannot wrap, as m_at + n could for a huge n. A
    // failure sticks: later reads give zeros, so a caller may read every field and ask ok() once.
    if (!m_ok || m_in.size() - m_at < n) {
        m_ok = false;
        std::memset(into, 0, n);
        return false;
    }
    std::memcpy(into, m_in.data() + m_at, n);
    m_at += n;
    return true;
}

std::uint64_t Reader::U64()
{
    std::uint64_t v = 0;
    Take(&v, sizeof v);
    return v;
}

double Reader::F64()
{
    double v = 0;
    Take(&v, sizeof v);
    return v;
}

std::optional<double> Reader::Optional()
{
    const bool present = U64() != 0;
    const double v = F64();
    return present ? std::optional<double>(v) : std::nullopt;
}

std::string Reader::Text()
{
    const std::uint64_t n = U64();
    // Checked first because substr would quietly shorten the string to what is left.
    if (!m_ok || m_in.size() - m_at < n) {
        m_ok = false;
        return {};
    }
    std::string s = m_in.substr(m_at, n);
    m_at += n;
    return s;
}

namespace {

struct Header {
    std::uint32_t kind, bytes;
};

bool WriteAll(int socket, const char* data, std::size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        const ssize_t w = ::send(socket, data, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Exactly n bytes; a descriptor that arrives with any of them goes to *fd.
bool ReadAll(int socket, char* into, std::size_t n, int* fd)
{
    while (n > 0) {
        iovec iov{into, n};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t r = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                int got = -1;
                std::memcpy(&got, CMSG_DATA(c), sizeof got);
                // Keeps the first descriptor; one read after it, or with fd null, is closed here.
                if (fd && *fd < 0)
                    *fd = got;
                else
                    ::close(got);
            }
        into += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

bool Send(int socket, Kind kind, const std::string& payload, int fd)
{
    const Header h{static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(payload.size())};
    if (fd < 0) {
        std::string whole(reinterpret_cast<const char*>(&h), sizeof h);
        whole += payload;
        return WriteAll(socket, whole.data(), whole.size());
    }
    // The descriptor rides on the header's bytes.
    iovec iov{const_cast<Header*>(&h), sizeof h};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    ssize_t w;
    do
        w = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    while (w < 0 && errno == EINTR);
    if (w < 0)
        return false;
    // The descriptor went with the first bytes, so the rest goes by plain send and does not pass
    // it twice: 3 of 8 bytes sent leaves 5.
    const std::size_t sent = static_cast<std::size_t>(w);
    if (sent < sizeof h && !WriteAll(socket, reinterpret_cast<const char*>(&h) + sent, sizeof h - sent))
        return false;
    return WriteAll(socket, payload.data(), payload.size());
}

bool Receive(int socket, Message& message, int* fd)
{
    // ReadAll takes a negative *fd to mean none yet. A false return can still leave a descriptor
    // there, which is then the caller's to close.
    if (fd)
        *fd = -1;
    Header h{};
    if (!ReadAll(socket, reinterpret_cast<char*>(&h), sizeof h, fd) || h.bytes > kMostPayload)
        return false;
    message.kind = static_cast<Kind>(h.kind);
    message.payload.assign(h.bytes, '\0');
    return ReadAll(socket, message.payload.data(), h.bytes, fd);
}

std::optional<Message> Incoming::Next()
{
    Header h{};
    if (m_broken || m_buffer.size() < sizeof h)
        return std::nullopt;
    std::memcpy(&h, m_buffer.data(), sizeof h);
    // With no marker between messages, a bad length leaves no way to find the next header, so the
    // stream stays broken.
    if (h.bytes > kMostPayload) {
        m_broken = true;
        return std::nullopt;
    }
    // Nothing is consumed until the message is whole: a 20-byte payload waits for 28 bytes.
    if (m_buffer.size() < sizeof h + h.bytes)
        return std::nullopt;
    Message m{static_cast<Kind>(h.kind), m_buffer.substr(sizeof h, h.bytes)};
    m_buffer.erase(0, sizeof h + h.bytes);
    return m;
}

}  // namespace lab::host
