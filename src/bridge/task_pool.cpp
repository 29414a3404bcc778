#include "bridge/task_pool.hpp"

namespace dw {
namespace {

void run_guarded(Job& job) {
    try {
        job();
    } catch (...) {
        // A job reports its own outcome; nothing may unwind through a pool thread.
    }
}

}  // namespace

JobQueueThread::JobQueueThread() : thread_([this] { run(); }) {}

JobQueueThread::~JobQueueThread() { stop(); }

void JobQueueThread::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void JobQueueThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable() && !on_this_thread()) thread_.join();
}

void JobQueueThread::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        run_guarded(job);
    }
}

TaskPool::TaskPool(std::size_t threads) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

TaskPool::~TaskPool() { stop(); }

void TaskPool::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void TaskPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
}

void TaskPool::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        run_guarded(job);
    }
}

BlockingRunner::~BlockingRunner() { join_all(); }

void BlockingRunner::spawn(Job job) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        lock.unlock();
        run_guarded(job);
        return;
    }
    reap_finished_locked();
    auto done = std::make_shared<bool>(false);
    std::thread t([this, job = std::move(job), done]() mutable {
        run_guarded(job);
        std::lock_guard l(mutex_);
        *done = true;
    });
    workers_.push_back({std::move(t), done});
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
