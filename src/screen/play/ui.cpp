// The map view and the control panel: drawing the network each frame with dirty rectangles,
// and turning clicks, panel presses and keys into the player's actions.
#include "play/ui.h"

#include <SDL.h>

#include <exception>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "base/language.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/grid.h"
#include "canvas/menu.h"
#include "canvas/render.h"
#include "canvas/resource.h"
#include "canvas/stats.h"
#include "play/map_items_draw.h"
#include "play/particle_draw.h"
#include "play/season_draw.h"
#include "play/text_fit.h"
#include "seasons/quiet_season.h"
#include "tutorial/tutor.h"
#include "world/loss_log.h"
#include "world/map_items.h"
#include "world/network.h"

namespace tolvane {

std::vector<MenuItem> Control_Panel_Items() {
    return {
        // TRANSLATORS: the control panel's buttons, in a narrow column beside the map. The
        // letter after "&" is drawn in another colour as the button's key: give the key's own
        // entry (this label as its context) that same letter. The tutorial's lessons name
        // these buttons.
        {MenuCommand::BUILD_NODE, tr("Build &Node"), {Hot_Key("Build &Node", "N")}},
        {MenuCommand::BUILD_PIPE, tr("Build &Pipe"), {Hot_Key("Build &Pipe", "P")}},
        {MenuCommand::DESTROY, tr("&Destroy"), {Hot_Key("&Destroy", "D"), SDLK_BACKSPACE}},
        {MenuCommand::UPGRADE, tr("&Upgrade"), {Hot_Key("&Upgrade", "U")}},
        {std::nullopt, std::nullopt, {}},
        // F and Tab (fast forward) and Space and Pause reach the game itself, which keeps
        // them apart from the building modes; F15 is the button's old key.
        {MenuCommand::FAST_FORWARD, tr("&Fast Forward"), {SDLK_F15}},
        // TRANSLATORS: the button that pauses the game; Space is the key that does the same.
        {MenuCommand::PAUSE, tr("Pause, Space"), {}},
        {std::nullopt, std::nullopt, {}},
        // TRANSLATORS: the button that opens the game's menu (save, restore, leave).
        {MenuCommand::OPEN_MENU, tr("Menu"), {SDLK_ESCAPE}},
    };
}

int Fast_Forward_Key() {
    // TRANSLATORS: the key that turns fast forward on and off, marked with "&" in the button's
    // label; it must differ from the keys of Build Node, Build Pipe, Destroy and Upgrade.
    return Hot_Key("&Fast Forward", "F");
}

namespace {

std::map<MenuCommand, Images> Control_Pictures() {
    return {
        {MenuCommand::BUILD_NODE, Images::bricks},        {MenuCommand::BUILD_PIPE, Images::bricks2},
        {MenuCommand::DESTROY, Images::destroy},          {MenuCommand::UPGRADE, Images::upgrade},
        {MenuCommand::FAST_FORWARD, Images::fastforward}, {MenuCommand::OPEN_MENU, Images::menuicon},
    };
}

// The control panel's menu. A label too wide to stand centred on its button clear of the
// button's picture is drawn here instead of by the menu: right of the picture, a font size
// smaller step by step, then on two lines. Labels that fit are drawn as any menu draws them.
class Control_Panel : public Enhanced_Menu {
  public:
    Control_Panel(std::vector<MenuItem> items, std::map<MenuCommand, Images> pictures, int width)
        : Enhanced_Menu(std::move(items), std::move(pictures), width) {
        bool moved = false;
        for (MenuItem& item : options) {
            if (!item.command || !item.label || item.label->empty()) continue;
            if (Label_Fits(*item.label, *item.command, width)) continue;
            fitted[*item.command] = *item.label;
            // An empty label keeps the button's height and draws nothing.
            item.label = "";
            moved = true;
        }
        if (moved) Resize_Surface();
    }

    void Enhancement_Interface(SurfaceType& surf, MenuCommand num, const RectType& rect,
                               int margin) override {
        Enhanced_Menu::Enhancement_Interface(surf, num, rect, margin);
        const auto it = fitted.find(num);
        if (it == fitted.end()) return;
        const int left = rect.left + margin + Picture_Width(num) + margin;
        const RectType room{left, rect.top + 1, rect.right() - margin - left, rect.height - 2};
        for (const auto& [image, at] : Fitted_Label(it->second, room)) surf.Blit(image, at);
    }

  private:
    // The label's lines as drawn at `room`, each with where it goes.
    static std::vector<std::pair<SurfaceType, SurfacePosition>> Fitted_Label(const std::string& label,
                                                                             const RectType& room) {
        const std::string plain = Without_Marks(label);
        std::vector<std::string> lines{label};
        int size = Fitting_Size(plain, LABEL_SIZE, room.width, SMALLEST_ONE_LINE);
        if (Text_Width(plain, size) > room.width) {
            // Two lines (or more, for a word too long), smaller until they stand in the button.
            for (size = SMALLEST_ONE_LINE; size > SMALLEST_FITTED_SIZE; --size) {
                TTF_Font* font = Get_Font(size);
                lines = Wrapped_Lines(label, size, room.width);
                if (font && static_cast<int>(lines.size()) * TTF_FontHeight(font) <= room.height) break;
            }
        }
        std::vector<SurfaceType> images;
        int height = 0;
        for (const std::string& line : lines) {
            // A line the font refuses (a damaged catalogue) is left out, as menus leave out
            // such labels.
            try {
                images.push_back(Render(line, size, LABEL_COLOUR, HOTKEY_COLOUR));
            } catch (const std::exception&) {
                continue;
            }
            height += images.back().height();
        }
        std::vector<std::pair<SurfaceType, SurfacePosition>> placed;
        int y = room.top + (room.height - height) / 2;
        for (SurfaceType& image : images) {
            const SurfacePosition at{room.left + (room.width - image.width()) / 2, y};
            y += image.height();
            placed.emplace_back(std::move(image), at);
        }
        return placed;
    }

    static constexpr int LABEL_SIZE = 18;
    static constexpr int SMALLEST_ONE_LINE = 12;
    static constexpr Colour LABEL_COLOUR{50, 200, 20};
    static constexpr Colour HOTKEY_COLOUR{200, 200, 0};

    static std::string Without_Marks(const std::string& label) {
        std::string plain;
        for (char c : label) {
            if (c != '&') plain += c;
        }
        return plain;
    }

    int Picture_Width(MenuCommand num) const {
        const auto it = pictures.find(num);
        return it == pictures.end() ? 0 : Scale_Image(Load_Image(it->second)).width();
    }

    // Whether the label, centred on its button as a menu draws it, stands clear of the
    // button's picture and inside the button.
    bool Label_Fits(const std::string& label, MenuCommand num, int width) const {
        const int m = Get_Scaled_Size(8);
        const int button = width - 2 * m;
        const int picture = Picture_Width(num);
        const int clear = picture > 0 ? m + picture + m / 2 : m;
        return Menu_Label_Width(label) <= button - 2 * clear;
    }

    std::map<MenuCommand, std::string> fitted;
};

void Hash_Combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

void Merge_Update_Area(std::vector<RectType>& list, const RectType& area) {
    for (RectType& r : list) {
        if (r.Overlaps(area)) {
            r = r.Union(area);
            return;
        }
    }
    list.push_back(area);
}

std::size_t Stats_Hash(const std::vector<StatTuple>& lines) {
    std::size_t seed = lines.size();
    const std::hash<int> hi;
    for (const StatTuple& line : lines) {
        Hash_Combine(seed,
                     line.colour ? hi(line.colour->r * 65536 + line.colour->g * 256 + line.colour->b) : 1);
        Hash_Combine(seed, line.size ? hi(*line.size) : 2);
        if (const auto* text = std::get_if<std::string>(&line.content)) {
            Hash_Combine(seed, std::hash<std::string>{}(*text));
        } else {
            const auto& bar = std::get<BarMeterStatTuple>(line.content);
            for (int v : {bar.value, bar.maximum, bar.colour.r, bar.colour.g, bar.colour.b, bar.background.r,
                          bar.background.g, bar.background.b}) {
                Hash_Combine(seed, hi(v));
            }
            Hash_Combine(seed, bar.mark ? hi(*bar.mark) : 3);
            Hash_Combine(seed, bar.goal ? hi(*bar.goal) : 5);
            // The reading as it is shown: a change below its last digit draws nothing new.
            Hash_Combine(seed, bar.reading ? std::hash<std::string>{}(Meter_Label(bar)) : 4);
        }
    }
    // 0 means "nothing drawn yet".
    return seed == 0 ? 1 : seed;
}

User_Interface::User_Interface(Network& network, Game_Random& random)
    : net(&network), demo(&random), actions(network, random) {
    Reset();
    blink = 255;
    background = SurfaceType::Create_Opaque(1, 1);
    steam_effect = {SurfaceType::Create(1, 1)};
    steam_effect_frame = 0;
}

User_Interface::~User_Interface() = default;

void User_Interface::Set_Network(Network& network) {
    net = &network;
    actions.net = &network;
    actions.selection.reset();
    Reset();
}

void User_Interface::Update_Area(const std::optional<RectType>& area) {
    if (!area) return;
    Merge_Update_Area(update_area_list, *area);
    Note_Changed(*area);
}

void User_Interface::Note_Changed(const RectType& area) {
    if (!changed_all && area.width > 0 && area.height > 0) Merge_Update_Area(changed_areas, area);
}

std::optional<std::vector<RectType>> User_Interface::Copy_Changed_Areas(const SurfaceType& layer,
                                                                        SurfaceType& view) {
    std::optional<std::vector<RectType>> taken;
    if (changed_all) {
        view.Copy_Pixels(layer, layer.Rect());
    } else {
        for (const RectType& area : changed_areas) view.Copy_Pixels(layer, area, area.topleft());
        taken = std::move(changed_areas);
    }
    changed_areas.clear();
    changed_all = false;
    return taken;
}

void User_Interface::Update_Reset() {
    update_area_list.clear();
    full_update = false;
}

void User_Interface::Draw_Game(SurfaceType& whole, const Quiet_Season& season_fx, bool paused) {
    const int b = blink;
    SurfaceType output = whole;
    if (season_fx.Is_Shaking() && !paused) {
        std::uniform_int_distribution<int> shake(-6, 6);
        const int dx = shake(Particle_Generator());
        const int dy = shake(Particle_Generator());
        RectType area = whole.Rect();
        area.left += dx;
        area.top += dy;
        output = whole.Sub_Surface(area.Clip(whole.Rect()));
        Update_Game();
    }
    if (net->dirty) {
        Update_Game();
        net->dirty = false;
    }
    if (tutor::Has_Changed()) Update_Game();
    actions.Follow_Tutorial();

    if (full_update) {
        output.Blit(background, {0, 0});
        // The backdrop now covers the pipes' old dots. Their remembered places may belong to
        // another size of the map (after a resize): painted over, they would leave specks.
        for (const auto& pipe : net->pipe_list) pipe->dot_positions.clear();
        // Everything changed; a shaken view (always redrawn whole) also uncovers its edges.
        changed_all = true;
        changed_areas.clear();
    } else {
        for (const RectType& r : update_area_list) {
            output.Blit(background, r.topleft(), r);
            Note_Changed(r);
        }
    }
    Update_Reset();

    const UpdateAreaMethod update = [this](const RectType& r) { Update_Area(r); };
    for (const auto& well : net->well_list) {
        // The well's sprite has a soft shadow: restore its square every frame so that the
        // shadow does not darken by being drawn over itself.
        Update_Area(Grid_To_Scr_Rect(well->pos));
        Note_Changed(Draw(*well, output));
        Add_Steam_Effect(output, well->pos);
    }
    if (const auto& selected = actions.selection) {
        Update_Area(Draw_Selected(*selected, output, Colour{b, b, 0}));
    }
    // Pipes and nodes are drawn over themselves each frame, for their moving dots and pulsing
    // lamps: they change without being restored.
    for (const auto& pipe : net->pipe_list) Note_Changed(Draw(*pipe, output));
    for (const auto& node : net->node_list) {
        Note_Changed(Draw(*node, output));
        if (node->emits_steam) Add_Steam_Effect(output, node->pos);
    }
    Draw_Season(season_fx, output, update);

    if (mouse_pos) {
        if (mode == MenuCommand::BUILD_NODE) {
            const RectType r = Grid_To_Scr_Rect(*mouse_pos);
            Update_Area(r);
            Draw_Rect(output, Colour{120, 120, 50}, r, 1);
        } else if (mode == MenuCommand::BUILD_PIPE && actions.selection && actions.selection->Is_Node()) {
            const SurfacePosition a = Grid_To_Scr(actions.selection->pos);
            const SurfacePosition c = Grid_To_Scr(*mouse_pos);
            Update_Area(Draw_Line(output, Colour{80, 80, 50}, a, c, 2));
        }
    }
    for (const auto& building : net->popups) {
        if (building->Is_Destroyed()) continue;
        Update_Area(Draw_Popup(*building, output));
    }
    // A square that lost a building flashes, lit on every other work pulse.
    for (const Loss_Flash& flash : net->losses.flashes) {
        const int grow = Get_Scaled_Size(6);
        const RectType r = Grid_To_Scr_Rect(flash.square).Inflate(grow, grow);
        if (flash.pulses_left % 2 == 1) Draw_Rect(output, Colour{255, 255, 255}, r, Get_Scaled_Size(2));
        Update_Area(r);
    }
    if (!paused) {
        blink = 128 | ((blink + 16) & 255);
        if (!steam_effect.empty()) steam_effect_frame = (steam_effect_frame + 1) % steam_effect.size();
    }
}

void User_Interface::Add_Steam_Effect(SurfaceType& output, GridPosition pos) {
    if (steam_effect.empty()) return;
    const SurfaceType& frame = steam_effect[steam_effect_frame % steam_effect.size()];
    const SurfacePosition c = Grid_To_Scr(pos);
    const RectType r{c.x - frame.width() / 2, c.y - frame.height(), frame.width(), frame.height()};
    output.Blit(frame, r.topleft());
    Update_Area(r);
}

void User_Interface::Game_Mouse_Move(SurfacePosition spos) {
    const GridPosition g = Scr_To_Grid(spos);
    // Off the map (the strip beyond the last square) there is no square to draw a cursor on.
    if (g.x >= 0 && g.y >= 0 && g.x < GRID_SIZE.x && g.y < GRID_SIZE.y) {
        mouse_pos = g;
    } else {
        mouse_pos.reset();
    }
    if (control_menu) control_menu->Mouse_Move(std::nullopt);
}

void User_Interface::Apply(const Click_Outcome& outcome) {
    if (outcome.clear_command) Clear_Control_Selection();
    if (outcome.full_redraw) Update_Game();
}

void User_Interface::Game_Mouse_Down(SurfacePosition spos) {
    const GridPosition g = Scr_To_Grid(spos);
    // The strip beyond the last square (the map view is a little wider than 50 squares) is
    // off the map: a click there changes and reports nothing.
    if (g.x < 0 || g.y < 0 || g.x >= GRID_SIZE.x || g.y >= GRID_SIZE.y) return;
    Apply(actions.Map_Click(mode, g));
}

void User_Interface::Right_Mouse_Down() {
    actions.selection.reset();
    mouse_pos.reset();
    Clear_Control_Selection();
}

std::unique_ptr<Enhanced_Menu> Make_Control_Panel(int width, std::vector<MenuItem> items) {
    return std::make_unique<Control_Panel>(std::move(items), Control_Pictures(), width);
}

void User_Interface::Make_Control_Menu(int width) { control_menu = Make_Control_Panel(width); }

bool User_Interface::Draw_Controls(SurfaceType& output) {
    if (!control_menu) Make_Control_Menu(output.width());
    return control_menu->Draw(output, std::nullopt);
}

void User_Interface::Control_Mouse_Move(std::optional<SurfacePosition> spos) {
    if (control_menu) control_menu->Mouse_Move(spos);
}

void User_Interface::Control_Mouse_Down(SurfacePosition spos) {
    if (!control_menu) return;
    const std::optional<MenuCommand> before = mode;
    control_menu->Mouse_Down(spos);
    if (control_menu->Get_Command() == MenuCommand::PAUSE) {
        // The Pause button is no mode: the mode chosen before it stays.
        pause_pressed = true;
        mode = before;
        control_menu->Select(before);
        return;
    }
    mode = control_menu->Get_Command();
    if (actions.selection) Apply(actions.Panel_Press(mode));
}

bool User_Interface::Take_Pause_Press() { return std::exchange(pause_pressed, false); }

void User_Interface::Key_Press(int key) {
    if (!control_menu) return;
    control_menu->Key_Press(key);
    mode = control_menu->Get_Command();
}

void User_Interface::Clear_Control_Selection() {
    mode = MenuCommand::NEUTRAL;
    if (control_menu) control_menu->Select(MenuCommand::NEUTRAL);
}

void User_Interface::Cancel_Fast_Forward() {
    if (mode == MenuCommand::FAST_FORWARD) Clear_Control_Selection();
}

void User_Interface::Reset() {
    actions.selection.reset();
    mouse_pos.reset();
    Clear_Control_Selection();
    stats_hash = 0;
    Update_Reset();
    Update_Game();
}

void User_Interface::Update_All() {
    Update_Game();
    stats_hash = 0;
    control_menu.reset();
    steam_effect = Make_Particle_Effect<Steam_Particle>();
    steam_effect_frame = 0;
}

void User_Interface::Frame_Advance(double frame_time) {
    for (const auto& pipe : net->pipe_list) pipe->Frame_Advance(frame_time);
}

bool User_Interface::Draw_Stats(SurfaceType& output, const std::vector<StatTuple>& default_stats,
                                const std::vector<StatTuple>& brief_stats) {
    std::vector<StatTuple> lines;
    if (const auto& selected = actions.selection) {
        lines = selected->Get_Information();
        if (!net->Is_Connected(*selected)) {
            lines.push_back({Colour{255, 0, 0}, 15, std::string(tr("Not connected to network"))});
        }
        lines.insert(lines.end(), brief_stats.begin(), brief_stats.end());
    } else {
        lines = default_stats;
    }
    Fit_Stat_Lines(lines, output.width());
    const std::size_t hash = Stats_Hash(lines);
    if (hash == stats_hash) return false;
    output.Fill(Colour{0, 0, 0});
    Draw_Stats_Window(output, lines);
    stats_hash = hash;
    return true;
}

void User_Interface::Playback_Action(std::string_view name, const std::vector<std::uint8_t>& values) {
    actions.Playback_Action(name, values);
}

}  // namespace tolvane
