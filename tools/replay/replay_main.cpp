// tolvane-replay: plays a recording back without a window or sound and checks every value.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/feedback.h"
#include "base/language.h"
#include "game/driver.h"

namespace {

int Usage() {
    std::fputs(
        "Usage: tolvane-replay [--messages] FILE\n"
        "Plays a recording back headless and checks it. Ends with \"End of playback\" and\n"
        "status 0 at the recording's clean end, or prints the error and exits with 1.\n",
        stderr);
    return 2;
}

// The catalogues of the messages' language: TOLVANE_LOCALE_DIR, else the build's beside the
// tool, else the installed ones.
std::filesystem::path Locale_Dir() {
    if (const char* dir = std::getenv("TOLVANE_LOCALE_DIR"); dir && *dir) return dir;
    std::error_code ec;
    const std::filesystem::path built =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "data" / "locale";
    if (!ec && std::filesystem::is_directory(built, ec)) return built;
    return "/usr/share/locale";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tolvane;
    // The messages (--messages) are told in the player's language; the checks never depend on it.
    Choose_Language(Locale_Dir());
    bool messages = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--messages") == 0) {
            messages = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage();
            return 0;
        } else if (file.empty() && argv[i][0] != '-') {
            file = argv[i];
        } else {
            return Usage();
        }
    }
    if (file.empty()) return Usage();

    const Driver* current = nullptr;
    if (messages) {
        Set_Mail_Sink([&current](const std::string& text, Colour) {
            const int day = current ? current->Game().game_time.Get_Day() : 0;
            std::printf("%s\n", tr_f("Day %u: %s", static_cast<unsigned>(day), text.c_str()).c_str());
        });
    }

    try {
        Driver_Options options;
        options.mode = PlayMode::PLAYBACK;
        options.playback_file = file;
        Driver driver(options);
        current = &driver;
        while (driver.Running()) driver.Frame();
        // A game stopped by the tutorial has not met the recording's end record yet.
        driver.Recorder()->Check_Recorded_End(Outcome_Of(driver.Game()));
        // The game has ended: from here on the loop is paused for good and reads nothing,
        // so whatever is left in the recording was never played.
        try {
            const Packet& next = driver.Recorder()->peek_any();
            std::printf("The game ended on day %d while the recording continues with packet '%s' at 0x%llx\n",
                        driver.Game().game_time.Get_Day(), next.name.c_str(),
                        static_cast<unsigned long long>(driver.Recorder()->Play_Position()));
            std::fflush(stdout);
            return 1;
        } catch (const PlaybackEOF&) {
        }
        std::puts("End of playback");
        return 0;
    } catch (const PlaybackEOF&) {
        std::puts("End of playback");
        return 0;
    } catch (const PlaybackError& error) {
        std::printf("%s\n", error.what());
        std::fflush(stdout);
        return 1;
    } catch (const std::exception& error) {
        std::printf("Playback failed: %s\n", error.what());
        std::fflush(stdout);
        return 1;
    }
}
