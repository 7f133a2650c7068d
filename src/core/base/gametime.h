// The game clock: game time in days.
#pragma once

namespace tolvane {

class Game_Time {
public:
    // A clock at `days`; a new game starts at 0.0, a restored game at its saved time.
    explicit Game_Time(double days = 0.0) : days(days) {}

    void Advance(double step) { days += step; }
    double time() const { return days; }
    // The time truncated to a whole day. Day boundaries always come from here, never from
    // a count of frames: 35 steps of 1/35 add up to just over 1.0, not exactly 1.0.
    int Get_Day() const;

    bool operator==(const Game_Time&) const = default;

private:
    double days;
};

}  // namespace tolvane
