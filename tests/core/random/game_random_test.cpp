// Tests of the plain random source: reproducible, uniform draws, shuffling and the generator's lifecycle.
#include "random/game_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>

namespace tolvane {
namespace {

// Tests the generator mostly by comparison: sources built from one seed must give equal draws, so
// a source that still matches an untouched twin after some calls has drawn nothing in them.
// Uniformity is judged by counting many draws from a fixed seed, which makes the outcome
// repeatable. For shuffle, a subclass overrides randint to dictate the draws and note the bounds
// asked for. The save tests take the generator away with Pre_Save and get a new one through
// Post_Load or simply by drawing.
TEST(GameRandom, ASeedReproducesItsSequenceAndOtherSeedsDiffer) {
    Game_Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const double x = a.random();
        EXPECT_EQ(x, b.random());
        differs = differs || x != c.random();
        EXPECT_EQ(a.randint(-5, 1000), b.randint(-5, 1000));
    }
    EXPECT_TRUE(differs);
}

TEST(GameRandom, RandomStaysInTheUnitIntervalAndSpreadsOverIt) {
    Game_Random source(7);
    int bins[10] = {};
    const int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const double x = source.random();
        // These are assertions that stop the test, because x picks the bin: 0.37 goes to bin 3,
        // but 1.0 would give index 10, past the end of the array.
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        ++bins[static_cast<int>(x * 10)];
    }
    // Each bin should hold 10000 draws, give or take 1000. Chance alone strays by about 95, so the
    // limit catches real bias only.
    for (const int n : bins) EXPECT_NEAR(n, draws / 10, draws / 100);
}

TEST(GameRandom, RandintCoversItsBoundsUniformly) {
    struct Case {
        int a, b;
    };
    // Both bounds are inclusive, so the spans are 2, 3, 7 and 7 values, one of them reaching
    // across zero.
    const Case cases[] = {{0, 1}, {0, 2}, {-3, 3}, {10, 16}};
    Game_Random source(99);
    for (const Case& c : cases) {
        std::map<int, int> counts;
        const int per_value = 5000;
        const int span = c.b - c.a + 1;
        for (int i = 0; i < per_value * span; ++i) ++counts[source.randint(c.a, c.b)];
        // The map is sorted by value, so its first and last keys are the smallest and largest
        // numbers drawn. With the size equal to the span, no value in between is missing.
        EXPECT_EQ(counts.begin()->first, c.a);
        EXPECT_EQ(counts.rbegin()->first, c.b);
        EXPECT_EQ(static_cast<int>(counts.size()), span);
        for (const auto& [value, n] : counts) {
            EXPECT_NEAR(n, per_value, per_value / 10) << "randint(" << c.a << ", " << c.b << ") = " << value;
        }
    }
}

TEST(GameRandom, RandintHandlesSingleValueAndTheWholeIntRange) {
    Game_Random source(1);
    EXPECT_EQ(source.randint(5, 5), 5);
    EXPECT_EQ(source.randint(INT_MIN, INT_MIN), INT_MIN);
    bool negative = false, positive = false;
    for (int i = 0; i < 64; ++i) {
        // This range has 2^32 values, a count that fits neither int nor a 32-bit unsigned, where
        // it would wrap to 0. The width has to be worked out in a larger type or handled apart.
        const int x = source.randint(INT_MIN, INT_MAX);
        negative = negative || x < 0;
        positive = positive || x > 0;
    }
    EXPECT_TRUE(negative && positive);
    EXPECT_THROW(source.randint(2, 1), std::invalid_argument);
}

TEST(GameRandom, ShuffleGivesAPermutationAndDrawsNothingForShortLists) {
    Game_Random source(5), twin(5);
    std::vector<int> list(20);
    for (int i = 0; i < 20; ++i) list[static_cast<std::size_t>(i)] = i;
    source.shuffle(list);
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    // Sorting must bring back 0 to 19 exactly, which shows that nothing was lost or doubled.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);

    // A list of 0 or 1 elements leaves the generator where it was.
    Game_Random short_lists(5);
    std::vector<std::string> empty, one{"A"};
    short_lists.shuffle(empty);
    short_lists.shuffle(one);
    EXPECT_EQ(one, std::vector<std::string>{"A"});
    EXPECT_EQ(short_lists.random(), twin.random());
}

// A plain source whose randint answers from a script, to check the swap order of shuffle.
class Scripted_Randint : public Game_Random {
  public:
    explicit Scripted_Randint(std::vector<int> answers_) : Game_Random(1), answers(std::move(answers_)) {}
    int randint(int a, int b) override {
        calls.emplace_back(a, b);
        // The call is noted first, so its index picks the answer. Asking for more draws than were
        // scripted makes at() throw.
        return answers.at(calls.size() - 1);
    }
    std::vector<int> answers;
    std::vector<std::pair<int, int>> calls;
};

TEST(GameRandom, ShuffleSwapsEachElementWithADrawnEarlierOne) {
    Scripted_Randint source({0, 1});
    std::vector<std::string> list{"A", "B", "C"};
    source.shuffle(list);
    // The draw from 0 to 1 gives 0 and swaps B with A: B, A, C. The draw from 0 to 2 gives 1 and
    // swaps C with A: B, C, A. The upper bound is the element's own index, so it may also stay in
    // place.
    EXPECT_EQ(list, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(source.calls, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));
}

TEST(GameRandom, HypotIsTheStandardOne) {
    Game_Random source(1);
    EXPECT_EQ(source.hypot(3, 4), 5.0);
    EXPECT_EQ(source.hypot(-5, 12), 13.0);
    // Squaring 1e200 gives 1e400, beyond the range of double, so a plain root of the sum of
    // squares would be infinite.
    EXPECT_EQ(source.hypot(1e200, 1e200), std::hypot(1e200, 1e200)) << "no overflow";
    EXPECT_EQ(source.hypot(0.1, 0.7), std::hypot(0.1, 0.7));
}

TEST(GameRandom, SavingDropsTheGeneratorAndLoadingGivesAFreshOne) {
    Game_Random source(3);
    source.Pre_Save();
    EXPECT_FALSE(source.Has_Generator());
    source.Post_Load();
    EXPECT_TRUE(source.Has_Generator());
    // The new generator is unpredictable, not the old seed's sequence restarted.
    Game_Random restarted(3);
    bool differs = false;
    // The source drew nothing before it was saved, so a restart from seed 3 would match at every
    // one of these draws.
    for (int i = 0; i < 8; ++i) differs = differs || source.random() != restarted.random();
    EXPECT_TRUE(differs);
}

TEST(GameRandom, ADrawBetweenSaveAndLoadStillWorks) {
    Game_Random source(3);
    source.Pre_Save();
    // With the generator gone, the draw itself has to create one. Only the range is checked, as
    // the value can't be foreseen.
    const double x = source.random();
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
    EXPECT_TRUE(source.Has_Generator());
}

TEST(GameRandom, UnpredictableSeedsLieInTheirRange) {
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t seed = Unpredictable_Seed();
        EXPECT_GE(seed, 1u);
        // The upper limit is 2^31, one more than a 32-bit int can hold, so the seed must stay
        // unsigned.
        EXPECT_LE(seed, 2147483648u);
    }
}

// Implements both interfaces, so one object can serve as both arguments of do_user_actions and
// catch whatever reaches either.
struct Counting_Target : Special_Action_Target, Action_Player {
    void Special_Action(std::string_view name) override { performed.emplace_back(name); }
    void Playback_Action(std::string_view, const std::vector<std::uint8_t>&) override {
        ADD_FAILURE() << "plain source replayed an action";
    }
    std::vector<std::string> performed;
};

// The plain source records nothing and replays nothing, but a test key still acts on the game.
TEST(GameRandom, PlainHooksRecordNothingButPerformTheSpecialAction) {
    Game_Random source(8), twin(8);
    Counting_Target target;
    source.Special_Action("ADVANCE", target);
    source.do_user_actions(target, target);
    source.Action("Add_Pipe", {{25, 25}, {30, 22}});
    source.Steam({1.0}, 2.0, 3.0, 4.0, {5.0});
    // Comparing the whole list also shows that the three later calls passed no action on to the
    // target.
    EXPECT_EQ(target.performed, std::vector<std::string>{"ADVANCE"});
    // None of them draws.
    EXPECT_EQ(source.random(), twin.random());
}

}  // namespace
}  // namespace tolvane
