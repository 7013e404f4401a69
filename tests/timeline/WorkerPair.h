#pragma once

#include "engine/host/AudioThreads.h"
#include <gtest/gtest.h>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Two workers of a host's audio pool, each of which has played blocks of this plug-in before,
// taking turns as a pool does (run hands a job to the worker named and returns once it has run),
// or working at once (start each, then finish each).
class WorkerPair
{
public:
    WorkerPair()
    {
        for (int i = 0; i < 2; ++i)
            workers[i].thread = std::thread ([this, i] { serve (i); });
    }

    ~WorkerPair()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            quitting = true;
        }
        changed.notify_all();
        for (auto& worker : workers)
            worker.thread.join();
    }

    void run (int worker, std::function<void()> job)
    {
        start (worker, std::move (job));
        finish (worker);
    }

    void start (int worker, std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            workers[worker].pending = std::move (job);
            workers[worker].done = false;
        }
        changed.notify_all();
    }

    // Returns once the worker's job has run.
    void finish (int worker)
    {
        std::unique_lock<std::mutex> guard (mutex);
        const auto isDone = [&] { return workers[worker].done; };
        if (! changed.wait_for (guard, std::chrono::seconds (10), isDone))
        {
            ADD_FAILURE() << "a worker's job did not return within ten seconds";
            changed.wait (guard, isDone);  // the job uses the caller's locals
        }
    }

private:
    struct Worker
    {
        std::thread thread;
        std::function<void()> pending;
        bool done = true;
    };

    void serve (int self)
    {
        AudioThreads::noteHostCall();
        auto& worker = workers[self];
        std::unique_lock<std::mutex> guard (mutex);
        for (;;)
        {
            changed.wait (guard, [&] { return quitting || worker.pending != nullptr; });
            if (quitting)
                return;
            auto job = std::exchange (worker.pending, nullptr);
            guard.unlock();
            job();
            guard.lock();
            worker.done = true;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    Worker workers[2];
    bool quitting = false;
};
