// The message list: posting, ageing, drawing over the map view and undrawing again.
#include "canvas/mail.h"

#include <cmath>
#include <iostream>
#include <string>
#include <utility>

#include "base/feedback.h"
#include "canvas/font.h"
#include "canvas/render.h"
#include "canvas/screen_height.h"

namespace tolvane {

namespace {

constexpr int MESSAGE_FONT_SIZE = 20;

// A 1 x 1 black picture: what a message "covered" before it was first drawn.
SurfaceType Blank_Undraw() { return SurfaceType::Create_Opaque(1, 1); }

}  // namespace

Message::Message(std::string text_, Colour colour_) : text(std::move(text_)), colour(colour_) { Render(); }

void Message::Render() {
    // Messages lie over the map's light and dark ground alike: the outline gives every
    // message colour its contrast.
    draw = Render_Outlined_Text(text, MESSAGE_FONT_SIZE, colour);
    // Drawn every frame, and mostly transparent: run-length encoding skips the clear pixels.
    SDL_SetSurfaceRLE(draw.sdl(), 1);
    undraw = Blank_Undraw();
    area = {0, 0, 1, 1};
    drawn = false;
}

void Mail::Initialise() {
    messages.clear();
    day = 0;
}

void Mail::Set_Day(double d) {
    // Truncated toward zero; a day outside the integers' range (bad input) is held at the edge.
    if (std::isnan(d)) {
        day = 0;
    } else if (d >= 2147483647.0) {
        day = 2147483647;
    } else if (d <= -2147483648.0) {
        day = -2147483647 - 1;
    } else {
        day = static_cast<int>(d);
    }
}

void Mail::New_Mail(const std::string& text, Colour colour) {
    // The stamp is unsigned, as in the game's other day texts.
    std::string stamped = "Day " + std::to_string(static_cast<unsigned>(day)) + ": " + text;
    std::cout << stamped << '\n' << std::flush;
    messages.emplace_back(std::move(stamped), colour);
}

void Mail::Expire_Messages() {
    for (auto& m : messages) --m.expiry_countdown;
    if (messages.size() > static_cast<std::size_t>(MSG_MAX)) {
        messages.erase(messages.begin(), messages.end() - MSG_MAX);
    }
    std::size_t expired = 0;
    while (expired < messages.size() && messages[expired].expiry_countdown <= 0) ++expired;
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(expired));
}

void Mail::Draw_Mail(SurfaceType& output) {
    if (!output) return;
    int y = output.height() - MSG_MARGIN;
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        Message& m = *it;
        y -= m.draw.height();
        m.area = RectType{MSG_MARGIN, y, m.draw.width(), m.draw.height()}.Clip(output.Rect());
        m.drawn = m.area.width > 0 && m.area.height > 0;
        if (!m.drawn) continue;
        // A plain copy, blitted back without blending or key, restores the pixels exactly.
        // The copy's surface is kept from frame to frame while it fits.
        if (m.undraw.width() != m.area.width || m.undraw.height() != m.area.height ||
            m.undraw.sdl()->format->format != output.sdl()->format->format) {
            m.undraw = SurfaceType::Create_Like(output, m.area.width, m.area.height);
        }
        m.undraw.Copy_Pixels(output, m.area);
        output.Blit(m.draw, m.area.topleft(), {0, 0, m.area.width, m.area.height});
    }
}

void Mail::Undraw_Mail(SurfaceType& output) {
    if (!output) return;
    for (auto& m : messages) {
        // Only what this list drew since the last render has pixels to give back.
        if (!m.drawn) continue;
        output.Blit(m.undraw, m.area.topleft());
        m.drawn = false;
    }
}

std::string Mail::Get_Messages() const {
    std::string all;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i > 0) all += '\n';
        all += messages[i].text;
    }
    return all;
}

void Mail::Render() {
    for (auto& m : messages) m.Render();
}

Mail& The_Mail() {
    static Mail mail;
    return mail;
}

void Initialise_Mail() { The_Mail().Initialise(); }
void Set_Mail_Day(double day) { The_Mail().Set_Day(day); }
void Expire_Messages() { The_Mail().Expire_Messages(); }
void Draw_Mail(SurfaceType& output) { The_Mail().Draw_Mail(output); }
void Undraw_Mail(SurfaceType& output) { The_Mail().Undraw_Mail(output); }
std::string Get_Messages() { return The_Mail().Get_Messages(); }
void Render_Mail() { The_Mail().Render(); }

void Install_Mail() {
    Set_Mail_Sink([](const std::string& text, Colour colour) { The_Mail().New_Mail(text, colour); });
    Join_Screen_Height(Screen_Height_Slot::Messages, [](int) { Render_Mail(); });
}

void Uninstall_Mail() {
    Set_Mail_Sink(nullptr);
    Join_Screen_Height(Screen_Height_Slot::Messages, nullptr);
}

}  // namespace tolvane
