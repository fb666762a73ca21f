#pragma once
// A persistent pool of worker threads, so that timing a threaded kernel does
// not time the starting of threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "lab/kernels/kernel.h"

namespace lab {

class ThreadPool {
public:
    // threads >= 1; the calling thread does the first share itself. Throws
    // std::system_error when the system lets fewer start ("cannot start 1024
    // threads (58 could be): Resource temporarily unavailable"), having
    // stopped those that did.
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int Size() const;
    // Runs task(index, count) once for every index below Size(), in parallel,
    // and returns when all have returned.
    void Run(const std::function<void(int index, int count)>& task);

private:
    void Stop();  // every worker, joined

    struct State;
    std::unique_ptr<State> m_state;
};

// The default thread count: one per core this process may run on.
int DefaultThreadCount();

// fn over n bytes, split into Size() shares that start on 64-byte lines.
void RunSplit(ThreadPool& pool, KernelFn fn, std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b,
              std::size_t n);
// The memory floor for the same threads: CopyBytes split the same way.
void CopySplit(ThreadPool& pool, std::uint8_t* dst, const std::uint8_t* src, std::size_t n);

}  // namespace lab
