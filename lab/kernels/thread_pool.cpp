#include "lab/kernels/thread_pool.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace lab {

// Workers sleep on `wake` until the generation changes, run their share and
// count themselves out; Run waits on `done` for the count to reach zero.
struct ThreadPool::State {
    int size = 1;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void(int, int)>* task = nullptr;
    unsigned long long generation = 0;
    int remaining = 0;
    bool stop = false;
    std::vector<std::thread> workers;

    void Work(int index)
    {
        unsigned long long seen = 0;
        for (;;) {
            const std::function<void(int, int)>* t;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stop || generation != seen; });
                if (stop)
                    return;
                seen = generation;
                t = task;
            }
            (*t)(index, size);
            std::lock_guard lock(mutex);
            if (--remaining == 0)
                done.notify_one();
        }
    }
};

ThreadPool::ThreadPool(int threads) : m_state(std::make_unique<State>())
{
    m_state->size = std::max(1, threads);
    try {
        m_state->workers.reserve(static_cast<std::size_t>(m_state->size - 1));
        for (int i = 1; i < m_state->size; ++i)
            m_state->workers.emplace_back([s = m_state.get(), i] { s->Work(i); });
    } catch (const std::system_error& e) {
        // A limit on processes or memory met part way: the threads already
        // started are stopped, for a joinable thread destroyed ends the process.
        const std::size_t started = m_state->workers.size();
        Stop();
        std::string what = "cannot start " + std::to_string(m_state->size) + " threads";
        if (started > 0)
            what += " (" + std::to_string(started + 1) + " could be)";
        throw std::system_error(e.code(), what);
    }
}

ThreadPool::~ThreadPool()
{
    Stop();
}

void ThreadPool::Stop()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    for (std::thread& t : m_state->workers)
        t.join();
    m_state->workers.clear();
}

int ThreadPool::Size() const
{
    return m_state->size;
}

void ThreadPool::Run(const std::function<void(int index, int count)>& task)
{
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.task = &task;
        s.remaining = s.size - 1;
        ++s.generation;
    }
    s.wake.notify_all();
    task(0, s.size);
    std::unique_lock lock(s.mutex);
    s.done.wait(lock, [&] { return s.remaining == 0; });
}

int DefaultThreadCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// Share `index` of `count` over n bytes: whole 64-byte lines each, the last
// one short; a share may be empty when n is small.
void Share(std::size_t n, int index, int count, std::size_t& begin, std::size_t& length)
{
    const std::size_t lines = (n + 63) / 64;
    const std::size_t per = (lines + static_cast<std::size_t>(count) - 1) / static_cast<std::size_t>(count);
    begin = std::min(n, static_cast<std::size_t>(index) * per * 64);
    length = std::min(n - begin, per * 64);
}

}  // namespace

void RunSplit(ThreadPool& pool, KernelFn fn, std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b,
              std::size_t n)
{
    pool.Run([&](int index, int count) {
        std::size_t begin, length;
        Share(n, index, count, begin, length);
        if (length != 0)
            fn(dst + begin, a + begin, b + begin, length);
    });
}

void CopySplit(ThreadPool& pool, std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    pool.Run([&](int index, int count) {
        std::size_t begin, length;
        Share(n, index, count, begin, length);
        if (length != 0)
            CopyBytes(dst + begin, src + begin, length);
    });
}

}  // namespace lab
