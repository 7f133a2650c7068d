// The title screen's manual and update check: the reply rules, the check against a local web
// server in a real window, the wait that ends it, and where the manual is looked for.
#include "app/main_menu.h"

#include <SDL_ttf.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "app/app_test_support.h"
#include "base/config.h"
#include "base/version.h"
#include "canvas/draw.h"
#include "canvas/menu.h"
#include "canvas/resource.h"
#include "core/base/language_support.h"
#include "play/game.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// ---- The main menu's entries -------------------------------------------------------

TEST(MainMenuItemsTest, ContinueLeadsTheMenuOnlyWhenThereIsAnAutosave) {
    using C = MenuCommand;
    struct Case {
        bool autosave;
        std::vector<C> commands;
    };
    // The commands are compared as whole vectors, so these rows fix the order of the menu as well
    // as its contents. The two rows differ in CONTINUE alone, which must come first.
    const Case cases[] = {
        {false, {C::TUTORIAL, C::NEW_GAME, C::LOAD, C::PAST_GAMES, C::MUTE, C::MANUAL, C::UPDATES, C::QUIT}},
        {true,
         {C::CONTINUE, C::TUTORIAL, C::NEW_GAME, C::LOAD, C::PAST_GAMES, C::MUTE, C::MANUAL, C::UPDATES, C::QUIT}},
    };
    for (const Case& c : cases) {
        std::vector<C> commands;
        for (const MenuItem& item : Main_Menu_Items(c.autosave)) {
            // Items without a command are left out, so a plain line of text in the menu doesn't
            // disturb the comparison.
            if (item.command) commands.push_back(*item.command);
        }
        EXPECT_EQ(commands, c.commands) << "autosave " << c.autosave;
        // The menu is kept in a variable so that begin, end and the found entry all belong to one
        // vector.
        const std::vector<MenuItem> items = Main_Menu_Items(c.autosave);
        const auto entry = std::find_if(items.begin(), items.end(),
                                        [](const MenuItem& i) { return i.command == C::CONTINUE; });
        // This has to be an ASSERT and not an EXPECT: `entry` is dereferenced below, which is
        // undefined when the search ended at items.end().
        ASSERT_EQ(entry != items.end(), c.autosave);
        if (c.autosave) {
            EXPECT_EQ(entry->label, std::optional<std::string>("Continue"));
            EXPECT_EQ(entry->hotkeys, std::vector<int>{SDLK_c});
        }
    }
}

// ---- The reply rules ----------------------------------------------------------------

struct ReplyCase {
    // The body of the reply as it came, with whatever line end or stray bytes it carries.
    std::string reply;
    Lines lines;
    // Whether the reply counts as a later version than the running one, which is what leads to
    // opening the website.
    bool newer;
};

// The lines at the top of the title: the name as it is, the others in the player's language.
TEST(MainMenuItemsTest, TheTitlesLinesSpeakThePlayersLanguage) {
    const fs::path catalogues = fs::path(TOLVANE_BINARY_DIR) / "data" / "locale";
    // The expected lines take the version from VERSION, so this test survives a change of version.
    // The reply rules below don't: they have 1.5.0 written into their texts.
    const std::string version = Encode(VERSION);
    const struct {
        const char* language;
        Lines lines;
    } cases[] = {
        {"",
         {"Tolvane", "A steam network under siege, built by the Tolvane developers",
          "Game version " + version}},
        {"de",
         {"Tolvane", "Ein belagertes Dampfnetz, gebaut von den Tolvane-Entwicklern",
          "Spielversion " + version}},
        {"fr",
         {"Tolvane", "Un réseau de vapeur assiégé, bâti par les développeurs de Tolvane",
          "Version du jeu\u00a0: " + version}},
    };
    for (const auto& c : cases) {
        // The language object lives for one turn of the loop, so it has to be made before
        // Title_Lines builds the lines to compare.
        testing::Spoken_Language speaking(c.language, catalogues);
        EXPECT_EQ(Title_Lines("Tolvane"), c.lines) << c.language;
    }
}

// Judge_Update_Reply works on text alone, so these rules need neither network nor window. The
// cases assume that the running version is 1.5.0, and several verdicts change when VERSION does.
TEST(UpdateReplyTest, RulesAndComparisons) {
    const Lines up_to_date = {"Your software is up to date!", "Thankyou for using the update feature."};
    const Lines not_found = {"Connection error:", "Version data not found."};
    const ReplyCase cases[] = {
        {"1.6\n", {"New version 1.6.0 is available!", "Opening website..."}, true},
        {"2.0.0\r\n", {"New version 2.0.0 is available!", "Opening website..."}, true},
        {"1.5.1", {"New version 1.5.1 is available!", "Opening website..."}, true},
        {"1.5", up_to_date, false},
        {"1.5.0.7", up_to_date, false},
        {"1.5.0\n", up_to_date, false},
        {"01.4",
         {"Your software is very up to date (beta?)", "'New' version is 1.4.0: your version is 1.5.0"},
         false},
        // Passes the form check but does not decode: 0.0.0, so "older".
        {"1.x",
         {"Your software is very up to date (beta?)", "'New' version is 0.0.0: your version is 1.5.0"},
         false},
        {".1.5", not_found, false},
        {"15", not_found, false},
        {"15\n", not_found, false},
        {"\n", not_found, false},
        {"", not_found, false},
        {"1", not_found, false},
        {"1.",
         {"Your software is very up to date (beta?)", "'New' version is 0.0.0: your version is 1.5.0"},
         false},
        {"1.50000000",
         {"New version 1.50000000.0 is available!", "Opening website..."},
         true},                              // ten characters
        {"1.500000000", not_found, false},   // eleven
        {"1.5.0.7.89\n", not_found, false},  // eleven with its line end
        {"v1.6", not_found, false},
        {"1.6\x01\n", not_found, false},
        {"1.6\r\n", {"New version 1.6.0 is available!", "Opening website..."}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("reply \"" + c.reply + "\"");
        Update_Verdict verdict = Judge_Update_Reply(c.reply);
        EXPECT_EQ(verdict.lines, c.lines);
        EXPECT_EQ(verdict.newer, c.newer);
    }
}

// ---- A local web server -------------------------------------------------------------

// Answers each connection on 127.0.0.1 with the raw reply kept for the requested path (404
// for others); the path "/silent..." gets no answer at all, until the client hangs up.
class ReplyServer {
  public:
    // The keys of the map are the request targets exactly as the client sends them, query
    // included, such as "/same?a=2".
    explicit ReplyServer(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so bind takes a free port that the system
        // picks. getsockname then writes the real one back, and Url needs it.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        // The thread starts last because Serve uses listener_ and replies_ at once and without a
        // lock. Neither is changed again while it runs, apart from the destructor closing the
        // listener.
        thread_ = std::thread([this] { Serve(); });
    }
    // The shutdown makes an accept that is blocked in Serve fail, which ends the thread's loop,
    // and the join waits for that. Without the join the destructor of a running std::thread would
    // terminate the program. A client still being served delays the join until it hangs up or its
    // receives time out.
    ~ReplyServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    // Runs on the server's own thread and serves one connection after another; further clients
    // wait in the listen queue. A connection is held until the client closes it, so a reply has to
    // tell the client by itself where it ends.
    void Serve() {
        for (;;) {
            int client = ::accept(listener_, nullptr, nullptr);
            // A failed accept is the signal to stop, as the destructor brings it about.
            if (client < 0) return;
            // Bounds the wait for a client that neither asks nor hangs up.
            timeval guard{30, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
            std::string request;
            char buffer[1024];
            // A request may arrive in several pieces, so reading goes on until the blank line that
            // ends the headers. A hang-up, an error or the timeout also ends it, with whatever has
            // come so far.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // Skips the four characters of "GET " and takes the text up to the next space. In "GET
            // /same?a=2 HTTP/1.1" that space is at 13, so nine characters are taken: "/same?a=2".
            // Without a second space the count becomes huge and substr stops at the end of the
            // text. A request of four characters or fewer gives an empty path.
            std::string path = request.size() > 4 ? request.substr(4, request.find(' ', 4) - 4) : "";
            // The silent path skips the reply but still goes on to the wait below, so the client
            // sees an open connection on which nothing comes.
            if (!path.starts_with("/silent")) {
                auto reply = replies_.find(path);
                std::string text = reply != replies_.end()
                                       ? reply->second
                                       : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
            }
            // Waits for the client to hang up.
            while (::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(client);
        }
    }

    std::map<std::string, std::string> replies_;
    // Used by both threads: Serve blocks on it in accept while the destructor shuts it down.
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Content-Length is essential here: Serve keeps the connection open until the client hangs up, so
// the client must learn from the length that the body is complete. It counts bytes, so a body with
// a zero byte in it arrives whole. "Connection: close" asks the client not to keep the connection
// for later.
std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// A port on which nobody listens.
int Closed_Port() {
    // The socket is bound to port 0, so the system picks a free one, and its number is read before
    // the close gives it back. As listen is never called, a connection to that port is refused.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// A stand-in for the desktop's opener, first on PATH, that appends each address it is given
// to a file, one line each.
class StubOpener {
  public:
    // The script must exist and be executable before PATH names its directory. "$*" joins the
    // arguments into one line, so one start of the opener gives one line in the note.
    StubOpener() {
        testing::Write_File(dir_ / "xdg-open",
                            "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + Note().string() + "'\n");
        fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
        const char* old = std::getenv("PATH");
        // The directory goes in front so that this xdg-open is found before one installed on the
        // machine. The old search path stays behind it, with a plain default when PATH is unset.
        path_.emplace("PATH", dir_.path().string() + ":" + (old ? old : "/usr/bin:/bin"));
    }
    fs::path Note() const { return dir_ / "opened"; }
    // The addresses opened so far, after waiting (bounded) until there are at least `count`.
    Lines Opened(std::size_t count) const {
        // The opener is a process of its own and may write its line after the call that started it
        // has returned, so the note is read again and again. 3000 rounds of 10 ms bound this to
        // about 30 seconds. After that the lines found so far are returned, and the caller's
        // comparison fails instead of hanging. A note that doesn't exist yet counts as empty.
        Lines lines;
        for (int i = 0; i < 3000; ++i) {
            lines.clear();
            std::istringstream text(testing::Read_File(Note()).value_or(""));
            for (std::string line; std::getline(text, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            SDL_Delay(10);
        }
        return lines;
    }

  private:
    // Declared before path_, and members are destroyed in reverse order, so the guard on PATH goes
    // before the directory it points to.
    testing::TempDir dir_;
    // Optional because the guard is made in the constructor's body, once the script is in place.
    std::optional<testing::EnvGuard> path_;
};

// ---- The update check in a window ---------------------------------------------------

class UpdateFeatureTest : public ::testing::Test {
  protected:
    // Builds a real window for each test, since the check draws its messages and waits for input
    // there. The data directory is set before Initialise, and the menu picture is loaded once the
    // window is open.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is unset)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // TTF_Init runs only if no earlier test has done it, as TearDown doesn't undo it. The
        // video subsystem is counted by SDL, so its start here is paired with the quit in
        // TearDown.
        ASSERT_EQ(TTF_WasInit() || TTF_Init() == 0, true) << TTF_GetError();
        // Copied before Initialise and the test itself can touch the global settings; TearDown
        // puts the copy back for the tests that follow.
        saved = cfg;
        // Starts from an empty Resource, so nothing that an earlier test set or loaded there
        // carries over.
        Resources() = Resource{};
        Resources().Set_Preferred_Files(data_dir / "no-such-font.ttf", data_dir / "no-such-icon.xpm");
        Set_DATA_DIR(data_dir);
        No_Sound();
        Initialise();
        events.Open_Window(1024, 768, true);
        events.Show_Window("Tolvane update test");
        menu_image = Load_Image(Images::mainmenu);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp has skipped the test. This must therefore be
        // the same condition as in SetUp, or it would undo what was never set up.
        if (!std::getenv("DISPLAY")) return;
        events.Close_Window();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        cfg = saved;
    }

    // Puts an event into the queue before a check starts, so it is already waiting when the check
    // comes to its pause. SDL copies the event, so the local one may go out of scope. A close
    // needs no more than its type.
    static void Push(SDL_EventType type) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_KEYDOWN) e.key.keysym.sym = SDLK_SPACE;
        if (type == SDL_MOUSEBUTTONDOWN) e.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&e);
    }

    struct Run {
        bool newer;  // only known when Update_Feature was called on its own
        Lines lines;
        double seconds;
    };
    // Runs the check against `endpoint` and notes the lines it showed: the whole command of the
    // title screen (which opens the page of a newer version), or Update_Feature alone.
    Run Check(const std::string& endpoint, bool whole_command = true) {
        // The endpoint reaches the check through this environment variable, so it must be set
        // before the call below and stay set until it returns.
        testing::EnvGuard url("TOLVANE_UPDATE_URL", endpoint);
        ::testing::internal::CaptureStdout();
        auto start = std::chrono::steady_clock::now();
        // Stays false when the whole command runs, as Check_For_Updates gives no verdict back
        // here.
        bool newer = false;
        if (whole_command) {
            Check_For_Updates(menu_image, events);
        } else {
            newer = Update_Feature(menu_image, events);
        }
        // Measured before the captured output is read, so it covers the connection and the pause
        // on the screen but not the test's own work.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The messages are drawn in the window but also go to standard output, and that is where
        // the test reads them. This call also ends the capture, so it has to be reached on each
        // run.
        std::istringstream text(::testing::internal::GetCapturedStdout());
        Lines lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return {newer, lines, seconds};
    }

    const fs::path data_dir = fs::path(TOLVANE_BINARY_DIR) / "data";
    Events events;
    Config saved;
    SurfaceType menu_image;
};

// A second line of "*" stands for a failure whose reason comes from the network library: the test
// then checks just the fixed words in front of it.
struct EndpointCase {
    std::string path;  // the endpoint; the check appends "a=2"
    Lines lines;       // after "Connecting to Website..."
};

TEST_F(UpdateFeatureTest, RepliesOfTheEndpoint) {
    // A body far beyond the ten characters that a version may have; it must end as an ordinary
    // "not found".
    const std::string huge(100000, '7');
    // The keys carry the "a=2" that the check appends. "/missing" has no entry on purpose, which
    // gives the 404. The length of 7 in "/binary" is needed because a zero byte follows "1.6" and
    // would otherwise end the string. "/to-file" tries to lead the check to a file on the machine,
    // which has to be reported as a failed check.
    ReplyServer server({
        {"/newer?a=2", Ok("1.6\n")},
        {"/same?a=2", Ok("1.5")},
        {"/fourth-part?a=2", Ok("1.5.0.7")},
        {"/older?a=2", Ok("01.4")},
        {"/leading-point?a=2", Ok(".1.5")},
        {"/no-point?a=2", Ok("15")},
        {"/empty-line?a=2", Ok("\n")},
        {"/eleven?a=2", Ok("1.500000000")},
        {"/huge?a=2", Ok(huge)},
        {"/binary?a=2", Ok(std::string("1.6\0\x01\x02\n", 7))},
        {"/not-ascii?a=2", Ok("1.6\xc3\xa9\n")},
        {"/to-file?a=2", "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n"},
    });
    const Lines not_found = {"Connection error:", "Version data not found."};
    const EndpointCase cases[] = {
        {server.Url("/same?"), {"Your software is up to date!", "Thankyou for using the update feature."}},
        {server.Url("/fourth-part?"),
         {"Your software is up to date!", "Thankyou for using the update feature."}},
        {server.Url("/older?"),
         {"Your software is very up to date (beta?)", "'New' version is 1.4.0: your version is 1.5.0"}},
        {server.Url("/leading-point?"), not_found},
        {server.Url("/no-point?"), not_found},
        {server.Url("/empty-line?"), not_found},
        {server.Url("/eleven?"), not_found},
        {server.Url("/huge?"), not_found},
        {server.Url("/binary?"), not_found},
        {server.Url("/missing?"),
         {"Connection error:", "The update check failed: The requested URL returned error: 404"}},
        {server.Url("/not-ascii?"),
         {"Connection error:", "The update check failed: the reply is not ASCII text"}},
        {server.Url("/to-file?"), {"Connection error:", "*"}},
        {"http://127.0.0.1:" + std::to_string(Closed_Port()) + "/?", {"Connection error:", "*"}},
        {server.Url("/newer?"), {"New version 1.6.0 is available!", "Opening website..."}},
    };
    // Made before the loop so that it stands first on PATH during all the checks; a page opened by
    // a wrong verdict would show up in its note too.
    StubOpener opener;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Push(SDL_KEYDOWN);  // ends the wait at once
        Run run = Check(c.path);
        // The lines are indexed below, so a wrong count has to stop the test here.
        ASSERT_EQ(run.lines.size(), 3u);
        EXPECT_EQ(run.lines[0], "Connecting to Website...");
        EXPECT_EQ(run.lines[1], c.lines[0]);
        if (c.lines[1] == "*") {
            EXPECT_TRUE(run.lines[2].starts_with("The update check failed: ")) << run.lines[2];
        } else {
            EXPECT_EQ(run.lines[2], c.lines[1]);
        }
        EXPECT_LT(run.seconds, 3.0) << "a key press ends the wait";
    }
    // Only the newer version opened a page: the endpoint with the running version.
    EXPECT_EQ(opener.Opened(1), (Lines{server.Url("/newer?v=1.5.0")}));
    Push(SDL_KEYDOWN);
    // Update_Feature on its own returns the verdict that the whole command keeps to itself, so
    // both answers are checked directly.
    EXPECT_TRUE(Check(server.Url("/newer?"), false).newer);
    Push(SDL_KEYDOWN);
    EXPECT_FALSE(Check(server.Url("/same?"), false).newer);
    EXPECT_FALSE(Save_PNG(SurfaceType::From_Window(events.window()),
                          fs::path(TOLVANE_BINARY_DIR) / "update-check.png"));
}

TEST_F(UpdateFeatureTest, ViewManualWithoutAnOpenerSaysWhereTheManualIs) {
    testing::TempDir dir;  // the search path: no opener in it
    // Replaces the search path instead of adding to it, so an xdg-open installed on the machine
    // can't be found.
    testing::EnvGuard path("PATH", dir.path().string());
    const fs::path installed = dir / "manual.pdf";
    // The file must exist: View_Manual takes the installed copy first, and without it the last
    // line would name another place.
    testing::Write_File(installed, "%PDF-1.4\n");
    Push(SDL_KEYDOWN);  // ends the wait at once
    ::testing::internal::CaptureStdout();
    View_Manual(menu_image, events, installed);
    std::istringstream text(::testing::internal::GetCapturedStdout());
    Lines lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    EXPECT_EQ(lines,
              (Lines{"The manual could not be opened.", "Unable to start xdg-open: No such file or directory",
                     "The manual is at", installed.string()}));
    EXPECT_FALSE(Save_PNG(SurfaceType::From_Window(events.window()),
                          fs::path(TOLVANE_BINARY_DIR) / "manual-not-opened.png"));
}

TEST_F(UpdateFeatureTest, ServerThatNeverAnswersEndsWithinTheLimit) {
    // No replies are needed, since Serve recognises "/silent" before it looks in the map.
    ReplyServer server({});
    // The click is there to end the pause after the error message. It doesn't cut the connection
    // attempt short, which the lower bound on the time below confirms.
    Push(SDL_MOUSEBUTTONDOWN);
    Run run = Check(server.Url("/silent?"), false);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[1], "Connection error:");
    EXPECT_TRUE(run.lines[2].starts_with("The update check failed: ")) << run.lines[2];
    EXPECT_FALSE(run.newer);
    // The connection is given up after 10 seconds, with a second's allowance below. The upper
    // bound of 14 also shows that the click was used: 10 seconds plus the full pause of four would
    // miss it. The server's own guard of 30 seconds is too long to end the connection first.
    EXPECT_GE(run.seconds, 9.0);
    EXPECT_LT(run.seconds, 14.0) << "bounded by the 10-second limit, not by the server";
}

TEST_F(UpdateFeatureTest, WaitLastsFourSecondsAndACloseIsUsedUp) {
    ReplyServer server({{"/same?a=2", Ok("1.5\n")}});
    // Nothing is pushed beforehand, so the pause runs its full length.
    Run waited = Check(server.Url("/same?"));
    EXPECT_GE(waited.seconds, 3.9) << "nothing pressed: the whole wait";
    EXPECT_LT(waited.seconds, 8.0);

    Push(SDL_QUIT);
    Run closed = Check(server.Url("/same?"));
    // Below the four seconds of a full pause, so the close must have cut it short.
    EXPECT_LT(closed.seconds, 3.0) << "a close ends the wait";
    // Empties the queue until poll reports EMPTY. Other kinds of event may turn up and are passed
    // over; a QUIT among them would mean that the check had left the close for the title screen.
    for (Event e = events.poll(); e.type != Event_Kind::EMPTY; e = events.poll()) {
        EXPECT_NE(e.type, Event_Kind::QUIT) << "the close must not reach the title screen";
    }
}

// ---- The manual ---------------------------------------------------------------------

TEST(ManualTest, InstalledThenWorkingDirectoryThenWebAddress) {
    testing::TempDir dir;
    fs::create_directory(dir / "installed");
    fs::create_directory(dir / "work dir");
    const fs::path installed = dir / "installed" / "manual.pdf";
    const fs::path local = dir / "work dir" / "manual.pdf";
    // View_Manual looks for manual.pdf in the working directory, so the process itself has to move
    // there.
    testing::CwdGuard cwd(dir / "work dir");
    // The space and the ";" must reach the opener unchanged. If the address went through a shell,
    // the ";" would end the command there and the note would hold a shorter address.
    testing::EnvGuard web("TOLVANE_MANUAL_URL", "http://127.0.0.1:9/tolvane manual?x=1;true");
    StubOpener opener;
    Events events;                 // no window: nothing to minimise
    const SurfaceType no_picture;  // only drawn on when the opener cannot start

    // Neither file: the web address.
    View_Manual(no_picture, events, installed);
    // Waiting for the note after each start keeps its lines in order, because the openers run as
    // separate processes and could otherwise overtake one another.
    ASSERT_EQ(opener.Opened(1).size(), 1u);
    // Only the working directory's copy (a directory of that name does not count).
    testing::Write_File(local, "%PDF-1.4\n");
    // Stands in the place of the installed manual, so the next call has to look past it to the
    // local copy.
    fs::create_directory(dir / "installed" / "manual.pdf");
    View_Manual(no_picture, events, installed);
    ASSERT_EQ(opener.Opened(2).size(), 2u);
    // Both: the installed one.
    fs::remove(installed);
    // The directory had to be removed first, as a file can't be created under a name that a
    // directory holds.
    testing::Write_File(installed, "%PDF-1.4\n");
    View_Manual(no_picture, events, installed);

    EXPECT_EQ(opener.Opened(3),
              (Lines{"http://127.0.0.1:9/tolvane manual?x=1;true", File_URI(local), File_URI(installed)}));
    // Manual_Address makes the same choice but opens nothing, so the opener's note stays as it
    // was.
    EXPECT_EQ(Manual_Address(installed), File_URI(installed));
    // The working directory's name has a space, which the address carries encoded.
    EXPECT_NE(File_URI(local).find("/work%20dir/manual.pdf"), std::string::npos) << File_URI(local);
}

TEST(ManualTest, FileAddressesPercentEncodeEveryAwkwardByte) {
    // Letters, digits, "/" and "-", ".", "_", "~" stay as they are; any other byte becomes "%" and
    // two upper-case hex digits. The encoding goes by bytes and not by characters: "ü" is C3 BC in
    // UTF-8 and gives "%C3%BC", and a tab gives "%09" with its leading zero.
    const struct {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/usr/share/doc/tolvane/manual.pdf", "file:///usr/share/doc/tolvane/manual.pdf"},
        {"/home/a b/manual.pdf", "file:///home/a%20b/manual.pdf"},
        {"/home/#1/manual.pdf", "file:///home/%231/manual.pdf"},
        {"/home/100%/manual.pdf", "file:///home/100%25/manual.pdf"},
        {"/home/what?x=1&y/manual.pdf", "file:///home/what%3Fx%3D1%26y/manual.pdf"},
        {"/home/semi;colon,comma+plus/manual.pdf", "file:///home/semi%3Bcolon%2Ccomma%2Bplus/manual.pdf"},
        {"/home/quote\"'back\\slash/manual.pdf", "file:///home/quote%22%27back%5Cslash/manual.pdf"},
        {"/home/tab\tnew\nline/m.pdf", "file:///home/tab%09new%0Aline/m.pdf"},
        {"/home/j\xC3\xBCrgen/manual.pdf", "file:///home/j%C3%BCrgen/manual.pdf"},
        {"/keep/-._~/manual.pdf", "file:///keep/-._~/manual.pdf"},
        {"/brackets/[x]@host:1/manual.pdf", "file:///brackets/%5Bx%5D%40host%3A1/manual.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(File_URI(fs::path(c.path)), c.uri);
    }
}

// The entries that the manual lists after `opening` (".IP" lines up to the next ".PP" or
// section), as (keys, label): "\fBEscape\fP, \fBF10\fP \(em Exit" gives ({"Escape", "F10"}, "Exit").
std::vector<std::pair<Lines, std::string>> Manual_Entries(const std::string& manual,
                                                          const std::string& opening) {
    std::vector<std::pair<Lines, std::string>> entries;
    std::size_t at = manual.find(opening);
    // A sentence that the manual no longer has gives an empty list, so the caller fails on the
    // first menu entry it looks up.
    if (at == std::string::npos) return entries;
    std::istringstream text(manual.substr(at + opening.size()));
    // The first group takes the keys with their font marks, the second the label; the number after
    // the quotes is required but not kept. The raw string needs its own delimiter "re" because the
    // pattern contains )" itself, which would end a plain one.
    const std::regex entry(R"re(^\.IP "(.*) \\\(em (.*)" \d+$)re");
    for (std::string line; std::getline(text, line);) {
        // Without this stop the entries of later lists would be counted for this menu as well.
        if (line.starts_with(".PP") || line.starts_with(".NH")) break;
        std::smatch m;
        if (!std::regex_match(line, m, entry)) continue;
        // Drops the font marks, so "\fBEscape\fP, \fBF10\fP" becomes "Escape, F10". The loop below
        // splits that at the comma and cuts the leading space off " F10".
        std::string keys = std::regex_replace(m[1].str(), std::regex(R"(\\f[BP])"), "");
        Lines names;
        std::istringstream split(keys);
        for (std::string name; std::getline(split, name, ',');)
            names.push_back(name.substr(name.find_first_not_of(' ')));
        entries.push_back({names, m[2].str()});
    }
    return entries;
}

int Key_Named(const std::string& name) {
    if (name == "Escape") return SDLK_ESCAPE;
    if (name == "F10") return SDLK_F10;
    // A single letter counts the same in either case, as SDL names letter keys by their lower
    // case: "N" becomes "n", 13 places after "a", which gives SDLK_n. Other names end as
    // SDLK_UNKNOWN, so a misspelt key shows up as a mismatch.
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
        return SDLK_a + (std::tolower(static_cast<unsigned char>(name[0])) - 'a');
    return SDLK_UNKNOWN;
}

// The manual's lists of menu entries name each entry's label and keys as the menus have them,
// and it speaks of underlined keys only if a menu marks its hot keys.
TEST(ManualTest, TheManualDescribesTheMenusAsTheyAre) {
    const std::string manual =
        testing::Read_File(fs::path(TOLVANE_SOURCE_DIR) / "doc" / "manual.ms").value_or("");
    // An unreadable manual gives an empty text, and stopping here names that cause instead of a
    // missing entry.
    ASSERT_FALSE(manual.empty());
    struct Case {
        const char* opening;
        std::vector<MenuItem> items;
    };
    // The openings are found in the manual word for word, so rewording one of these sentences
    // there means changing it here.
    const Case cases[] = {
        {"The title screen shows the main menu.", Main_Menu_Items(true)},
        {"pauses the game and offers:", In_Game_Menu_Items(false)},
        {"Either way the game stops and offers:", End_Menu_Items()},
    };
    // Gathered over all three menus, because the check on the word "underlined" at the end is made
    // once for the whole manual.
    bool marked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        const auto entries = Manual_Entries(manual, c.opening);
        std::size_t listed = 0;
        for (const MenuItem& item : c.items) {
            // Skips items without a label or a command. The sound switch is left out of the
            // comparison of labels and keys, and is counted separately at the end.
            if (!item.label || !item.command || item == TOGGLE_SOUND) continue;
            marked = marked || item.label->find('&') != std::string::npos;
            ++listed;
            // Labels are compared in full, so an "&" in a menu's label must stand in the manual's
            // entry too.
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [&](const auto& e) { return e.second == *item.label; });
            ASSERT_NE(it, entries.end()) << "the manual does not list " << *item.label;
            std::vector<int> keys;
            for (const std::string& name : it->first) keys.push_back(Key_Named(name));
            // Both sides are vectors, so the manual has to give the keys in the same order as the
            // menu.
            EXPECT_EQ(keys, item.hotkeys) << *item.label;
        }
        // Every entry listed but the sound switch is a real one.
        const bool sound = std::find(c.items.begin(), c.items.end(), TOGGLE_SOUND) != c.items.end();
        // Guards the other direction: the loop finds menu commands that the manual lacks, and this
        // count finds manual entries that the menu lacks. The main menu lists eight commands here
        // besides the sound switch, so the manual must have nine entries.
        EXPECT_EQ(entries.size(), listed + (sound ? 1 : 0));
    }
    // Works both ways: the manual must speak of underlined keys if a label has an "&", and must
    // not if none has.
    EXPECT_EQ(manual.find("underlined") != std::string::npos, marked);
}

}  // namespace
}  // namespace tolvane
