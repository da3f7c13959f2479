// A drop refused over trust waits for its account's one question; the answer sends every drop that
// waited to that account while it is still in effect, or gives them up and says why.
#include "app/trust/DropsAwaitingTrust.h"

#include "app/upload/DoorTexts.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Drop = DropsAwaitingTrust::Drop;

// Sets how the fake `activate` ends: Reads returns true, Unusable returns false, and Throws raises
// an Error instead of returning.
enum class Activation { Reads, Unusable, Throws };

// What the door did when told to.
struct DoorLog {
    std::string inEffect = "main";
    Activation activation = Activation::Reads;
    bool closed = false;
    std::vector<std::string> activated;
    std::vector<Drop> enqueued;
    std::vector<Drop> released;
    std::vector<std::string> failures;
    std::vector<std::string> errors;
    std::vector<std::function<void()>> posted;

    // Each callback captures `this`, so the log must outlive the DropsAwaitingTrust built from it
    // and must stay at its address; the tests therefore declare the log first. The callbacks read
    // the fields when called, so a test can change `inEffect`, `activation` or `closed` after
    // construction and the next call sees it.
    DropsAwaitingTrust::Door Door()
    {
        DropsAwaitingTrust::Door door;
        door.accountInEffect = [this] { return inEffect; };
        door.activate = [this](const std::string& account) {
            // Recorded before the outcome is chosen, so an attempt that throws still counts as an
            // attempt.
            activated.push_back(account);
            if (activation == Activation::Throws)
                throw Error("「" + account + "」を読めません。");
            return activation == Activation::Reads;
        };
        door.enqueue = [this](const Drop& drop) { enqueued.push_back(drop); };
        door.release = [this](const Drop& drop) { released.push_back(drop); };
        door.showFailure = [this](const std::string& text) { failures.push_back(text); };
        // Only queues the work. Nothing posted runs until RunPosted, which lets a test look at the
        // state between a refusal and its question.
        door.post = [this](std::function<void()> ask) { posted.push_back(std::move(ask)); };
        // Turns an exception from the action into an entry in `errors`, so a throwing `activate`
        // called under the guard does not end the test.
        door.guard = [this](const std::function<void()>& action) {
            try {
                action();
            } catch (const std::exception& e) {
                errors.emplace_back(e.what());
            }
        };
        door.closed = [this] { return closed; };
        return door;
    }

    // Runs what was posted so far, as the door's message loop would once the handler is done.
    void RunPosted()
    {
        // The queue is emptied before anything runs: work that posts more work then adds to
        // `posted`, not to the vector being walked, and waits for the next RunPosted.
        std::vector<std::function<void()>> now;
        now.swap(posted);
        for (const std::function<void()>& work : now)
            work();
    }
};

const Drop kFirst = {"/tmp/a.txt"};
// Holds two paths so that drops and files count differently: kFirst and kSecond together are 2
// drops but 3 files.
const Drop kSecond = {"/tmp/b.txt", "/tmp/c.txt"};

// What holds when the question is answered.
enum class Then { InEffect, Switched, Unusable, Unreadable, Ending };

// One answer to one question: what the user chose, what holds at that moment, which drops wait and
// what must become of them.
struct AnswerCase {
    const char* name;
    bool trusted;
    Then then;
    std::vector<Drop> waiting; // the refused drop first, then those that arrived meanwhile
    bool sent;
    NotSentReason reason; // when not sent and something waited
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class DropsAwaitingTrustAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DropsAwaitingTrustAnswerTest, WaitingDropsGoOrAreGivenUpAndSaid)
{
    const AnswerCase& c = GetParam();
    DoorLog log;
    DropsAwaitingTrust drops(log.Door());
    int asked = 0;
    // With nothing waiting no question is opened, so Answered below is called for an account that
    // has none.
    if (!c.waiting.empty()) {
        // The stored trust says no, so a question has to be posted. Its callback only counts,
        // which keeps the question open until Answered is called.
        drops.Refused(
            "main", c.waiting.front(), [] { return false; }, [&] { ++asked; });
        // Hold must return true here although the question is only posted and not yet asked; being
        // open is what counts.
        for (std::size_t i = 1; i < c.waiting.size(); ++i)
            ASSERT_TRUE(drops.Hold("main", c.waiting[i]));
    }
    log.RunPosted();
    EXPECT_EQ(asked, c.waiting.empty() ? 0 : 1);

    // Set after the drops were refused and the question asked, because the outcome depends on what
    // holds at the answer, not at the refusal.
    log.inEffect = c.then == Then::Switched ? "other" : "main";
    // Switched and Ending keep an activation that works, so their drops can only be stopped by the
    // changed name or by the closing door.
    log.activation = c.then == Then::Unusable     ? Activation::Unusable
                     : c.then == Then::Unreadable ? Activation::Throws
                                                  : Activation::Reads;
    log.closed = c.then == Then::Ending;
    drops.Answered("main", c.trusted);

    // Three outcomes: sent drops are enqueued in the order they came; an empty wait or an ending
    // door leaves no trace at all, not even a release; otherwise every drop is released and one
    // message covers them all.
    if (c.sent) {
        EXPECT_EQ(log.enqueued, c.waiting);
        EXPECT_TRUE(log.released.empty());
        EXPECT_TRUE(log.failures.empty());
    } else if (c.waiting.empty() || c.then == Then::Ending) {
        EXPECT_TRUE(log.enqueued.empty());
        EXPECT_TRUE(log.released.empty());
        EXPECT_TRUE(log.failures.empty());
    } else {
        EXPECT_TRUE(log.enqueued.empty());
        EXPECT_EQ(log.released, c.waiting);
        // The message counts files, not drops: kFirst and kSecond give 1 + 2 = 3.
        std::size_t files = 0;
        for (const Drop& drop : c.waiting)
            files += drop.size();
        EXPECT_EQ(log.failures, std::vector<std::string>{NotSentText(c.reason, files, "main")});
    }
    // An error is expected only if the account was really tried and threw, so a cancelled answer
    // that never calls `activate` expects none.
    EXPECT_EQ(log.errors.size(), c.then == Then::Unreadable && !log.activated.empty() ? 1u : 0u);
    // Answered: the account's next drop goes straight on.
    EXPECT_FALSE(drops.Hold("main", kFirst));
}

// A cancelled answer reports Cancelled even if the server was switched or the account cannot be
// read. The `{}` reasons are never compared: those rows send, have nothing waiting or are ending.
const AnswerCase kAnswerCases[] = {
    {"TrustedStillInEffect", true, Then::InEffect, {kFirst, kSecond}, true, {}},
    {"TrustedOneDrop", true, Then::InEffect, {kFirst}, true, {}},
    {"TrustedServerSwitched", true, Then::Switched, {kFirst, kSecond}, false, NotSentReason::ServerSwitched},
    {"TrustedAccountGone", true, Then::Unusable, {kFirst, kSecond}, false, NotSentReason::AccountUnreadable},
    {"TrustedAccountUnreadable", true, Then::Unreadable, {kFirst}, false, NotSentReason::AccountUnreadable},
    {"CancelledStillInEffect", false, Then::InEffect, {kFirst, kSecond}, false, NotSentReason::Cancelled},
    {"CancelledServerSwitched", false, Then::Switched, {kFirst}, false, NotSentReason::Cancelled},
    {"CancelledAccountUnreadable", false, Then::Unreadable, {kFirst}, false, NotSentReason::Cancelled},
    {"TrustedNothingWaiting", true, Then::InEffect, {}, false, {}},
    {"CancelledNothingWaiting", false, Then::InEffect, {}, false, {}},
    {"TrustedWhileEnding", true, Then::Ending, {kFirst, kSecond}, false, {}},
    {"CancelledWhileEnding", false, Then::Ending, {kFirst}, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Answers, DropsAwaitingTrustAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DropsAwaitingTrustTest, RefusalWhileAskingJoinsTheOpenQuestion)
{
    DoorLog log;
    DropsAwaitingTrust drops(log.Door());
    int asked = 0;
    int checked = 0;
    // Returns false so that the first refusal opens a question, and counts its calls to show that
    // the second refusal does not consult it.
    const auto acceptedNow = [&] {
        ++checked;
        return false;
    };
    // Answers from inside the question itself, so the one RunPosted below carries both the asking
    // and the answer.
    drops.Refused("main", kFirst, acceptedNow, [&] {
        ++asked;
        drops.Answered("main", true);
    });
    EXPECT_EQ(asked, 0) << "asked only once the current handler is done";
    ASSERT_EQ(log.posted.size(), 1u);
    // The second refusal comes back before the question is asked: it waits for the same answer.
    drops.Refused("main", kSecond, acceptedNow, [&] { ++asked; });
    EXPECT_EQ(log.posted.size(), 1u);
    EXPECT_EQ(checked, 1) << "an open question decides; the stored trust is not asked again";
    log.RunPosted();
    // Only the first refusal's callback ran; the second would have raised the count too.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(log.enqueued, (std::vector<Drop>{kFirst, kSecond}));
    EXPECT_TRUE(log.failures.empty());
}

TEST(DropsAwaitingTrustTest, AcceptedByNowGoesAgainWithoutAsking)
{
    DoorLog log;
    DropsAwaitingTrust drops(log.Door());
    int asked = 0;
    // Trust is already stored, so the drop skips the question, but it still goes through
    // `activate` before it is enqueued.
    drops.Refused(
        "main", kSecond, [] { return true; }, [&] { ++asked; });
    EXPECT_TRUE(log.posted.empty());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(log.activated, std::vector<std::string>{"main"}) << "read anew, with what was trusted";
    EXPECT_EQ(log.enqueued, std::vector<Drop>{kSecond});
    EXPECT_FALSE(drops.Hold("main", kFirst)) << "no question was opened";
}

TEST(DropsAwaitingTrustTest, AcceptedByNowForAnAccountNoLongerInEffectIsNotSent)
{
    DoorLog log;
    DropsAwaitingTrust drops(log.Door());
    // Changed before the refusal: stored trust for "main" is not enough when another account is in
    // effect, and the drop is released with the same text as after a late answer.
    log.inEffect = "other";
    drops.Refused(
        "main", kFirst, [] { return true; }, [] {});
    EXPECT_TRUE(log.posted.empty());
    EXPECT_TRUE(log.enqueued.empty());
    EXPECT_EQ(log.released, std::vector<Drop>{kFirst});
    EXPECT_EQ(log.failures, std::vector<std::string>{NotSentText(NotSentReason::ServerSwitched, 1, "main")});
}

// Hold tells accounts apart: "main" has an open question and keeps the drop, "other" has none and
// lets it go on.
TEST(DropsAwaitingTrustTest, QuestionsOfOtherAccountsAreTheirOwn)
{
    DoorLog log;
    DropsAwaitingTrust drops(log.Door());
    drops.Refused(
        "main", kFirst, [] { return false; }, [] {});
    EXPECT_FALSE(drops.Hold("other", kSecond));
    EXPECT_TRUE(drops.Hold("main", kSecond));
}

} // namespace
} // namespace velmora
