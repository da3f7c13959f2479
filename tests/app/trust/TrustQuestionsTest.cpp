// Drops that arrive or come back refused while a trust question is open wait for its one answer,
// per account, in the order they came; no second question is asked for the same account.
#include "app/trust/TrustQuestions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Drop = TrustQuestions::Drop;

// Arrives is played through Hold, Refused through the call of the same name.
enum class Event { Arrives, Refused };

// For a refusal, `expected` false does not mean the drop is lost: it joined a question already
// open and must show up among the released drops.
struct Step {
    Event event;
    const char* account;
    Drop paths;
    bool expected; // Hold: waits; Refused: ask now
};

// A sequence of steps followed by one answer. `released` is compared with its order, and accounts
// in `stillOpen` must keep their questions after that answer.
struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* answered;
    std::vector<Drop> released;
    std::vector<const char*> stillOpen;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TrustQuestionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(TrustQuestionsTest, DropsWaitForTheOneAnswer)
{
    const Case& c = GetParam();
    TrustQuestions questions;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        const bool got = step.event == Event::Arrives ? questions.Hold(step.account, step.paths)
                                                      : questions.Refused(step.account, step.paths);
        EXPECT_EQ(got, step.expected) << "step " << i;
    }
    // Answered hands over the waiting drops and closes the question in one call. The Hold that
    // follows returns false and must not store "/later", which is why a second Answered has to
    // come back empty.
    EXPECT_EQ(questions.Answered(c.answered), c.released);
    EXPECT_FALSE(questions.IsOpen(c.answered));
    EXPECT_FALSE(questions.Hold(c.answered, {"/later"})) << "the answered account takes drops again";
    EXPECT_TRUE(questions.Answered(c.answered).empty());
    for (const char* account : c.stillOpen)
        EXPECT_TRUE(questions.IsOpen(account)) << account;
}

// In LaterDropsWaitInOrder the first refusal returns true and opens the question, "/2" is held,
// the refusal of "/3" returns false and joins, and the answer gives back four drops in order.
// NothingOpenSendsAtOnce also answers an account without a question, which yields an empty list.
const Case kCases[] = {
    {"NothingOpenSendsAtOnce", {{Event::Arrives, "a", {"/1"}, false}}, "a", {}, {}},
    {"OneRefusalAsksOnce", {{Event::Refused, "a", {"/1", "/2"}, true}}, "a", {{"/1", "/2"}}, {}},
    {"LaterDropsWaitInOrder",
     {{Event::Refused, "a", {"/1"}, true},
      {Event::Arrives, "a", {"/2"}, true},
      {Event::Refused, "a", {"/3"}, false}, // was already queued when the question opened
      {Event::Arrives, "a", {"/4", "/5"}, true}},
     "a",
     {{"/1"}, {"/2"}, {"/3"}, {"/4", "/5"}},
     {}},
    {"OtherAccountsAreNotHeld",
     {{Event::Refused, "a", {"/1"}, true},
      {Event::Arrives, "b", {"/2"}, false},
      {Event::Refused, "b", {"/3"}, true},
      {Event::Arrives, "a", {"/4"}, true}},
     "a",
     {{"/1"}, {"/4"}},
     {"b"}},
    {"NamesDifferingInCaseAreOtherAccounts",
     {{Event::Refused, "Shop", {"/1"}, true}, {Event::Arrives, "shop", {"/2"}, false}},
     "Shop",
     {{"/1"}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, TrustQuestionsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts paths across drops, 1 + 2 = 3, and gives 0 for no drops.
TEST(TrustQuestions, FileCountAddsEveryDrop)
{
    EXPECT_EQ(TrustQuestions::FileCount({}), 0u);
    EXPECT_EQ(TrustQuestions::FileCount({{"/1"}, {"/2", "/3"}}), 3u);
}

} // namespace
} // namespace velmora
