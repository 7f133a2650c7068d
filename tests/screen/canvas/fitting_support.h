// Whether translated texts fit where they are drawn: each text is measured with the game's
// font at 768 lines, in every language of po/LINGUAS read from the build's catalogues, and
// every one wider than its room is reported with its language and its place.
//
// A screen's texts come in as a Text_Source: a function that builds the screen's texts in
// the language chosen when it is called (through the code that draws them, so that a
// translation shows up as it would on the screen) and says how wide each is and how wide
// it may be.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "screen/canvas/media_support.h"

namespace tolvane::testing_media {

// One text as drawn: where, what, its width and the room it has, in pixels.
struct Drawn_Text {
    std::string place;
    std::string text;
    int width = 0;
    int room = 0;
};

using Text_Source = std::function<std::vector<Drawn_Text>()>;

// The game's font and drawing sizes at 768 lines, from a data directory of its own, while it
// lives.
class Fonts_At_768 {
  public:
    Fonts_At_768();
    ~Fonts_At_768();
    Fonts_At_768(const Fonts_At_768&) = delete;
    Fonts_At_768& operator=(const Fonts_At_768&) = delete;

  private:
    Text_Library ttf;
    Temp_Dir dir;
};

// The languages to measure: English first ("" for it), then every code of po/LINGUAS.
std::vector<std::string> Fitting_Languages();

// The width of `text` in the game's font at `legacy_size`, as Render_Text draws it, at the
// current screen height.
int Text_Width(const std::string& text, int legacy_size);

// `text` as drawn in lines wrapped to `room` (as the messages and lessons are): one
// Drawn_Text for each line, which is wider than the room only where one word is.
std::vector<Drawn_Text> Wrapped_Lines(const std::string& place, const std::string& text, int legacy_size, int room);

// Runs every source at 768 lines in every language and gives one line for each text that
// does not fit: "de: Title menu: 'Neues Spiel spielen' is 530 pixels wide in 512", with
// Fonts_At_768 of its own.
std::vector<std::string> Misfits(const std::vector<Text_Source>& sources);

}  // namespace tolvane::testing_media
