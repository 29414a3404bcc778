#include "bridge/task_pool.hpp"

#include <system_error>

namespace dw {
namespace {

void run_guarded(Job& job) {
    try {
        job();
    } catch (...) {
        // A job reports its own outcome; nothing may unwind through a pool thread.
    }
}

// Runs the queue's jobs on the calling thread until it is closed and drained.
void drain(JobQueue& queue) {
    while (Job job = queue.take()) run_guarded(job);
}

}  // namespace

bool JobQueue::push(Job job) {
    if (!job) return true;  // an empty job is how take() says the queue has ended
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void JobQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
}

Job JobQueue::take() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
    if (jobs_.empty()) return {};
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

JobQueueThread::JobQueueThread() : thread_([this] { drain(queue_); }) {}

JobQueueThread::~JobQueueThread() { stop(); }

void JobQueueThread::post(Job job) { (void)queue_.push(std::move(job)); }

void JobQueueThread::stop() {
    queue_.close();
    if (thread_.joinable() && !on_this_thread()) thread_.join();
}

TaskPool::TaskPool(std::size_t threads) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { drain(queue_); });
}

TaskPool::~TaskPool() { stop(); }

bool TaskPool::post(Job job) { return queue_.push(std::move(job)); }

void TaskPool::stop() {
    queue_.close();
    for (auto& t : threads_)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
}

BlockingRunner::~BlockingRunner() { join_all(); }

Expected<void, std::string> BlockingRunner::spawn(Job job) {
    std::lock_guard lock(mutex_);
    // Inline work here would hold up shutdown for a whole scan: refuse, the caller answers.
    if (closed_) return fail(std::string(kClosingText));
    reap_finished_locked();
    auto done = std::make_shared<bool>(false);
    Job body = [this, job = std::move(job), done]() mutable {
        run_guarded(job);
        std::lock_guard l(mutex_);
        *done = true;
    };
    try {
        std::thread t = start_ ? start_(std::move(body)) : std::thread(std::move(body));
        workers_.push_back({std::move(t), done});
    } catch (const std::system_error& e) {
        return fail("The work could not be started: " + std::string(e.what()));
    }
    return {};
}

void BlockingRunner::join_all() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        workers.swap(workers_);
    }
    for (auto& w : workers)
        if (w.thread.joinable()) w.thread.join();
}

void BlockingRunner::reap_finished_locked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (*it->done) {
            it->thread.join();  // the thread has passed its last use of the lock
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace dw
