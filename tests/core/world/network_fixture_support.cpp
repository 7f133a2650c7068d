// Shared helpers for the steam network tests.
#include "core/world/network_fixture_support.h"

namespace tolvane::fixture {

// Gives the network tests sinks that capture sounds and mails, a random source that logs what it
// is asked, and small networks to build on. The recorder puts its own sinks in on construction and
// holds the old ones until it dies, so recorders that overlap must end in reverse order. Its
// lambdas capture this, so the object must stay where it was built.
Feedback_Recorder::Feedback_Recorder() {
    old_sound = Set_Sound_Sink([this](Sounds s) { sounds.push_back(s); });
    old_mail = Set_Mail_Sink([this](const std::string& text, Colour colour) {
        mails.push_back(text);
        mail_colours.push_back(colour);
    });
}

Feedback_Recorder::~Feedback_Recorder() {
    Set_Sound_Sink(std::move(old_sound));
    Set_Mail_Sink(std::move(old_mail));
}

int Tracing_Random::randint(int a, int b) {
    randint_calls.push_back({a, b});
    // The call is logged before this test, so scripted and seeded answers both appear in the log.
    // A scripted value is returned as it stands, without a check against a and b.
    if (scripted_randints.empty()) return Game_Random::randint(a, b);
    const int x = scripted_randints.front();
    scripted_randints.pop_front();
    return x;
}

double Tracing_Random::hypot(double dy, double dx) {
    hypot_calls.push_back({dy, dx});
    return Game_Random::hypot(dy, dx);
}

void Tracing_Random::Steam(const std::vector<double>& resistances, double voltage, double charge,
                           double capacitance, const std::vector<double>& currents) {
    steam_reports.push_back({resistances, voltage, charge, capacitance, currents});
}

std::unique_ptr<Network> Make_Hub_Network(std::shared_ptr<Tracing_Random> demo, GridPosition city_square) {
    auto net = std::make_unique<Network>(std::move(demo), Network::Restore_Tag{});
    auto city = std::make_shared<City_Node>(city_square);
    net->Add_Finished_Node(city);
    net->hub = city;
    return net;
}

std::shared_ptr<Pipe> Whole_Pipe(Network& net, const std::shared_ptr<Node>& a,
                                 const std::shared_ptr<Node>& b) {
    std::shared_ptr<Pipe> pipe = net.Add_Pipe(a, b);
    if (pipe) {
        pipe->health = pipe->max_health;
        pipe->Do_Work();
    }
    return pipe;
}

}  // namespace tolvane::fixture
