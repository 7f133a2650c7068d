// The message list shown over the bottom-left corner of the map view: posting with a day
// stamp, ageing, drawing and undrawing, and re-rendering when the screen height changes.
#pragma once

#include <string>
#include <vector>

#include "base/game_types.h"
#include "canvas/surface.h"

namespace tolvane {

inline constexpr int MSG_MAX = 5;
inline constexpr int MSG_MARGIN = 5;
inline constexpr int MSG_EXPIRY_TIME = 200;
// The colour of a message posted without one: a mid grey.
inline constexpr Colour MAIL_DEFAULT_COLOUR{128, 128, 128};

struct Message {
    Message(std::string text, Colour colour);

    // Renders the text anew in the current font and forgets what the message covered.
    void Render();

    std::string text;
    Colour colour;
    int expiry_countdown = MSG_EXPIRY_TIME;
    SurfaceType draw;
    // The pixels the message covered when last drawn, and where.
    SurfaceType undraw;
    RectType area{0, 0, 1, 1};
    // Drawn since the last render and not yet undrawn: only then does `undraw` hold pixels
    // to give back (a message posted between Draw_Mail and Undraw_Mail has none).
    bool drawn = false;
};

class Mail {
  public:
    void Initialise();
    // Stores the game day truncated toward zero.
    void Set_Day(double day);
    // Stamps the text with the day, keeps it and writes it to standard output.
    void New_Mail(const std::string& text, Colour colour = MAIL_DEFAULT_COLOUR);
    void Expire_Messages();
    void Draw_Mail(SurfaceType& output);
    void Undraw_Mail(SurfaceType& output);
    // The texts, oldest first, joined by newlines.
    std::string Get_Messages() const;
    void Render();

    std::vector<Message> messages;
    int day = 0;
};

// The module-wide message list.
Mail& The_Mail();

void Initialise_Mail();
void Set_Mail_Day(double day);
void Expire_Messages();
void Draw_Mail(SurfaceType& output);
void Undraw_Mail(SurfaceType& output);
std::string Get_Messages();
void Render_Mail();

// Routes the core's New_Mail to the module-wide list and joins the screen-height
// notification as its last step (re-rendering the messages). Uninstall_Mail undoes both.
void Install_Mail();
void Uninstall_Mail();

}  // namespace tolvane
