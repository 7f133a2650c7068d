// Routing of sound effects and messages from the simulation to the screen layer.
#include "base/feedback.h"

#include <utility>

namespace tolvane {

namespace {

// Keeps the installed receivers in function-local statics, built on first use, so that a call
// during another file's static initialisation still finds a constructed one. Setters swap the new
// receiver in and hand back the old; senders test first, because calling an empty std::function
// throws.
Sound_Sink& Sound_Target() {
    static Sound_Sink sink;
    return sink;
}

Mail_Sink& Mail_Target() {
    static Mail_Sink sink;
    return sink;
}

Persisting_Sound_Backend*& Loop_Target() {
    static Persisting_Sound_Backend* backend = nullptr;
    return backend;
}

}  // namespace

Persisting_Sound_Backend* Set_Persisting_Sound_Backend(Persisting_Sound_Backend* backend) {
    return std::exchange(Loop_Target(), backend);
}

void Persisting_Sound::Set(double volume) {
    // The backend gets the sound object itself, so it can keep the channel in schan between calls.
    if (Loop_Target()) Loop_Target()->Set(*this, volume);
}

void Persisting_Sound::Fade_Out() {
    if (Loop_Target()) Loop_Target()->Fade_Out(*this);
}

void FX(Sounds sound) {
    if (Sound_Target()) Sound_Target()(sound);
}

void New_Mail(const std::string& text, Colour colour) {
    if (Mail_Target()) Mail_Target()(text, colour);
}

Sound_Sink Set_Sound_Sink(Sound_Sink sink) { return std::exchange(Sound_Target(), std::move(sink)); }

Mail_Sink Set_Mail_Sink(Mail_Sink sink) { return std::exchange(Mail_Target(), std::move(sink)); }

}  // namespace tolvane
