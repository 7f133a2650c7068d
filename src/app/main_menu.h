// The title screen: its menus and loop, opening the manual and checking the web for a newer
// version.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/primitives.h"
#include "canvas/events.h"
#include "canvas/frame_clock.h"
#include "canvas/surface.h"
#include "play/unfinished_game.h"

namespace tolvane {

// What an update check has to say: the lines to show, and whether a newer version is out.
struct Update_Verdict {
    std::vector<std::string> lines;
    bool newer = false;
    bool operator==(const Update_Verdict&) const = default;
};

// Judges the update endpoint's reply against VERSION. A reply of the wrong form gives the
// connection error "Version data not found.".
Update_Verdict Judge_Update_Reply(std::string_view reply);

// The lines shown when the check fails: "Connection error:" and the failure's text.
Update_Verdict Update_Error(std::string text);

// Runs the update check over the title picture `menu_image`: shows "Connecting to Website...",
// asks the endpoint, shows the verdict and waits up to 4 seconds for a key, a button or a
// close (which is used up, so it does not end the program). Every shown line is also printed.
// True when a newer version is available.
// The title screen's menus: main (with "Continue" first when there is an autosave to
// continue) and level.
std::vector<MenuItem> Main_Menu_Items(bool continue_entry);
std::vector<MenuItem> Level_Menu_Items();

// The menu of the question asked before a new game (or, `restoring`, a restored one) takes
// the place of the unfinished game (Replace_Question): go on, continue the unfinished game
// instead, or cancel.
std::vector<MenuItem> Replace_Menu_Items(bool restoring);

// The three lines of text at the top of the title screen: the program's `name`, who made
// it, and its version.
std::vector<std::string> Title_Lines(const std::string& name);

// Draws the title screen without its menu on `screen`: the picture, the game's name in large
// letters and the three lines; returns the picture alone, scaled to the screen.
SurfaceType Draw_Title(SurfaceType& screen, const std::string& name);

// Where the title screen's menus may stand on a window `width` by `height`: the right half
// (the left shows the game's name in large letters), below the three lines of text at the
// top, with a margin on every side.
RectType Title_Menu_Room(int width, int height);

// Shows the title screen until the player quits; then returns true. Games started from it
// share the frame clock.
bool Main_Menu_Loop(const std::string& name, Frame_Clock& clock, Events& event);

bool Update_Feature(const SurfaceType& menu_image, Events& event);

// Shows `lines` over the title picture (each also printed) and waits up to 4 seconds for a
// key, a button or a close, which is used up.
void Show_Message(const SurfaceType& menu_image, Events& event, const std::vector<std::string>& lines);

// Update_Feature, then the newer version's web page when there is one.
void Check_For_Updates(const SurfaceType& menu_image, Events& event);

// A "file://" address for the absolute `path`: every byte of it other than the unreserved
// characters and "/" percent-encoded, so that spaces, "#", "%" and "?" name the file itself.
std::string File_URI(const std::filesystem::path& path);

// The manual's file that "View Manual" opens: `installed` when it exists, else manual.pdf in
// the working directory when that exists, else none (the manual's web address is opened).
std::optional<std::filesystem::path> Manual_File(
    const std::filesystem::path& installed = std::filesystem::path(DEB_MANUAL));

// The address "View Manual" opens: the installed manual when `installed` exists, else
// manual.pdf in the working directory when that exists (both as File_URI), else MANUAL_URL().
std::string Manual_Address(const std::filesystem::path& installed = std::filesystem::path(DEB_MANUAL));

// Opens Manual_Address(installed) in the desktop's viewer. When no viewer can be started,
// says so over `menu_image`, with where the manual is, until a key, a click or 4 seconds.
void View_Manual(const SurfaceType& menu_image, Events& event,
                 const std::filesystem::path& installed = std::filesystem::path(DEB_MANUAL));

}  // namespace tolvane
