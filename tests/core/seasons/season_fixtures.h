// Test fixtures for seasons and game data: a random source whose draws a test dictates, a
// small hand-built network, and recorders for sounds, looping sounds and messages.
#pragma once

#include <deque>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/difficulty.h"
#include "base/feedback.h"
#include "random/game_random.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane::testing_support {

// One draw on the random source: its kind, its arguments and, for random and randint, the
// value it gives.
struct Draw {
    enum class Kind { RANDOM, RANDINT, HYPOT };
    Kind kind = Kind::RANDOM;
    double value = 0;       // what random() or randint() gives
    int a = 0, b = 0;       // randint's bounds
    double d1 = 0, d2 = 0;  // hypot's arguments, in the order passed

    static Draw Random(double x) { return {Kind::RANDOM, x}; }
    static Draw Randint(int a, int b, int x) { return {Kind::RANDINT, static_cast<double>(x), a, b}; }
    static Draw Hypot(double d1, double d2) { return {Kind::HYPOT, 0, 0, 0, d1, d2}; }

    // The draw as a call, without its value.
    std::string Call() const {
        switch (kind) {
            case Kind::RANDOM:
                return "random()";
            case Kind::RANDINT:
                return "randint(" + std::to_string(a) + ", " + std::to_string(b) + ")";
            case Kind::HYPOT:
                break;
        }
        return "hypot(" + std::to_string(d1) + ", " + std::to_string(d2) + ")";
    }
};

// Hands out the draws a test queued, in one ordered queue: each call must be the kind of
// draw at the front of the queue, with the same arguments, or the test fails (by an
// exception, which unwinds the code under test). random and randint never run past the
// queue. hypot draws nothing, so it is checked only when a hypot is at the front; anywhere
// else (a pipe's length, an alien's flight) it is computed, and so a queued hypot that the
// code calls too late is left over, which a test sees by checking that `draws` is empty.
// Every call is logged in `made`.
class Scripted_Random : public Game_Random {
  public:
    Scripted_Random() : Game_Random(1) {}

    double random() override { return Take(Draw::Random(0)).value; }
    int randint(int a, int b) override {
        const Draw d = Take(Draw::Randint(a, b, 0));
        if (d.value < a || d.value > b) throw std::logic_error("queued " + d.Call() + " value out of range");
        return static_cast<int>(d.value);
    }
    double hypot(double d1, double d2) override {
        const Draw call = Draw::Hypot(d1, d2);
        if (!draws.empty() && draws.front().kind == Draw::Kind::HYPOT)
            Take(call);
        else
            made.push_back(call);
        return Game_Random::hypot(d1, d2);
    }

    void Queue(std::initializer_list<Draw> more) { draws.insert(draws.end(), more.begin(), more.end()); }
    void Queue(const std::vector<Draw>& more) { draws.insert(draws.end(), more.begin(), more.end()); }
    // The calls of one kind made so far.
    std::vector<Draw> Made(Draw::Kind kind) const {
        std::vector<Draw> of_kind;
        for (const Draw& d : made)
            if (d.kind == kind) of_kind.push_back(d);
        return of_kind;
    }

    std::deque<Draw> draws;
    std::vector<Draw> made;

  private:
    Draw Take(const Draw& call) {
        if (draws.empty()) throw std::logic_error("unexpected " + call.Call() + ": nothing more was queued");
        const Draw d = draws.front();
        const bool same =
            d.kind == call.kind && d.a == call.a && d.b == call.b && d.d1 == call.d1 && d.d2 == call.d2;
        if (!same) throw std::logic_error("drew " + call.Call() + " where " + d.Call() + " was queued");
        draws.pop_front();
        made.push_back(d);
        return d;
    }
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
