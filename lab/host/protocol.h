#pragma once
// What the lab and a learner's routine in its own process say to each other,
// over a Unix socket: a message is its kind and its payload's length (two
// 32-bit words), then the payload; a region of planes travels as a
// descriptor beside its message. Private to lab/host.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lab::host {

enum class Kind : std::uint32_t {
    // The lab asks:
    load = 1,    // request as --kernel takes it -> loaded or refused
    share,       // region id, bytes, and its descriptor -> done or refused
    call,        // region id, offsets of dst, a, b, n -> done
    sample,      // region id, offsets, n, runs, counted -> sampled
    forget,      // region id -> done: the region is unmapped, its memory given back
    // The routine's process answers:
    loaded = 101,  // routine name, address, its bytes
    refused,       // why
    done,
    sampled,       // seconds a run, then the six counts (absent or present)
};

constexpr std::uint32_t kMostPayload = 1u << 24;  // more is no message of ours

struct Message {
    Kind kind{};
    std::string payload;
};

// Payloads: 64-bit words, doubles and strings in the order they were put.
class Writer {
public:
    Writer& U64(std::uint64_t v);
    Writer& F64(double v);
    Writer& Optional(const std::optional<double>& v);
    Writer& Text(const std::string& s);
    const std::string& str() const { return m_out; }

private:
    std::string m_out;
};

class Reader {
public:
    explicit Reader(const std::string& payload) : m_in(payload) {}
    std::uint64_t U64();
    double F64();
    std::optional<double> Optional();
    std::string Text();
    bool ok() const { return m_ok; }  // false once something was read past the end

private:
    bool Take(void* into, std::size_t n);
    const std::string& m_in;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// The whole message, with `fd` passed beside it when not negative. False
// when the socket is closed or broken.
bool Send(int socket, Kind kind, const std::string& payload, int fd = -1);

// One whole message, waiting for it; a descriptor that came with it in *fd
// (else -1). False when the socket closed or sent what is no message.
bool Receive(int socket, Message& message, int* fd);

// Messages as they arrive in pieces, for the side that waits with a limit.
class Incoming {
public:
    void Append(const char* bytes, std::size_t n) { m_buffer.append(bytes, n); }
    // The next whole message, if it has come.
    std::optional<Message> Next();
    bool Broken() const { return m_broken; }  // a header no message of ours has

private:
    std::string m_buffer;
    bool m_broken = false;
};

}  // namespace lab::host
