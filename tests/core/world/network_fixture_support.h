// Shared helpers for the steam network tests: a recorder for sounds and messages, a guard
// for the difficulty, a random source that remembers what it was asked, and small networks.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/difficulty.h"
#include "base/feedback.h"
#include "base/primitives.h"
#include "random/game_random.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane::fixture {

// Records every FX and New_Mail while alive, and puts the previous sinks back afterwards.
class Feedback_Recorder {
  public:
    Feedback_Recorder();
    ~Feedback_Recorder();
    Feedback_Recorder(const Feedback_Recorder&) = delete;
    Feedback_Recorder& operator=(const Feedback_Recorder&) = delete;

    void Clear() {
        sounds.clear();
        mails.clear();
        mail_colours.clear();
    }

    std::vector<Sounds> sounds;
    std::vector<std::string> mails;
    // The colour of each message in `mails`, in the same order.
    std::vector<Colour> mail_colours;

  private:
    Sound_Sink old_sound;
    Mail_Sink old_mail;
};

// Sets the level of play for one test and restores the previous parameters afterwards.
class Difficulty_Guard {
  public:
    explicit Difficulty_Guard(MenuCommand level = MenuCommand::INTERMEDIATE) : saved(DIFFICULTY) {
        DIFFICULTY.Set(level);
    }
    ~Difficulty_Guard() { DIFFICULTY = saved; }
    Difficulty_Guard(const Difficulty_Guard&) = delete;
    Difficulty_Guard& operator=(const Difficulty_Guard&) = delete;

  private:
    Difficulty saved;
};

struct Steam_Report {
    std::vector<double> resistances;
    double voltage = 0, charge = 0, capacitance = 0;
    std::vector<double> currents;
};

struct Hypot_Call {
    double dy = 0, dx = 0;
    auto operator<=>(const Hypot_Call&) const = default;
};

struct Randint_Call {
    int a = 0, b = 0;
    auto operator<=>(const Randint_Call&) const = default;
};

// A plain source that remembers its steam reports, hypot calls and randint ranges, and
// answers randint from a script while the script lasts.
class Tracing_Random : public Game_Random {
  public:
    explicit Tracing_Random(std::uint64_t seed = 1) : Game_Random(seed) {}

    int randint(int a, int b) override;
    double hypot(double dy, double dx) override;
    void Steam(const std::vector<double>& resistances, double voltage, double charge, double capacitance,
               const std::vector<double>& currents) override;

    std::deque<int> scripted_randints;
    std::vector<Steam_Report> steam_reports;
    std::vector<Hypot_Call> hypot_calls;
    std::vector<Randint_Call> randint_calls;
};

// An empty network with a finished City at `city_square` as its hub, drawing from `demo`.
std::unique_ptr<Network> Make_Hub_Network(std::shared_ptr<Tracing_Random> demo,
                                          GridPosition city_square = GRID_CENTRE);

// Adds a node of kind T at `square` through Add_Grid_Item; finished when asked.
template <class T = Node>
std::shared_ptr<T> Place(Network& net, GridPosition square, bool finished = true) {
    auto node = std::make_shared<T>(square);
    if (finished) {
        net.Add_Finished_Node(node);
    } else {
        net.Add_Grid_Item(node);
    }
    return node;
}

// A pipe added through the network and made whole at once.
std::shared_ptr<Pipe> Whole_Pipe(Network& net, const std::shared_ptr<Node>& a,
                                 const std::shared_ptr<Node>& b);

// The text of an information line (one that holds text rather than a meter).
inline std::string Text(const StatTuple& line) { return std::get<std::string>(line.content); }

}  // namespace tolvane::fixture
