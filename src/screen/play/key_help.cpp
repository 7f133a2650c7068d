// The key help's table and its panel.
#include "play/key_help.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/render.h"

namespace tolvane {

namespace {

constexpr Colour PANEL{24, 20, 16};
constexpr Colour TITLE_COLOUR{255, 200, 100};
constexpr Colour KEYS_COLOUR{255, 255, 0};
constexpr Colour WHAT_COLOUR{255, 255, 255};
constexpr Colour FOOT_COLOUR{200, 200, 200};
constexpr int TITLE_SIZE = 20;
constexpr int ROW_SIZE = 12;

const Key_Help_Row GAME_KEYS[] = {
    {"Left click on the map", "Select what stands there; in a build mode, build there"},
    {"Right click", "Drop the selection and leave the mode"},
    {"N or Build Node", "Build nodes: click a square, or a well for a steam maker"},
    {"P or Build Pipe", "Build pipes: click a node, then the node to join"},
    {"D, Backspace or Destroy", "Destroy the selection at once, or click what to destroy"},
    {"U or Upgrade", "Upgrade the selection, or click what to upgrade"},
    {"Space, Pause or the Pause button", "Pause or resume the game"},
    {"Tab or Fast Forward, held", "Ten times as fast while held down"},
    {"F", "Fast forward on or off; an alarm turns it off"},
    {"F11 or Alt+Enter", "Fullscreen or window"},
    {"Escape or Menu", "The game's menu: sound, save, restore, leave"},
    {"F1 or ?", "This help"},
};

const Key_Help_Row WATCH_KEYS[] = {
    {"Space", "Pause or resume"},
    {"+ or ]", "Faster: 1/2, 1, 2, 4 and 10 times the game's pace, then as fast as possible"},
    {"- or [", "Slower"},
    {"Right, Left", "Ten game days forward or back"},
    {"Home, End", "The start, the last frame"},
    {"Mouse moved", "Shows the strip: day, season, speed and progress"},
    {"Click on the strip", "Jump there, whether the strip shows or not"},
    {"F11 or Alt+Enter", "Fullscreen or window"},
    {"F1 or ?", "This help"},
};

}  // namespace

std::span<const Key_Help_Row> Game_Key_Rows() { return GAME_KEYS; }

std::span<const Key_Help_Row> Watch_Key_Rows() { return WATCH_KEYS; }

std::vector<Key_Help_Row> Menu_Screen_Key_Rows(const std::vector<MenuItem>& items) {
    std::vector<Key_Help_Row> rows = Menu_Key_Rows(items);
    rows.push_back({"Mouse", "Click a button"});
    rows.push_back({"F11 or Alt+Enter", "Fullscreen or window"});
    rows.push_back({"F1 or ?", "This help"});
    return rows;
}

std::vector<Key_Help_Row> Menu_Key_Rows(const std::vector<MenuItem>& items) {
    std::vector<Key_Help_Row> rows;
    for (const MenuItem& item : items) {
        if (!item.command || !item.label) continue;
        std::string label;
        for (char c : *item.label) {
            if (c != '&') label += c;
        }
        std::string keys;
        for (int key : item.hotkeys) {
            if (!keys.empty()) keys += ", ";
            keys += SDL_GetKeyName(static_cast<SDL_Keycode>(key));
        }
        rows.push_back({keys.empty() ? std::string("Click") : keys, label});
    }
    return rows;
}

bool Is_Key_Help_Key(int key, bool shift) {
    return key == SDLK_F1 || key == SDLK_QUESTION || (key == SDLK_SLASH && shift);
}

SurfaceType Make_Key_Help(const std::string& title, std::span<const Key_Help_Row> rows, int side,
                          const std::string& foot_text) {
    const int pad = Get_Scaled_Size(12), gap = Get_Scaled_Size(16), line = Get_Scaled_Size(4);
    std::vector<SurfaceType> keys, whats;
    int keys_w = 0, whats_w = 0, rows_h = 0;
    for (const Key_Help_Row& row : rows) {
        keys.push_back(Render_Text(row.keys, ROW_SIZE, KEYS_COLOUR));
        whats.push_back(Render_Text(row.what, ROW_SIZE, WHAT_COLOUR));
        keys_w = std::max(keys_w, keys.back().width());
        whats_w = std::max(whats_w, whats.back().width());
        rows_h += std::max(keys.back().height(), whats.back().height()) + line;
    }
    const SurfaceType head = Render_Text(title, TITLE_SIZE, TITLE_COLOUR);
    const SurfaceType foot = Render_Text(foot_text, ROW_SIZE, FOOT_COLOUR);
    const int w = std::min(std::max({keys_w + gap + whats_w, head.width(), foot.width()}) + 2 * pad, side);
    const int h = std::min(pad + head.height() + gap + rows_h + gap / 2 + foot.height() + pad, side);
    SurfaceType panel = SurfaceType::Create_Opaque(std::max(w, 1), std::max(h, 1));
    panel.Fill(PANEL);
    Line_Edging(panel, panel.Rect(), true);
    int y = pad;
    panel.Blit(head, {(w - head.width()) / 2, y});
    y += head.height() + gap;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        panel.Blit(keys[i], {pad, y});
        panel.Blit(whats[i], {pad + keys_w + gap, y});
        y += std::max(keys[i].height(), whats[i].height()) + line;
    }
    panel.Blit(foot, {(w - foot.width()) / 2, y + gap / 2});
    return panel;
}

Menu_Loop_Result Menu_Loop_With_Help(SurfaceType& screen, Menu& menu, std::optional<SurfacePosition> xy,
                                     Events& event) {
    // The help is taken into the loop's events: F1 shows it and waits for the key or click
    // that closes it; that one comes out as a resize, which ends the loop for a redraw.
    const auto take = [&](Event e) {
        if (e.type != Event_Kind::KEY_DOWN || !Is_Key_Help_Key(e.key, e.shift)) return e;
        const SurfaceType help = Make_Key_Help(MENU_KEY_HELP_TITLE, Menu_Screen_Key_Rows(menu.options),
                                               screen.height(), KEY_HELP_FOOT);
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
