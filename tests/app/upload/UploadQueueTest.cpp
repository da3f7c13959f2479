/*
 * Runs upload queues with small scripted runners in place of real uploads, to check order,
 * stopping and failures. The queue calls its runner away from the test's thread, so the two sides
 * meet through a mutex and a condition variable, or through atomics. Recorder holds drops back
 * until a test releases or aborts them, which makes it certain what is running and what is
 * waiting; Results only gathers what the queue reports. Both are captured by pointer in the
 * queue's callbacks, so they must be declared before the queue and outlive it.
 */
#include "app/upload/UploadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Paths = std::vector<std::string>;

// A runner whose drops block until released (or aborted), recording what ran and how many ran
// at once.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Paths> ran;
    std::vector<UploadResult> finished;
    int running = 0;
    int maxRunning = 0;
    // How many drops may end, counted in the order they started: 2 lets the first and the second
    // go, while the third still blocks.
    int released = 0;
    int aborts = 0;
    bool blockUntilReleased = true;

    UploadResult Run(const Paths& paths)
    {
        std::unique_lock lock(mutex);
        ran.push_back(paths);
        // Counted under the lock, so two drops running at once would leave at least 2 here for
        // good.
        maxRunning = std::max(maxRunning, ++running);
        changed.notify_all();
        // Only aborts that come after this point end the drop. Without the snapshot, an abort
        // meant for an earlier drop would also end every later one.
        const int abortsAtStart = aborts;
        // Counts from 1, as this drop has already been added: the first drop waits for released to
        // reach 1.
        const std::size_t index = ran.size();
        changed.wait(
            lock, [&] { return !blockUntilReleased || released >= static_cast<int>(index) || aborts > abortsAtStart; });
        --running;
        UploadResult result;
        // Judged by the aborts alone, so a drop that was both released and aborted counts as
        // aborted.
        result.ok = aborts == abortsAtStart;
        if (!result.ok)
            result.message = "aborted";
        result.storedFiles = paths;
        return result;
    }
    void Abort()
    {
        std::lock_guard lock(mutex);
        ++aborts;
        changed.notify_all();
    }
    // n is a total, not an increase, and may run ahead: Release(3) also frees drops that have not
    // started yet.
    void Release(int n)
    {
        std::lock_guard lock(mutex);
        released = n;
        changed.notify_all();
    }
    // The predicate runs with the mutex held, so it may read the fields but must not lock again.
    // After 10 s without success the result is false, and the test fails instead of hanging.
    template <typename Pred> bool WaitFor(Pred pred)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return pred(); });
    }

    UploadQueue MakeQueue()
    {
        UploadQueue::Events events;
        // Takes the mutex itself, which works because Run has let go of it by the time its result
        // is reported.
        events.finished = [this](const UploadResult& r) {
            std::lock_guard lock(mutex);
            finished.push_back(r);
            changed.notify_all();
        };
        return UploadQueue([this](const Paths& p, auto&, auto&) { return Run(p); }, [this] { Abort(); },
                           std::move(events));
    }
};

// The results a queue hands back, as they arrive.
struct Results {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<UploadResult> all;

    UploadQueue::Events Events()
    {
        UploadQueue::Events events;
        events.finished = [this](const UploadResult& r) {
            std::lock_guard lock(mutex);
            all.push_back(r);
            arrived.notify_all();
        };
        return events;
    }
    // The results once there are n of them (what there is after 10 s otherwise).
    std::vector<UploadResult> WaitFor(std::size_t n)
    {
        std::unique_lock lock(mutex);
        // On a timeout the list is shorter than n, so callers check its size before they index it.
        arrived.wait_for(lock, 10s, [&] { return all.size() >= n; });
        return all;
    }
};

TEST(UploadQueue, DropsRunOneAfterAnotherInArrivalOrder)
{
    Recorder rec;
    UploadQueue queue = rec.MakeQueue();
    queue.Enqueue({"/a"});
    // Makes sure the first drop is blocked in the runner, so that the next two really have to
    // wait.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.running == 1; }));
    queue.Enqueue({"/b1", "/b2"});
    queue.Enqueue({"/c"});
    EXPECT_TRUE(queue.Busy());
    rec.Release(3);
    ASSERT_TRUE(rec.WaitFor([&] { return rec.finished.size() == 3; }));
    EXPECT_EQ(rec.ran, (std::vector<Paths>{{"/a"}, {"/b1", "/b2"}, {"/c"}}));
    EXPECT_EQ(rec.maxRunning, 1);
    for (const UploadResult& r : rec.finished)
        EXPECT_TRUE(r.ok);
    queue.Stop();
    EXPECT_FALSE(queue.Busy());
}

TEST(UploadQueue, StopEndsTheRunningDropAndForgetsTheWaitingOnes)
{
    Recorder rec;
    UploadQueue queue = rec.MakeQueue();
    queue.Enqueue({"/running"});
    // Stop must meet a drop that is running. Without this wait it might find both drops still
    // waiting.
    ASSERT_TRUE(rec.WaitFor([&] { return rec.running == 1; }));
    queue.Enqueue({"/waiting"});
    queue.Stop();
    EXPECT_EQ(rec.ran, (std::vector<Paths>{{"/running"}}));
    // Only the running drop reports a result; the forgotten one ends without any.
    ASSERT_EQ(rec.finished.size(), 1u);
    EXPECT_FALSE(rec.finished[0].ok);
    EXPECT_FALSE(queue.Busy());

    // The queue works again afterwards.
    rec.blockUntilReleased = false;
    queue.Enqueue({"/later"});
    ASSERT_TRUE(rec.WaitFor([&] { return rec.finished.size() == 2; }));
    EXPECT_TRUE(rec.finished[1].ok);
}

TEST(UploadQueue, StopKeepsAbortingARunnerThatMissedTheFirstAbort)
{
    // A runner still setting up its connection when the first abort arrives only notices
    // aborts that come later; Stop must not hang on it.
    std::atomic<int> aborts{0};
    std::atomic<bool> entered{false};
    UploadQueue queue(
        [&](const Paths&, auto&, auto&) {
            entered = true;
            // Leaves time for the first abort to arrive before the count is read below.
            std::this_thread::sleep_for(150ms);
            // If the first abort has come by now, seen is 1 and the loop ends only when the count
            // reaches 2, so a Stop that aborts once would wait forever.
            const int seen = aborts.load();
            while (aborts.load() == seen)
                std::this_thread::sleep_for(1ms);
            return UploadResult{};
        },
        [&] { ++aborts; }, {});
    queue.Enqueue({"/x"});
    // Stop may only be called once the runner is inside its drop.
    while (!entered)
        std::this_thread::sleep_for(1ms);
    const auto start = std::chrono::steady_clock::now();
    queue.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_GE(aborts.load(), 2);
}

TEST(UploadQueue, ARunnerThatThrowsEndsOnlyItsOwnDrop)
{
    Results results;
    UploadQueue queue(
        [](const Paths& p, auto&, auto&) -> UploadResult {
            if (p.front() == "/bad")
                throw std::runtime_error("broken drop");
            UploadResult r;
            r.ok = true;
            return r;
        },
        {}, results.Events());
    queue.Enqueue({"/bad"});
    queue.Enqueue({"/good"});
    const std::vector<UploadResult> ended = results.WaitFor(2);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_FALSE(ended[0].ok);
    // The text of the exception becomes the message of the result.
    EXPECT_EQ(ended[0].message, "broken drop");
    EXPECT_TRUE(ended[1].ok);
}

TEST(UploadQueue, EveryResultNamesTheDropItEnded)
{
    // Whoever made files for a drop removes them when its result arrives, also after a failure.
    Results results;
    UploadQueue queue(
        [](const Paths& p, auto&, auto&) -> UploadResult {
            if (p.front() == "/throws")
                throw std::runtime_error("broken drop");
            UploadResult r;
            // The runner never fills in dropped, so the paths checked below must come from the
            // queue.
            r.ok = p.front() == "/ok";
            return r;
        },
        {}, results.Events());
    // One drop for each way to end: success, a returned failure and an exception. Two of them hold
    // two paths, so the whole list must come back, not just its front.
    const std::vector<Paths> drops{{"/ok", "/ok2"}, {"/fails"}, {"/throws", "/x"}};
    for (const Paths& drop : drops)
        queue.Enqueue(drop);
    const std::vector<UploadResult> ended = results.WaitFor(drops.size());
    ASSERT_EQ(ended.size(), drops.size());
    for (std::size_t i = 0; i < drops.size(); ++i)
        EXPECT_EQ(ended[i].dropped, drops[i]) << i;
}

} // namespace
} // namespace velmora
