// Sound effects and looping sounds on the mixer, checked on the mixer's channels and, for the
// sequence of a looping sound, in the mixed output that SDL's disk audio driver writes.
#include "canvas/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/config.h"
#include "canvas/resource.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

using testing_media::Make_Data_Dir;
using testing_media::Mixer;
using testing_media::Temp_Dir;
using testing_media::Tone_Wav;
using testing_media::Write_File;

// Keeps cfg.mute as it was and the sound hooks uninstalled after each test.
class Sound_Test : public ::testing::Test {
  protected:
    Sound_Test() : saved_mute(cfg.mute) {}
    ~Sound_Test() override {
        Uninstall_Sound();
        cfg.mute = saved_mute;
    }

    void Load_Data(bool no_sound = false) { Load_Data_From(dir.path(), no_sound); }
    void Load_Data_From(const std::filesystem::path& where, bool no_sound) {
        Make_Data_Dir(where);
        testing_media::Use_Fresh_Resources(where);
        if (no_sound) No_Sound();
        Initialise();
        Install_Sound();
    }

    static int Playing() { return Mix_Playing(-1); }

    // Runs the program's side of the mixer for a while, as a frame loop would.
    static void Pump(int milliseconds, const std::function<void()>& each_frame = {}) {
        const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(milliseconds);
        while (SDL_GetTicks() < end) {
            if (each_frame) each_frame();
            Service_Sound_Queue();
            SDL_Delay(10);
        }
    }

    Temp_Dir dir;
    bool saved_mute;
};

class Sound_On_Dummy : public Sound_Test {
  protected:
    Mixer mixer{"dummy"};
};

TEST_F(Sound_On_Dummy, EffectsPlayOnlyWhenSoundIsOnAndNotMuted) {
    struct Case {
        const char* name;
        bool mute;
        bool no_sound;
        int playing;
    };
    for (Case c : {Case{"sound on", false, false, 1}, Case{"muted", true, false, 0},
                   Case{"sound disabled", false, true, 0}}) {
        Temp_Dir own;
        Load_Data_From(own.path(), c.no_sound);
        cfg.mute = c.mute;
        FX(Sounds::click);
        EXPECT_EQ(Playing(), c.playing) << c.name;
        if (c.playing) {
            EXPECT_EQ(Load_Sound(Sounds::click)->volume, static_cast<int>(VOL_SCALE * MIX_MAX_VOLUME));
        }
        Mix_HaltChannel(-1);
    }
}

TEST_F(Sound_On_Dummy, MutingStopsALoopingSound) {
    Load_Data();
    cfg.mute = false;
    Persisting_Sound alarm(Sounds::steamcrit);
    alarm.Set(1.0);
    ASSERT_TRUE(alarm.schan.has_value());
    EXPECT_EQ(Mix_GetChunk(*alarm.schan), Load_Sound(Sounds::steamcrit));
    EXPECT_EQ(Playing(), 1);
    EXPECT_EQ(Load_Sound(Sounds::steamcrit)->volume, static_cast<int>(1.0 * VOL_SCALE * MIX_MAX_VOLUME));

    cfg.mute = true;
    alarm.Set(1.0);
    EXPECT_EQ(Playing(), 0);
    EXPECT_TRUE(alarm.schan.has_value()) << "the channel is kept";
    // Nothing queued comes back once the loop has been stopped.
    Pump(150);
    EXPECT_EQ(Playing(), 0);
}

TEST_F(Sound_On_Dummy, ALoopWithSoundDisabledDoesNothing) {
    Load_Data(true);
    cfg.mute = false;
    Persisting_Sound storm(Sounds::stormdmg, Sounds::stormbeeps);
    storm.Set(1.0);
    storm.Fade_Out();
    EXPECT_FALSE(storm.schan.has_value());
    EXPECT_EQ(Playing(), 0);
}

TEST_F(Sound_On_Dummy, AChannelHoldsOneQueuedSoundAndTheNewestWins) {
    Load_Data();
    Mix_Chunk* first = Load_Sound(Sounds::bamboo);
    Mix_Chunk* replaced = Load_Sound(Sounds::bamboo1);
    Mix_Chunk* last = Load_Sound(Sounds::bamboo2);
    Queue_Sound(0, first);  // an idle channel starts at once
    EXPECT_EQ(Mix_GetChunk(0), first);
    EXPECT_TRUE(Mix_Playing(0));
    Queue_Sound(0, replaced);
    Queue_Sound(0, last);
    Mix_Chunk* seen_after_first = nullptr;
    Pump(400, [&] {
        if (!seen_after_first && Mix_Playing(0) && Mix_GetChunk(0) != first)
            seen_after_first = Mix_GetChunk(0);
    });
    EXPECT_EQ(seen_after_first, last);
}

TEST_F(Sound_On_Dummy, AFinishedChannelWakesAWaitForEvents) {
    Load_Data();
    ASSERT_NE(Sound_Event_Type(), 0u);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    cfg.mute = false;
    FX(Sounds::click);  // 50 ms long
    SDL_Event event;
    bool woke = false;
    const Uint32 end = SDL_GetTicks() + 2000;
    while (!woke && SDL_GetTicks() < end) {
        if (SDL_WaitEventTimeout(&event, 100) && event.type == Sound_Event_Type()) woke = true;
    }
    EXPECT_TRUE(woke);
}

TEST_F(Sound_On_Dummy, FadingOutLetsTheLoopDieAway) {
    Load_Data();
    cfg.mute = false;
    Persisting_Sound rumble(Sounds::earthquake);
    Pump(120, [&] { rumble.Set(1.0); });
    rumble.Set(1.0);
    ASSERT_EQ(Playing(), 1);
    rumble.Fade_Out();
    Pump(500);
    EXPECT_EQ(Playing(), 0);
}

// The mixed output as 20 ms windows, each marked '.' for silence, 'L' for the low tone and
// 'H' for the high tone. The tones are told apart by how often the signal crosses zero in
// the loud parts of the window, so that a window only partly filled is still recognised.
std::string Windows(const std::filesystem::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> left(bytes.size() / 4);
    for (std::size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], &bytes[i * 4], 2);
    const std::size_t window = 882, block = 98;  // 20 ms, in nine blocks of about 2 ms
    std::string marks;
    for (std::size_t start = 0; start + window <= left.size(); start += window) {
        int crossings = 0;
        std::size_t loud = 0;
        for (std::size_t b = start; b + block <= start + window; b += block) {
            double energy = 0;
            int block_crossings = 0;
            for (std::size_t i = b; i < b + block; ++i) {
                energy += static_cast<double>(left[i]) * left[i];
                if (i > b && (left[i] >= 0) != (left[i - 1] >= 0)) ++block_crossings;
            }
            if (std::sqrt(energy / block) > 800) {
                loud += block;
                crossings += block_crossings;
            }
        }
        if (loud < 2 * block) {
            marks += '.';
        } else {
            // 440 Hz crosses zero 0.02 times per sample, 2200 Hz 0.1 times.
            marks += static_cast<double>(crossings) / loud < 0.05 ? 'L' : 'H';
        }
    }
    return marks;
}

TEST_F(Sound_Test, ALoopPlaysItsFirstSoundOnceThenRepeatsTheSecond) {
    Temp_Dir out;
    const auto raw = out.path() / "mixed.raw";
    {
        Mixer mixer("disk", raw);
        Load_Data();
        // A 0.3 s low tone first, then a 0.25 s high tone (as the storm: damage, then beeps).
        // Long sounds keep the sequence intact even when a busy machine delays this thread.
        Write_File(dir.path() / "stormdmg_ogg", Tone_Wav(440, 0.3));
        Write_File(dir.path() / "alert2_ogg", Tone_Wav(2200, 0.25));
        testing_media::Use_Fresh_Resources(dir.path());
        Initialise();
        cfg.mute = false;
        Persisting_Sound storm(Sounds::stormdmg, Sounds::stormbeeps);
        Pump(1300, [&] { storm.Set(1.0); });
        storm.Set(0.0);
        EXPECT_EQ(Playing(), 0) << "volume 0 silences both sounds";
        Pump(300);
    }
    const std::string marks = Windows(raw);
    SCOPED_TRACE(marks);
    const std::size_t first_sound = marks.find_first_not_of('.');
    ASSERT_NE(first_sound, std::string::npos) << "nothing was heard";
    EXPECT_EQ(marks[first_sound], 'L') << "the first sound starts the loop";
    const std::size_t first_high = marks.find('H');
    ASSERT_NE(first_high, std::string::npos) << "the second sound never played";
    const auto lows = std::count(marks.begin(), marks.end(), 'L');
    EXPECT_GE(lows, 13) << "the first sound plays whole (15 windows)";
    EXPECT_LE(lows, 17) << "the first sound plays once";
    EXPECT_EQ(marks.find('L', first_high), std::string::npos) << "the first sound never comes back";
    EXPECT_LE(first_high - marks.rfind('L', first_high), 4u) << "a long pause before the second sound";
    // The second sound repeats without a gap until the volume goes to 0, and then all is quiet.
    const std::size_t last_high = marks.rfind('H');
    EXPECT_EQ(marks.substr(first_high, last_high - first_high + 1).find('.'), std::string::npos)
        << "a gap between repetitions";
    EXPECT_GE(last_high - first_high, 30u) << "the second sound stopped repeating early";
    EXPECT_EQ(marks.find_first_not_of('.', last_high + 1), std::string::npos);
    EXPECT_GE(marks.size() - last_high, 10u) << "no silence after volume 0";
}

TEST_F(Sound_On_Dummy, WhenSetIsNoLongerCalledTheLoopPlaysOutAndStops) {
    Load_Data();
    cfg.mute = false;
    // A 0.1 s sound repeating: after the last Set, the repetition playing and one more play.
    Write_File(dir.path() / "alert1_ogg", Tone_Wav(600, 0.1));
    testing_media::Use_Fresh_Resources(dir.path());
    Initialise();
    Persisting_Sound alarm(Sounds::emergency);
    Pump(300, [&] { alarm.Set(1.0); });
    ASSERT_TRUE(alarm.schan.has_value());
    const Uint32 last_set = SDL_GetTicks();
    Uint32 silent_at = 0;
    while (SDL_GetTicks() - last_set < 1000 && !silent_at) {
        Service_Sound_Queue();
        if (!Mix_Playing(*alarm.schan)) silent_at = SDL_GetTicks();
        SDL_Delay(5);
    }
    ASSERT_NE(silent_at, 0u) << "the loop never stopped";
    EXPECT_GE(silent_at - last_set, 60u) << "stopped before the queued repetition";
    // Two repetitions are 200 ms; the rest of the bound allows for a busy machine.
    EXPECT_LE(silent_at - last_set, 500u) << "played on for more than two repetitions";
}

}  // namespace
}  // namespace tolvane
