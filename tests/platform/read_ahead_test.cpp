/*
 * Checks the hand-off rules of ReadAhead: after expect(), one arrive() and one take() meet in
 * either order and the body goes only to the first taker. Before expect() or after forget()
 * nothing can be taken, though a take already waiting before forget() is still answered.
 */
#include <platform/read_ahead.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veskaro::platform {
namespace {

using Body = ReadAhead::Body;

// Where a taken answer ends up.
struct Taker {
    // Stays empty until the callback runs, so a waiting take can be told from an answered one.
    std::optional<Body> got;
    ReadAhead::Deliver deliver()
    {
        // Captures this, so the Taker must outlive any ReadAhead that may still deliver to it.
        return [this](Body body) { got = std::move(body); };
    }
};

TEST(ReadAhead, HandsTheAnswerToTheFirstAskWhetherItCameBeforeOrAfter)
{
    ReadAhead came_first;
    came_first.expect();
    came_first.arrive(Body("cards"));
    Taker early;
    EXPECT_TRUE(came_first.take(early.deliver()));
    EXPECT_EQ(early.got, Body("cards"));

    ReadAhead asked_first;
    asked_first.expect();
    Taker waiting;
    // take answers true once it accepted the callback, though the body has not come yet.
    EXPECT_TRUE(asked_first.take(waiting.deliver()));
    EXPECT_FALSE(waiting.got);
    asked_first.arrive(Body(std::unexpected(std::string("The library could not be read."))));
    EXPECT_EQ(waiting.got, Body(std::unexpected(std::string("The library could not be read."))));
}

TEST(ReadAhead, IsTakenOnlyOnce)
{
    ReadAhead ahead;
    ahead.expect();
    ahead.arrive(Body("cards"));
    Taker first;
    Taker second;
    EXPECT_TRUE(ahead.take(first.deliver()));
    EXPECT_FALSE(ahead.take(second.deliver()));
    EXPECT_FALSE(second.got);
}

TEST(ReadAhead, HasNothingToTakeUntilExpectedOrOnceForgotten)
{
    ReadAhead never_expected;
    Taker taker;
    EXPECT_FALSE(never_expected.take(taker.deliver()));

    for (bool arrived_before_forgetting : { true, false }) {
        ReadAhead forgotten;
        forgotten.expect();
        if (arrived_before_forgetting)
            forgotten.arrive(Body("old cards"));
        // Either order of arrive() and forget() leaves nothing to take, and the shared taker never
        // gets a body.
        forgotten.forget();
        if (!arrived_before_forgetting)
            forgotten.arrive(Body("old cards"));
        EXPECT_FALSE(forgotten.take(taker.deliver())) << arrived_before_forgetting;
    }
    EXPECT_FALSE(taker.got);
}

TEST(ReadAhead, StillAnswersAnAskThatWaitedBeforeItWasForgotten)
{
    ReadAhead ahead;
    ahead.expect();
    Taker waiting;
    ASSERT_TRUE(ahead.take(waiting.deliver()));
    ahead.forget();
    ahead.arrive(Body("cards"));
    EXPECT_EQ(waiting.got, Body("cards"));
}

}
}
