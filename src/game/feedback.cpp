// Routing of sound effects and messages from the simulation to the screen layer.
#include "game/feedback.h"

#include <utility>

namespace tolvane {

namespace {

Sound_Sink& Sound_Target() {
    static Sound_Sink sink;
    return sink;
}

Mail_Sink& Mail_Target() {
    static Mail_Sink sink;
    return sink;
}

}  // namespace

void FX(Sounds sound) {
    if (Sound_Target()) Sound_Target()(sound);
}

void New_Mail(const std::string& text, Colour colour) {
    if (Mail_Target()) Mail_Target()(text, colour);
}

Sound_Sink Set_Sound_Sink(Sound_Sink sink) { return std::exchange(Sound_Target(), std::move(sink)); }

Mail_Sink Set_Mail_Sink(Mail_Sink sink) { return std::exchange(Mail_Target(), std::move(sink)); }

}  // namespace tolvane
