#pragma once

#include "engine/AudioThreads.h"
#include <gtest/gtest.h>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Two workers of a host's audio pool, each of which has played blocks of this plug-in before,
// taking turns as a pool does: run hands a job to the worker named and returns once it has run.
class WorkerPair
{
public:
    WorkerPair()
    {
        for (int i = 0; i < 2; ++i)
            workers[i] = std::thread ([this, i] { serve (i); });
    }

    ~WorkerPair()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            quitting = true;
        }
        changed.notify_all();
        for (auto& worker : workers)
            worker.join();
    }

    void run (int worker, std::function<void()> job)
    {
        std::unique_lock<std::mutex> guard (mutex);
        pending = std::move (job);
        turn = worker;
        done = false;
        changed.notify_all();
        if (! changed.wait_for (guard, std::chrono::seconds (10), [this] { return done; }))
        {
            ADD_FAILURE() << "a block did not return within ten seconds";
            changed.wait (guard, [this] { return done; });  // the job uses the caller's locals
        }
    }

private:
    void serve (int self)
    {
        AudioThreads::noteHostCall();
        std::unique_lock<std::mutex> guard (mutex);
        for (;;)
        {
            changed.wait (guard, [&] { return quitting || (turn == self && pending != nullptr); });
            if (quitting)
                return;
            auto job = std::exchange (pending, nullptr);
            guard.unlock();
            job();
            guard.lock();
            done = true;
            turn = -1;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> pending;
    int turn = -1;
    bool done = true, quitting = false;
    std::thread workers[2];
};
