// The message list: posting, ageing, drawing over the map view and undrawing again.
#include "canvas/mail.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>

#include "base/language.h"
#include "base/feedback.h"
#include "canvas/font.h"
#include "canvas/render.h"
#include "canvas/screen_height.h"

namespace tolvane {

namespace {

bool Visible(const RectType& r) { return r.width > 0 && r.height > 0; }

// The width of `text` as one outlined message line.
int Line_Width(const std::string& text) {
    int w = 0, h = 0;
    TTF_Font* font = Get_Font(MESSAGE_FONT_SIZE);
    if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w + 2 * Outline_Width(MESSAGE_FONT_SIZE);
}

// How many bytes the UTF-8 character at `at` takes.
std::size_t Char_Length(const std::string& text, std::size_t at) {
    std::size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

}  // namespace

std::vector<std::string> Wrap_Text(const std::string& text, int width,
                                   const std::function<int(const std::string&)>& measure) {
    if (width <= 0 || measure(text) <= width) return {text};
    std::vector<std::string> lines;
    std::string line;
    const auto fits = [&](const std::string& s) { return measure(s) <= width; };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word wider than the room on its own is cut where it must be, a character at a time.
        for (std::size_t c = 0; c < word.size();) {
            const std::size_t n = Char_Length(word, c);
            const std::string longer = line + word.substr(c, n);
            if (!line.empty() && !fits(longer)) {
                lines.push_back(line);
                line = word.substr(c, n);
            } else {
                line = longer;
            }
            c += n;
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

Message::Message(std::string text_, Colour colour_) : text(std::move(text_)), colour(colour_) { Render(); }

void Message::Render() {
    // Messages lie over the map's light and dark ground alike: the outline gives every
    // message colour its contrast.
    const std::vector<std::string> lines = Wrap_Text(text, wrap_width, Line_Width);
    if (lines.size() == 1) {
        draw = Render_Outlined_Text(text, MESSAGE_FONT_SIZE, colour);
    } else {
        std::vector<SurfaceType> rendered;
        int width = 0, height = 0;
        for (const std::string& line : lines) {
            rendered.push_back(Render_Outlined_Text(line, MESSAGE_FONT_SIZE, colour));
            width = std::max(width, rendered.back().width());
            height += rendered.back().height();
        }
        draw = SurfaceType::Create(width, height);
        SDL_SetSurfaceBlendMode(draw.sdl(), SDL_BLENDMODE_BLEND);
        int y = 0;
        for (const SurfaceType& r : rendered) {
            draw.Copy_Pixels(r, r.Rect(), {0, y});
            y += r.height();
        }
    }
    // Drawn often, and mostly transparent: run-length encoding skips the clear pixels.
    SDL_SetSurfaceRLE(draw.sdl(), 1);
}

void Mail::Vacate(const Message& message) {
    if (message.shown) vacated.push_back(message.area);
}

void Mail::Initialise() {
    for (const Message& m : messages) Vacate(m);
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
    std::string stamped = tr_f("Day %u: %s", static_cast<unsigned>(day), text.c_str());
    std::cout << stamped << '\n' << std::flush;
    messages.emplace_back(std::move(stamped), colour);
    // However many come at once (while paused, a whole wave), the list never grows past the
    // limit.
    if (messages.size() > static_cast<std::size_t>(MSG_MAX)) {
        const std::size_t gone = messages.size() - MSG_MAX;
        for (std::size_t i = 0; i < gone; ++i) Vacate(messages[i]);
        messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(gone));
    }
}

void Mail::Expire_Messages() {
    for (auto& m : messages) --m.expiry_countdown;
    std::size_t gone = messages.size() > static_cast<std::size_t>(MSG_MAX) ? messages.size() - MSG_MAX : 0;
    // The oldest come first; once past the limit, the rest expire from the front.
    while (gone < messages.size() && messages[gone].expiry_countdown <= 0) ++gone;
    for (std::size_t i = 0; i < gone; ++i) Vacate(messages[i]);
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(gone));
}

std::vector<RectType> Mail::Show(SurfaceType& view, const SurfaceType& layer,
                                 const std::optional<std::vector<RectType>>& changed, std::optional<int> floor) {
    std::vector<RectType> touched;
    if (!view) return touched;
    // Every message fits across the view, on as many lines as it needs.
    const int room = view.width() - 2 * MSG_MARGIN;
    for (Message& m : messages) {
        if (m.wrap_width == room) continue;
        m.wrap_width = room;
        m.Render();
        // One that was shown is drawn afresh where it goes now.
        Vacate(m);
        m.shown = false;
    }
    // Where each message goes now: stacked up from the floor, the newest lowest.
    std::vector<RectType> places(messages.size());
    int y = floor.value_or(view.height()) - MSG_MARGIN;
    for (std::size_t i = messages.size(); i-- > 0;) {
        y -= messages[i].draw.height();
        places[i] = RectType{MSG_MARGIN, y, messages[i].draw.width(), messages[i].draw.height()}.Clip(view.Rect());
    }
    // A message that came, went or moved changes the stack: all of it is drawn afresh on the
    // layer's pixels. Otherwise only the changed areas are.
    bool moved = !vacated.empty();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Message& m = messages[i];
        if (m.shown != Visible(places[i]) || (m.shown && m.area != places[i])) moved = true;
    }
    const auto give_back = [&](const RectType& r) {
        view.Copy_Pixels(layer, r, r.topleft());
        touched.push_back(r);
    };
    if (moved) {
        for (const RectType& r : vacated) give_back(r);
        for (const Message& m : messages) {
            if (m.shown) give_back(m.area);
        }
    }
    vacated.clear();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        Message& m = messages[i];
        m.area = places[i];
        m.shown = Visible(m.area);
        if (!m.shown) continue;
        if (moved || !changed) {
            view.Blit(m.draw, m.area.topleft(), {0, 0, m.area.width, m.area.height});
            if (moved) touched.push_back(m.area);
            continue;
        }
        // Each part is first given the layer's pixels, so that a part that two changed areas
        // share is not blended twice.
        for (const RectType& area : *changed) {
            const RectType part = area.Clip(m.area);
            if (!Visible(part)) continue;
            view.Copy_Pixels(layer, part, part.topleft());
            view.Blit(m.draw, part.topleft(),
                      {part.left - m.area.left, part.top - m.area.top, part.width, part.height});
        }
    }
    return touched;
}

std::vector<RectType> Mail::Shown_Areas() const {
    std::vector<RectType> areas;
    for (const Message& m : messages) {
        if (m.shown) areas.push_back(m.area);
    }
    return areas;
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
    for (auto& m : messages) {
        Vacate(m);
        m.shown = false;
        m.Render();
    }
}

Mail& The_Mail() {
    static Mail mail;
    return mail;
}

void Initialise_Mail() { The_Mail().Initialise(); }
void Set_Mail_Day(double day) { The_Mail().Set_Day(day); }
void Expire_Messages() { The_Mail().Expire_Messages(); }
std::vector<RectType> Show_Mail(SurfaceType& view, const SurfaceType& layer,
                                const std::optional<std::vector<RectType>>& changed, std::optional<int> floor) {
    return The_Mail().Show(view, layer, changed, floor);
}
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
