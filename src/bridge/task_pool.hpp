// The threads back-end work runs on.
//
//   JobQueue            jobs waiting for a thread, in order
//   JobQueueThread      one thread running a queue: the UI thread of shells without a toolkit loop
//   TaskPool            a fixed set of threads for worker commands and usage-event sends
//   BlockingRunner      one thread per heavy job (scans, cleans) so such jobs never starve the pool;
//                       says so when a job cannot start, so its caller can still answer
//   UiDispatcher        what the window's event loop offers: run a job on the UI thread
//   JobQueueDispatcher  the UiDispatcher of a JobQueueThread
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace dw {

using Job = std::function<void()>;

// The answer to work asked for once shutdown has begun: nothing new starts, queued work is refused.
inline constexpr std::string_view kClosingText = "Dustwick is closing.";

// Jobs waiting for a thread, in order. After close() nothing new is taken, and take() hands out
// what is still queued before it reports the end.
class JobQueue {
public:
    // False when the queue is closed: the job is dropped unrun.
    bool push(Job job);
    void close();
    // Waits for a job; an empty job means the queue is closed and drained.
    Job take();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool closed_ = false;
};

// Runs jobs in order on a single thread; used as the UI thread by the loopback shell.
class JobQueueThread {
public:
    JobQueueThread();
    ~JobQueueThread();
    JobQueueThread(const JobQueueThread&) = delete;
    JobQueueThread& operator=(const JobQueueThread&) = delete;

    void post(Job job);
    // Finishes the queued jobs, then ends the thread. Idempotent.
    void stop();
    bool on_this_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    JobQueue queue_;
    std::thread thread_;
};

class TaskPool {
public:
    explicit TaskPool(std::size_t threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues a job; jobs never throw out of the pool (a throwing job is swallowed). False once
    // stopped: the job is dropped unrun.
    bool post(Job job);
    // Runs what is queued, then joins the threads. Idempotent.
    void stop();

private:
    JobQueue queue_;
    std::vector<std::thread> threads_;
};

// How a BlockingRunner gets a thread: std::thread, unless a test needs the system to say no.
using ThreadStarter = std::function<std::thread(Job)>;

class BlockingRunner {
public:
    explicit BlockingRunner(ThreadStarter start = {}) : start_(std::move(start)) {}
    ~BlockingRunner();
    BlockingRunner(const BlockingRunner&) = delete;
    BlockingRunner& operator=(const BlockingRunner&) = delete;

    // Starts the job on a thread of its own. Fails with a text for the user, leaving the job
    // unrun, when no thread can be had or after join_all() (shutdown: nothing new starts).
    [[nodiscard]] Expected<void, std::string> spawn(Job job);
    // Waits for every job started so far.
    void join_all();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<bool> done;
    };
    void reap_finished_locked();
    ThreadStarter start_;
    std::mutex mutex_;
    std::list<Worker> workers_;
    bool closed_ = false;
};

// The window's event loop: jobs posted here run one at a time on the UI thread.
class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    virtual void post(Job job) = 0;
};

class JobQueueDispatcher : public UiDispatcher {
public:
    explicit JobQueueDispatcher(JobQueueThread& thread) : thread_(thread) {}
    void post(Job job) override { thread_.post(std::move(job)); }

private:
    JobQueueThread& thread_;
};

}  // namespace dw
