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

}  // namespace

std::span<const Key_Help_Row> Game_Key_Rows() { return GAME_KEYS; }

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

SurfaceType Make_Key_Help(const std::string& title, std::span<const Key_Help_Row> rows, int side) {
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
    const SurfaceType foot =
        Render_Text("The game is paused. Any key or click closes this help.", ROW_SIZE, FOOT_COLOUR);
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

}  // namespace tolvane
