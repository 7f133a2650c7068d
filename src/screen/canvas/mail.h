// The message list shown over the bottom-left corner of the map view: posting with a day
// stamp, ageing, showing over the map, and re-rendering when the screen height changes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/game_types.h"
#include "canvas/surface.h"

namespace tolvane {

inline constexpr int MSG_MAX = 5;
inline constexpr int MSG_MARGIN = 5;
// The messages' size, as Render_Text takes it.
inline constexpr int MESSAGE_FONT_SIZE = 20;
inline constexpr int MSG_EXPIRY_TIME = 200;
// The colour of a message posted without one: a mid grey.
inline constexpr Colour MAIL_DEFAULT_COLOUR{128, 128, 128};

// Splits `text` into lines no wider than `width` as `measure` finds them: between words
// where it can, inside a word only when the word alone is wider. Without room (a width of 0
// or less) the text stays one line.
std::vector<std::string> Wrap_Text(const std::string& text, int width,
                                   const std::function<int(const std::string&)>& measure);

struct Message {
    Message(std::string text, Colour colour);

    // Renders the text anew in the current font, in lines no wider than `wrap_width` (none:
    // one line).
    void Render();

    std::string text;
    Colour colour;
    int expiry_countdown = MSG_EXPIRY_TIME;
    // The widest a line may be: the room across the view it was last shown on.
    int wrap_width = 0;
    SurfaceType draw;
    // Where the message is shown on the view, while `shown`.
    RectType area{0, 0, 0, 0};
    bool shown = false;
};

class Mail {
  public:
    void Initialise();
    // Stores the game day truncated toward zero.
    void Set_Day(double day);
    // Stamps the text with the day, keeps it and writes it to standard output. The oldest
    // beyond the newest MSG_MAX go at once.
    void New_Mail(const std::string& text, Colour colour = MAIL_DEFAULT_COLOUR);
    void Expire_Messages();
    // Shows the messages over the bottom-left corner of `view`, the newest lowest, stacked up
    // from `floor` (the view's foot by default), each wrapped to fit across the view. `layer`
    // holds what lies beneath them: it has the view's size and pixel format, and the view
    // equals it wherever no message is shown. `changed` lists the areas of the view just
    // copied afresh from the layer (none: all of it), where the messages are drawn again;
    // elsewhere they stay as they are. Returns the other areas of the view that changed:
    // where messages came, went or moved.
    std::vector<RectType> Show(SurfaceType& view, const SurfaceType& layer,
                               const std::optional<std::vector<RectType>>& changed,
                               std::optional<int> floor = std::nullopt);
    // Where messages are shown now.
    std::vector<RectType> Shown_Areas() const;
    // The texts, oldest first, joined by newlines.
    std::string Get_Messages() const;
    void Render();

    std::vector<Message> messages;
    int day = 0;

  private:
    // Forgets a message: where it was shown is given back to the layer at the next Show.
    void Vacate(const Message& message);

    std::vector<RectType> vacated;
};

// The module-wide message list.
Mail& The_Mail();

void Initialise_Mail();
void Set_Mail_Day(double day);
void Expire_Messages();
std::vector<RectType> Show_Mail(SurfaceType& view, const SurfaceType& layer,
                                const std::optional<std::vector<RectType>>& changed,
                                std::optional<int> floor = std::nullopt);
std::string Get_Messages();
void Render_Mail();

// Routes the core's New_Mail to the module-wide list and joins the screen-height
// notification as its last step (re-rendering the messages). Uninstall_Mail undoes both.
void Install_Mail();
void Uninstall_Mail();

}  // namespace tolvane
