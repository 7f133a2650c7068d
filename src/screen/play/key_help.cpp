// The key help's table and its panel.
#include "play/key_help.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <map>

#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/render.h"
#include "play/text_fit.h"
#include "play/ui.h"

namespace tolvane {

namespace {

constexpr Colour PANEL{24, 20, 16};
constexpr Colour TITLE_COLOUR{255, 200, 100};
constexpr Colour KEYS_COLOUR{255, 255, 0};
constexpr Colour WHAT_COLOUR{255, 255, 255};
constexpr Colour FOOT_COLOUR{200, 200, 200};
constexpr int TITLE_SIZE = 20;
constexpr int ROW_SIZE = 12;

// A button's label as the help names it: without the "&" that marks its key.
std::string Plain_Label(const std::string& label) {
    std::string plain;
    for (char c : label) {
        if (c != '&') plain += c;
    }
    return plain;
}

}  // namespace

std::vector<Key_Help_Row> Game_Key_Rows() {
    // The control panel's buttons and keys as the panel has them in the player's language.
    std::map<MenuCommand, MenuItem> panel;
    for (const MenuItem& item : Control_Panel_Items()) {
        if (item.command) panel[*item.command] = item;
    }
    const auto key = [&](MenuCommand command) {
        const auto it = panel.find(command);
        return it == panel.end() || it->second.hotkeys.empty() ? std::string()
                                                               : Key_Name(it->second.hotkeys[0]);
    };
    const auto button = [&](MenuCommand command) {
        const auto it = panel.find(command);
        return it == panel.end() ? std::string() : Plain_Label(it->second.label.value_or(""));
    };
    return {
        {tr("Left click on the map"), tr("Select what stands there; in a build mode, build there")},
        {tr("Right click"), tr("Drop the selection and leave the mode")},
        // TRANSLATORS: key help: a key, or the control panel's button that does the same
        // ("N or Build Node").
        {tr_f("%s or %s", key(MenuCommand::BUILD_NODE).c_str(), button(MenuCommand::BUILD_NODE).c_str()),
         tr("Build nodes: click a square, or a well for a steam maker")},
        {tr_f("%s or %s", key(MenuCommand::BUILD_PIPE).c_str(), button(MenuCommand::BUILD_PIPE).c_str()),
         tr("Build pipes: click a node, then the node to join")},
        // TRANSLATORS: key help: two keys, or the control panel's button that does the same
        // ("D, Backspace or Destroy").
        {tr_f("%s, %s or %s", key(MenuCommand::DESTROY).c_str(), Key_Name(SDLK_BACKSPACE).c_str(),
              button(MenuCommand::DESTROY).c_str()),
         tr("Destroy the selection at once, or click what to destroy")},
        {tr_f("%s or %s", key(MenuCommand::UPGRADE).c_str(), button(MenuCommand::UPGRADE).c_str()),
         tr("Upgrade the selection, or click what to upgrade")},
        // TRANSLATORS: key help: the keys and the control panel's button that pause the game;
        // the button is labelled "Pause, Space".
        {tr("Space, Pause or the Pause button"), tr("Pause or resume the game")},
        // TRANSLATORS: key help: a key, or the control panel's button, kept held down
        // ("Tab or Fast Forward, held").
        {tr_f("%s or %s, held", Key_Name(SDLK_TAB).c_str(), button(MenuCommand::FAST_FORWARD).c_str()),
         tr("Ten times as fast while held down")},
        {Key_Name(Fast_Forward_Key()), tr("Fast forward on or off; an alarm turns it off")},
        {tr("F11 or Alt+Enter"), tr("Fullscreen or window")},
        {tr_f("%s or %s", Key_Name(SDLK_ESCAPE).c_str(), button(MenuCommand::OPEN_MENU).c_str()),
         tr("The game's menu: sound, save, restore, leave")},
        {tr("F1 or ?"), tr("This help")},
    };
}

std::vector<Key_Help_Row> Watch_Key_Rows() {
    return {
        {Key_Name(SDLK_SPACE), tr("Pause or resume")},
        // TRANSLATORS: key help of a watched recording: the keys that make it go faster.
        {tr("+ or ]"), tr("Faster: 1/2, 1, 2, 4 and 10 times the game's pace, then as fast as possible")},
        {tr("- or ["), tr("Slower")},
        // TRANSLATORS: the arrow keys, as key names.
        {tr("Right, Left"), tr("Ten game days forward or back")},
        // TRANSLATORS: the keys Home and End, as key names.
        {tr("Home, End"), tr("The start, the last frame")},
        {tr("Mouse moved"), tr("Shows the strip: day, season, speed and progress")},
        {tr("Click on the strip"), tr("Jump there, whether the strip shows or not")},
        {"T", tr("Take over: play on from the frame shown, as a new game")},
        {Key_Name(SDLK_ESCAPE), tr("The menu: sound, or leave the recording")},
        {tr("F11 or Alt+Enter"), tr("Fullscreen or window")},
        {tr("F1 or ?"), tr("This help")},
    };
}

std::string Key_Name(int key) {
    // The names of the keys that menus and the help use besides letters, digits and F keys.
    switch (key) {
        case SDLK_ESCAPE:
            return tr_c("key name", "Escape");
        case SDLK_BACKSPACE:
            return tr_c("key name", "Backspace");
        case SDLK_DELETE:
            return tr_c("key name", "Delete");
        case SDLK_RETURN:
            return tr_c("key name", "Return");
        case SDLK_SPACE:
            return tr_c("key name", "Space");
        case SDLK_TAB:
            return tr_c("key name", "Tab");
        case SDLK_LEFT:
            return tr_c("key name", "Left");
        case SDLK_RIGHT:
            return tr_c("key name", "Right");
        case SDLK_UP:
            return tr_c("key name", "Up");
        case SDLK_DOWN:
            return tr_c("key name", "Down");
        case SDLK_KP_ENTER:
            return tr_c("key name", "Keypad Enter");
        case SDLK_KP_PLUS:
            return tr_c("key name", "Keypad +");
        case SDLK_KP_MINUS:
            return tr_c("key name", "Keypad -");
        case SDLK_PAGEUP:
            return tr_c("key name", "Page Up");
        case SDLK_PAGEDOWN:
            return tr_c("key name", "Page Down");
        case SDLK_HOME:
            return tr_c("key name", "Home");
        case SDLK_END:
            return tr_c("key name", "End");
        case SDLK_PAUSE:
            return tr_c("key name", "Pause");
        default:
            break;
    }
    // A Latin-1 letter that a translated label gave as its hot key, in capitals ("É").
    if (key >= 0xE0 && key <= 0xFE && key != 0xF7) {
        const int capital = key - 0x20;
        return {static_cast<char>(0xC0 | (capital >> 6)), static_cast<char>(0x80 | (capital & 0x3F))};
    }
    return SDL_GetKeyName(static_cast<SDL_Keycode>(key));
}

std::vector<Key_Help_Row> Menu_Screen_Key_Rows(const std::vector<MenuItem>& items) {
    std::vector<Key_Help_Row> rows = Menu_Key_Rows(items);
    rows.push_back({tr("Mouse"), tr("Click a button")});
    rows.push_back({tr("F11 or Alt+Enter"), tr("Fullscreen or window")});
    rows.push_back({tr("F1 or ?"), tr("This help")});
    return rows;
}

std::vector<Key_Help_Row> Menu_Key_Rows(const std::vector<MenuItem>& items) {
    std::vector<Key_Help_Row> rows;
    for (const MenuItem& item : items) {
        if (!item.command || !item.label) continue;
        std::string keys;
        for (int key : item.hotkeys) {
            if (!keys.empty()) keys += ", ";
            keys += Key_Name(key);
        }
        // TRANSLATORS: key help: a menu button that has no key, and is only clicked.
        rows.push_back({keys.empty() ? std::string(tr("Click")) : keys, Plain_Label(*item.label)});
    }
    return rows;
}

bool Is_Key_Help_Key(int key, bool shift) {
    return key == SDLK_F1 || key == SDLK_QUESTION || (key == SDLK_SLASH && shift);
}

namespace {

// Renders each of `lines`, in order.
std::vector<SurfaceType> Render_Lines(const std::vector<std::string>& lines, int size, Colour colour) {
    std::vector<SurfaceType> out;
    for (const std::string& line : lines) out.push_back(Render_Text(line, size, colour));
    return out;
}

int Widest(const std::vector<SurfaceType>& images) {
    int w = 0;
    for (const SurfaceType& image : images) w = std::max(w, image.width());
    return w;
}

int Total_Height(const std::vector<SurfaceType>& images) {
    int h = 0;
    for (const SurfaceType& image : images) h += image.height();
    return h;
}

// Lays the help out with the rows at font size `size`: rows that do not fit across `side`
// are broken into lines, the keys' column taking at most two fifths of the width.
Key_Help_Layout Lay_Out_At(const std::string& title, std::span<const Key_Help_Row> rows, int side,
                           const std::string& foot_text, int size) {
    const int pad = Get_Scaled_Size(12), gap = Get_Scaled_Size(16), line = Get_Scaled_Size(4);
    const int inner = side - 2 * pad;
    Key_Help_Layout layout;
    const auto place = [&layout](SurfaceType image, int x, int y) {
        const RectType at{x, y, image.width(), image.height()};
        layout.texts.push_back({std::move(image), at});
    };

    int keys_w = 0, whats_w = 0;
    for (const Key_Help_Row& row : rows) {
        keys_w = std::max(keys_w, Text_Width(row.keys, size));
        whats_w = std::max(whats_w, Text_Width(row.what, size));
    }
    // Too wide for the map: both columns break their lines.
    const bool wrap = keys_w + gap + whats_w > inner;
    const int keys_room = wrap ? std::min(keys_w, inner * 2 / 5) : keys_w;
    const int whats_room = wrap ? inner - gap - keys_room : whats_w;
    std::vector<std::vector<SurfaceType>> keys, whats;
    keys_w = whats_w = 0;
    int rows_h = 0;
    for (const Key_Help_Row& row : rows) {
        keys.push_back(Render_Lines(wrap ? Wrapped_Lines(row.keys, size, keys_room) : std::vector{row.keys},
                                    size, KEYS_COLOUR));
        whats.push_back(Render_Lines(wrap ? Wrapped_Lines(row.what, size, whats_room) : std::vector{row.what},
                                     size, WHAT_COLOUR));
        keys_w = std::max(keys_w, Widest(keys.back()));
        whats_w = std::max(whats_w, Widest(whats.back()));
        rows_h += std::max(Total_Height(keys.back()), Total_Height(whats.back())) + line;
    }
    const int title_size = std::min(TITLE_SIZE, std::max(Fitting_Size(title, TITLE_SIZE, inner), size));
    const std::vector<SurfaceType> head =
        Render_Lines(Wrapped_Lines(title, title_size, inner), title_size, TITLE_COLOUR);
    const std::vector<SurfaceType> foot =
        Render_Lines(Wrapped_Lines(foot_text, size, inner), size, FOOT_COLOUR);
    const int w = std::max({keys_w + gap + whats_w, Widest(head), Widest(foot)}) + 2 * pad;
    const int h = pad + Total_Height(head) + gap + rows_h + gap / 2 + Total_Height(foot) + pad;
    layout.width = std::max(w, 1);
    layout.height = std::max(h, 1);

    int y = pad;
    for (const SurfaceType& image : head) {
        place(image, (w - image.width()) / 2, y);
        y += image.height();
    }
    y += gap;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        int ky = y, wy = y;
        for (const SurfaceType& image : keys[i]) {
            place(image, pad, ky);
            ky += image.height();
        }
        for (const SurfaceType& image : whats[i]) {
            place(image, pad + keys_w + gap, wy);
            wy += image.height();
        }
        y = std::max(ky, wy) + line;
    }
    y += gap / 2;
    for (const SurfaceType& image : foot) {
        place(image, (w - image.width()) / 2, y);
        y += image.height();
    }
    return layout;
}

}  // namespace

Key_Help_Layout Lay_Out_Key_Help(const std::string& title, std::span<const Key_Help_Row> rows, int side,
                                 const std::string& foot) {
    // Rows that are too many for the map's height take a smaller font, a step at a time.
    for (int size = ROW_SIZE;; --size) {
        Key_Help_Layout layout = Lay_Out_At(title, rows, side, foot, size);
        if ((layout.width <= side && layout.height <= side) || size <= SMALLEST_FITTED_SIZE) return layout;
    }
}

SurfaceType Make_Key_Help(const std::string& title, std::span<const Key_Help_Row> rows, int side,
                          const std::string& foot_text) {
    const Key_Help_Layout layout = Lay_Out_Key_Help(title, rows, side, foot_text);
    const int w = std::min(layout.width, std::max(side, 1)), h = std::min(layout.height, std::max(side, 1));
    SurfaceType panel = SurfaceType::Create_Opaque(w, h);
    panel.Fill(PANEL);
    Line_Edging(panel, panel.Rect(), true);
    for (const Key_Help_Text& text : layout.texts) panel.Blit(text.image, text.at.topleft());
    return panel;
}

Menu_Loop_Result Menu_Loop_With_Help(SurfaceType& screen, Menu& menu, std::optional<SurfacePosition> xy,
                                     Events& event) {
    // The help is taken into the loop's events: F1 shows it and waits for the key or click
    // that closes it; that one comes out as a resize, which ends the loop for a redraw.
    const auto take = [&](Event e) {
        if (e.type != Event_Kind::KEY_DOWN || !Is_Key_Help_Key(e.key, e.shift)) return e;
        const SurfaceType help = Make_Key_Help(tr(MENU_KEY_HELP_TITLE), Menu_Screen_Key_Rows(menu.options),
                                               screen.height(), tr(KEY_HELP_FOOT));
        screen.Blit(help, {(screen.width() - help.width()) / 2, (screen.height() - help.height()) / 2});
        event.Update_Window();
        for (;;) {
            Event next = event.wait();
            if (next.type == Event_Kind::QUIT || next.type == Event_Kind::WINDOW_RESIZED) return next;
            if (next.type == Event_Kind::KEY_DOWN || next.type == Event_Kind::MOUSE_BUTTON_DOWN) {
                Event closed;
                closed.type = Event_Kind::WINDOW_RESIZED;
                return closed;
            }
        }
    };
    return Simple_Menu_Loop(
        screen, menu, xy,
        Menu_Loop_IO{[&] { return take(event.wait()); }, [&] { return take(event.poll()); },
                     [&event] { event.Update_Window(); }, [&event] { return event.Has_Notices(); }});
}

}  // namespace tolvane
