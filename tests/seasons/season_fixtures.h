// Test fixtures for seasons and game data: a random source whose draws a test dictates, a
// small hand-built network, and recorders for sounds, looping sounds and messages.
#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/difficulty.h"
#include "game/feedback.h"
#include "random/game_random.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane::testing_support {

// Hands out the values a test queued, in order; runs dry into a failure, so a test learns
// when the code draws more than it expects. hypot is computed, and logged.
class Scripted_Random : public Game_Random {
  public:
    Scripted_Random() : Game_Random(1) {}

    double random() override {
        ++random_calls;
        if (randoms.empty()) throw std::logic_error("unexpected random()");
        const double x = randoms.front();
        randoms.pop_front();
        return x;
    }
    int randint(int a, int b) override {
        randint_calls.push_back({a, b});
        if (randints.empty())
            throw std::logic_error("unexpected randint(" + std::to_string(a) + ", " + std::to_string(b) +
                                   ")");
        const int x = randints.front();
        randints.pop_front();
        if (x < a || x > b) throw std::logic_error("queued randint value out of range");
        return x;
    }
    double hypot(double dy, double dx) override {
        hypot_calls.push_back({dy, dx});
        return Game_Random::hypot(dy, dx);
    }

    std::deque<double> randoms;
    std::deque<int> randints;
    int random_calls = 0;
    std::vector<std::pair<int, int>> randint_calls;
    std::vector<std::pair<double, double>> hypot_calls;
};

// Keeps what the core plays and posts while it lives.
class Feedback_Recorder : public Persisting_Sound_Backend {
  public:
    Feedback_Recorder() {
        old_sound = Set_Sound_Sink([this](Sounds s) { sounds.push_back(s); });
        old_mail = Set_Mail_Sink([this](const std::string& text, Colour colour) {
            mail.push_back({text, colour});
        });
        old_backend = Set_Persisting_Sound_Backend(this);
    }
    ~Feedback_Recorder() override {
        Set_Sound_Sink(std::move(old_sound));
        Set_Mail_Sink(std::move(old_mail));
        Set_Persisting_Sound_Backend(old_backend);
    }
    void Set(Persisting_Sound& sound, double volume) override { loops.push_back({sound.sobj, volume}); }
    void Fade_Out(Persisting_Sound& sound) override { fades.push_back(sound.sobj); }

    bool Played(Sounds s) const {
        for (auto x : sounds)
            if (x == s) return true;
        return false;
    }
    bool Posted(const std::string& text) const {
        for (const auto& m : mail)
            if (m.first == text) return true;
        return false;
    }
    void Clear() {
        sounds.clear();
        mail.clear();
        loops.clear();
        fades.clear();
    }

    std::vector<Sounds> sounds;
    std::vector<std::pair<std::string, Colour>> mail;
    std::vector<std::pair<Sounds, double>> loops;
    std::vector<Sounds> fades;

  private:
    Sound_Sink old_sound;
    Mail_Sink old_mail;
    Persisting_Sound_Backend* old_backend;
};

// An empty map with only the City at (25, 25), on a scripted random source; the test adds
// what it needs. DIFFICULTY is set to the given level for the test's lifetime.
struct Small_World {
    explicit Small_World(MenuCommand level = MenuCommand::INTERMEDIATE)
        : demo(std::make_shared<Scripted_Random>()), net(demo, Network::Restore_Tag{}) {
        DIFFICULTY.Set(level);
        city = std::make_shared<City_Node>(GridPosition{25, 25});
        net.Add_Finished_Node(city);
        net.hub = city;
    }
    ~Small_World() { DIFFICULTY.Set(MenuCommand::INTERMEDIATE); }

    std::shared_ptr<Node> Node_At(int x, int y) {
        auto node = std::make_shared<Node>(GridPosition{x, y});
        net.Add_Finished_Node(node);
        return node;
    }
    std::shared_ptr<Well_Node> Maker_At(int x, int y) {
        auto node = std::make_shared<Well_Node>(GridPosition{x, y});
        net.Add_Finished_Node(node);
        return node;
    }
    // A whole pipe between two nodes.
    std::shared_ptr<Pipe> Pipe_Between(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
        auto pipe = net.Add_Pipe(a, b);
        if (!pipe) throw std::logic_error("pipe refused");
        pipe->health = pipe->max_health;
        pipe->Do_Work();
        return pipe;
    }

    std::shared_ptr<Scripted_Random> demo;
    Network net;
    std::shared_ptr<City_Node> city;
};

}  // namespace tolvane::testing_support
