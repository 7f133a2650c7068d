// The title screen's commands that leave the menu for a moment: the manual and the update check.
#include "app/main_menu.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <system_error>
#include <tuple>

#include "base/language.h"
#include "base/version.h"
#include "canvas/font.h"
#include "canvas/render.h"

namespace tolvane {

namespace {

constexpr int LINE_FONT_SIZE = 24;
constexpr int WAIT_MS = 4000;
constexpr int WAIT_STEP_MS = 40;

// Draws `menu_image` and the lines over it, white on a black shadow, from the screen's
// vertical centre downwards, and presents the window. Each line is printed as well.
void Show_Lines(const SurfaceType& menu_image, Events& event, const std::vector<std::string>& lines) {
    SurfaceType screen = event.resurface();
    screen.Blit(menu_image, {0, 0});
    int y = screen.height() / 2;
    bool first = true;
    for (const auto& line : lines) {
        std::cout << line << '\n';
        SurfaceType white = Render_Text(line, LINE_FONT_SIZE, Colour{255, 255, 255});
        SurfaceType black = Render_Text(line, LINE_FONT_SIZE, Colour{0, 0, 0});
        // The first line is centred on the screen's middle; the others follow below it.
        if (first) y -= white.height() / 2;
        first = false;
        int x = (screen.width() - white.width()) / 2;
        screen.Blit(black, {x, y});
        screen.Blit(white, {x + 2, y - 2});
        y += white.height();
    }
    std::cout << std::flush;
    event.Update_Window();
}

// Waits up to WAIT_MS for a key, a mouse button or a close; the event that ends the wait is
// used up, so a close here does not reach the title screen. A logout's close does: the event
// source remembers it (Close_Signalled), and the title screen leaves.
void Wait_For_Input(Events& event) {
    for (int left = WAIT_MS; left > 0; left -= WAIT_STEP_MS) {
        for (Event e = event.poll(); e.type != Event_Kind::EMPTY; e = event.poll()) {
            if (e.type == Event_Kind::KEY_DOWN || e.type == Event_Kind::MOUSE_BUTTON_DOWN ||
                e.type == Event_Kind::QUIT) {
                return;
            }
        }
        SDL_Delay(WAIT_STEP_MS);
    }
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

Update_Verdict Update_Error(std::string text) { return {{tr("Connection error:"), std::move(text)}, false}; }

Update_Verdict Judge_Update_Reply(std::string_view reply) {
    // The reply's line end, if any, counts towards its length. Control characters before it
    // (a binary reply) make it no version either.
    std::string_view text = reply;
    if (text.ends_with('\n')) text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);
    bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
    bool well_formed = printable && reply.size() >= 2 && reply.size() <= 10 &&
                       std::isdigit(static_cast<unsigned char>(reply.front())) &&
                       reply.find('.', 1) != std::string_view::npos;
    if (!well_formed) return Update_Error(tr("Version data not found."));

    VersionType newer = Decode(reply);
    const std::string new_text = Encode(newer);
    const std::string old_text = Encode(VERSION);
    auto triple = [](const VersionType& v) { return std::tuple(v.major, v.minor, v.increment); };
    if (triple(newer) == triple(VERSION)) {
        return {{tr("Your software is up to date!"), tr("Thankyou for using the update feature.")}, false};
    }
    if (triple(newer) > triple(VERSION)) {
        return {{tr_f("New version %s is available!", new_text.c_str()), tr("Opening website...")}, true};
    }
    return {{tr("Your software is very up to date (beta?)"),
             tr_f("'New' version is %s: your version is %s", new_text.c_str(), old_text.c_str())},
            false};
}

void Show_Message(const SurfaceType& menu_image, Events& event, const std::vector<std::string>& lines) {
    Show_Lines(menu_image, event, lines);
    Wait_For_Input(event);
}

bool Update_Feature(const SurfaceType& menu_image, Events& event) {
    Show_Lines(menu_image, event, {tr("Connecting to Website...")});
    Update_Verdict verdict;
    try {
        verdict = Judge_Update_Reply(event.check_update(CGISCRIPT() + "a=2"));
    } catch (const UpdateCheckError& e) {
        verdict = Update_Error(e.what());
    }
    Show_Lines(menu_image, event, verdict.lines);
    Wait_For_Input(event);
    return verdict.newer;
}

void Check_For_Updates(const SurfaceType& menu_image, Events& event) {
    // A logout during the check leaves no browser opening behind.
    if (!Update_Feature(menu_image, event) || event.Close_Signalled()) return;
    if (const auto failure = event.webbrowser_open(CGISCRIPT() + "v=" + Encode(VERSION))) {
        Show_Lines(menu_image, event, {*failure});
        Wait_For_Input(event);
    }
}

std::string File_URI(const std::filesystem::path& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path.string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~' || byte == '/';
        if (unreserved) {
            uri += c;
        } else {
            uri += '%';
            uri += HEX[byte >> 4];
            uri += HEX[byte & 0x0F];
        }
    }
    return uri;
}

std::optional<std::filesystem::path> Manual_File(const std::filesystem::path& installed) {
    if (Exists(installed)) return installed;
    std::error_code ec;
    std::filesystem::path local = std::filesystem::current_path(ec) / "manual.pdf";
    if (!ec && Exists(local)) return local;
    return std::nullopt;
}

std::string Manual_Address(const std::filesystem::path& installed) {
    if (const auto file = Manual_File(installed)) return File_URI(*file);
    return MANUAL_URL();
}

void View_Manual(const SurfaceType& menu_image, Events& event, const std::filesystem::path& installed) {
    const std::string address = Manual_Address(installed);
    const std::optional<std::string> failure = event.webbrowser_open(address);
    if (!failure) return;
    const std::string where = address.starts_with("file://") ? address.substr(7) : address;
    Show_Lines(menu_image, event, {tr("The manual could not be opened."), *failure, tr("The manual is at"), where});
    Wait_For_Input(event);
}

}  // namespace tolvane
