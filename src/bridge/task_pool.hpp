// The threads back-end work runs on.
//
//   JobQueue            jobs waiting for a thread, in order
//   JobQueueThread      one thread running a queue: the UI thread of shells without a toolkit loop
//   TaskPool            a fixed set of threads for worker commands and usage-event sends
//   BlockingRunner      one thread per heavy job (scans, cleans) so such jobs never starve the pool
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
#include <vector>

namespace dw {

using Job = std::function<void()>;

// Jobs waiting for a thread, in order. After close() nothing new is taken, and take() hands out
// what is still queued before it reports the end.
class JobQueue {
public:
    void push(Job job);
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

    // Queues a job; jobs never throw out of the pool (a throwing job is swallowed).
    void post(Job job);
    // Runs what is queued, then joins the threads. Idempotent.
    void stop();

private:
    JobQueue queue_;
    std::vector<std::thread> threads_;
};

class BlockingRunner {
public:
    BlockingRunner() = default;
    ~BlockingRunner();
    BlockingRunner(const BlockingRunner&) = delete;
    BlockingRunner& operator=(const BlockingRunner&) = delete;

    // Starts the job on a thread of its own. After join_all() new jobs run inline instead.
    void spawn(Job job);
    // Waits for every job started so far.
    void join_all();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<bool> done;
    };
    void reap_finished_locked();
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
