// The steam store: pushing to lower neighbours, the negligible difference, bounding and
// what each step reports to the random source.
#include "world/steam_model.h"

#include <gtest/gtest.h>

#include "core/world/network_fixture_support.h"

namespace tolvane {
namespace {

using fixture::Tracing_Random;

// Checks the arithmetic of one steam store and its neighbours, with no network or pipes around it.
// A step of Think first sets the store's voltage from its charge, then pushes a current of voltage
// difference / resistance towards each lower neighbour and moves current x 0.1 of charge.
// Neighbours are judged by the voltage they last published, not by their present charge, so the
// order in which stores think matters. This helper sets charge and voltage separately, which lets
// a test start from a store whose voltage is out of date.
Steam_Model Store_At(double charge, double voltage) {
    Steam_Model s;
    s.charge = charge;
    s.voltage = voltage;
    return s;
}

TEST(SteamModelTest, EmptyNeighbourListSetsVoltageAndReportsAnEmptyStep) {
    Tracing_Random demo;
    Steam_Model s = Store_At(3.5, 0.0);
    // With no neighbours the step still refreshes the voltage from 0.0 to the charge of 3.5, and
    // still reports once, with empty lists.
    EXPECT_TRUE(s.Think({}, demo).empty());
    EXPECT_EQ(s.voltage, 3.5);
    EXPECT_EQ(s.charge, 3.5);
    ASSERT_EQ(demo.steam_reports.size(), 1u);
    EXPECT_TRUE(demo.steam_reports[0].resistances.empty());
    EXPECT_TRUE(demo.steam_reports[0].currents.empty());
    EXPECT_EQ(demo.steam_reports[0].voltage, 3.5);
}

// The difference is compared as computed in double: 10.0 - 9.99 falls just below 0.01 and
// 1.0 - 0.99 just above it.
TEST(SteamModelTest, NegligibleDifferenceIsComparedInDouble) {
    struct Case {
        double own, neighbour;
        bool moves;
    };
    const Case cases[] = {{10.0, 9.995, false}, {10.0, 9.99, false}, {1.0, 0.99, true}, {5.0, 7.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.own) + " beside " + ::testing::PrintToString(c.neighbour));
        Tracing_Random demo;
        Steam_Model s = Store_At(c.own, 0.0);
        // The neighbour's voltage must match its charge here, because Think compares voltages;
        // left at 0.0 it would look far lower than it is.
        Steam_Model n = Store_At(c.neighbour, c.neighbour);
        const Steam_Neighbour list[] = {{&n, 2.0}};
        const std::vector<double> currents = s.Think(list, demo);
        ASSERT_EQ(currents.size(), 1u);
        if (c.moves) {
            // Repeats the model's own arithmetic rather than writing 0.005, since the results are
            // compared for exact equality.
            const double i = (c.own - c.neighbour) / 2.0;
            EXPECT_EQ(currents[0], i);
            EXPECT_EQ(s.charge, c.own - i * 0.1);
            EXPECT_EQ(n.charge, c.neighbour + i * 0.1);
        } else {
            EXPECT_EQ(currents[0], 0.0);
            EXPECT_EQ(s.charge, c.own);
            EXPECT_EQ(n.charge, c.neighbour);
        }
    }
}

TEST(SteamModelTest, TwoNeighboursShareTheOutflowAndTheStoreIsBoundedAtZero) {
    struct Case {
        double resistance, each_receives, current, own_after;
    };
    // With resistance 0.5 each current is 1.0 / 0.5 = 2.0, each neighbour gains 0.2 and the store
    // keeps 0.6. With 0.05 each current is 20.0 and each gains 2.0; the store would fall to -3.0
    // and is held at 0.0, while the neighbours keep their full gain.
    const Case cases[] = {{0.5, 0.2, 2.0, 0.6}, {0.05, 2.0, 20.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resistance);
        Tracing_Random demo;
        Steam_Model s = Store_At(1.0, 1.0);
        Steam_Model a, b;
        const Steam_Neighbour list[] = {{&a, c.resistance}, {&b, c.resistance}};
        const std::vector<double> currents = s.Think(list, demo);
        EXPECT_EQ(currents, (std::vector<double>{c.current, c.current}));
        EXPECT_DOUBLE_EQ(a.charge, c.each_receives);
        EXPECT_DOUBLE_EQ(b.charge, c.each_receives);
        EXPECT_DOUBLE_EQ(s.charge, c.own_after);
        // The report carries the step's voltage, the bounded charge and every pipe.
        ASSERT_EQ(demo.steam_reports.size(), 1u);
        const fixture::Steam_Report& r = demo.steam_reports[0];
        EXPECT_EQ(r.voltage, 1.0);
        EXPECT_EQ(r.charge, s.charge);
        EXPECT_EQ(r.capacitance, 1.0);
        EXPECT_EQ(r.resistances, (std::vector<double>{c.resistance, c.resistance}));
        EXPECT_EQ(r.currents, currents);
    }
}

TEST(SteamModelTest, VoltageIsTakenOnceAtTheStartOfTheStep) {
    Tracing_Random demo;
    Steam_Model s = Store_At(4.0, 0.0);
    Steam_Model a, b;
    const Steam_Neighbour list[] = {{&a, 1.0}, {&b, 1.0}};
    s.Think(list, demo);
    // Both neighbours see the full difference of 4.0, though the first took charge away.
    EXPECT_EQ(a.charge, b.charge);
    EXPECT_EQ(a.charge, 4.0 * 0.1);
}

TEST(SteamModelTest, NeighbourMayExceedItsCapacityUntilItsOwnNextStep) {
    Tracing_Random demo;
    Steam_Model s = Store_At(50.0, 0.0);
    // The charge is 49.9 but the voltage is 0.0, so the push is worked out against 0.0: (50 - 0) /
    // 0.1 = 500, which moves 50 and leaves the neighbour at 99.9.
    Steam_Model n = Store_At(49.9, 0.0);
    const Steam_Neighbour list[] = {{&n, 0.1}};
    s.Think(list, demo);
    EXPECT_GT(n.charge, n.capacity);
    // A source of zero adds nothing but still applies the bounds, which brings the charge down to
    // the capacity.
    n.Source(0.0);
    EXPECT_EQ(n.charge, n.capacity);
}

TEST(SteamModelTest, SourceStaysWithinTheBounds) {
    struct Case {
        double charge, current, expected;
    };
    // A source also adds current x 0.1: 0.5 - 0.737 is held at 0.0, 49.5 + 1.0 is held at the
    // capacity of 50.0, and the other two land inside the bounds.
    const Case cases[] = {{0.5, -7.37, 0.0}, {49.5, 10.0, 50.0}, {0.0, 1.0, 0.1}, {20.0, -10.0, 19.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Steam_Model s = Store_At(c.charge, 0.0);
        s.Source(c.current);
        EXPECT_DOUBLE_EQ(s.charge, c.expected);
    }
}

TEST(SteamModelTest, CapacityUpgradeRaisesTheBoundOnly) {
    Steam_Model s = Store_At(30.0, 0.0);
    s.Capacity_Upgrade();
    EXPECT_EQ(s.Get_Capacity(), 65.0);
    EXPECT_EQ(s.Get_Pressure(), 30.0);
    // This would add 100 to the 30 already stored, so the result shows the raised bound of 65 at
    // work.
    s.Source(1000.0);
    EXPECT_EQ(s.Get_Pressure(), 65.0);
}

TEST(SteamModelTest, LoseEmptiesTheStoreButNeighboursSeeTheOldVoltageUntilItThinks) {
    Tracing_Random demo;
    Steam_Model lost = Store_At(9.0, 9.0);
    lost.Lose();
    EXPECT_EQ(lost.Get_Pressure(), 0.0);
    EXPECT_EQ(lost.voltage, 9.0);

    // A neighbour at 5.0 that thinks first still sees 9.0 beside it and pushes nothing.
    Steam_Model neighbour = Store_At(5.0, 5.0);
    const Steam_Neighbour to_lost[] = {{&lost, 1.0}};
    EXPECT_EQ(neighbour.Think(to_lost, demo), std::vector<double>{0.0});

    // Once the lost store has thought, the neighbour pushes to it.
    const Steam_Neighbour to_neighbour[] = {{&neighbour, 1.0}};
    // Thinking publishes the lost store's voltage of 0.0. It pushes nothing itself, as the
    // neighbour stands higher at 5.0, so the neighbour's next step sees the full difference of
    // 5.0.
    lost.Think(to_neighbour, demo);
    EXPECT_EQ(lost.voltage, 0.0);
    EXPECT_EQ(neighbour.Think(to_lost, demo), std::vector<double>{5.0});
}

}  // namespace
}  // namespace tolvane
