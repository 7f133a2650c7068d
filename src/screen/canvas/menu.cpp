// Menus: layout, drawing, mouse and keys, and the modal loop.
#include "canvas/menu.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/language.h"
#include "base/config.h"
#include "base/feedback.h"
#include "canvas/compatibility.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/render.h"
#include "canvas/resource.h"

namespace tolvane {

const MenuItem TOGGLE_SOUND{MenuCommand::MUTE, "Turn Sound ...", {SDLK_m}};

namespace {

constexpr Colour LABEL_COLOUR{50, 200, 20};
constexpr Colour HOTKEY_COLOUR{200, 200, 0};
constexpr Colour CHOSEN_FRAME{255, 255, 255};
constexpr Colour HOVER_FRAME{0, 180, 0};

int Floor_Div(int a, int b) {
    int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A label as Render draws it; a label it cannot draw (empty, or text the font refuses)
// becomes an empty picture one line high, so that a bad label never stops a menu.
SurfaceType Render_Label(const std::string& label, int size = MENU_LABEL_SIZE) {
    if (!label.empty()) {
        try {
            return Render(label, size, LABEL_COLOUR, HOTKEY_COLOUR);
        } catch (const std::exception&) {
        }
    }
    TTF_Font* font = Get_Font(size);
    return SurfaceType::Create(1, font ? TTF_FontHeight(font) : 1);
}

RectType Moved(RectType r, SurfacePosition by) {
    r.left += by.x;
    r.top += by.y;
    return r;
}

}  // namespace

Menu::Menu(std::vector<MenuItem> menu_options, int force_width_)
    : options(std::move(menu_options)), force_width(force_width_) {
    Resize_Surface();
}

Menu::Menu(Defer_Layout, std::vector<MenuItem> menu_options, int force_width_)
    : options(std::move(menu_options)), force_width(force_width_) {}

void Menu::Select(std::optional<MenuCommand> snum) {
    selection = snum;
    update_required = true;
}

Menu::Layout Menu::Draw(SurfacePosition hint) {
    Layout out;
    out.image = SurfaceType::Create_Opaque(std::max(hint.x, 1), std::max(hint.y, 1));
    SurfaceType& img = out.image;
    Tile_Texture(img, Images::i006metal, img.Rect());
    const int m = Get_Scaled_Size(8);
    const int w = img.width() - 2 * m;
    int y = m;
    std::optional<int> button_height;
    int natural_width = 0;
    // Only one header picture: a menu that lost its sound entry has two gaps before its first
    // button, and the second must stay a plain gap.
    bool header_drawn = false;

    for (const MenuItem& item : options) {
        if (!item.label) {
            if (!button_height && !header_drawn) {
                header_drawn = true;
                SurfaceType header = Scale_Image(Load_Image(Images::header));
                const RectType r{Floor_Div(img.width() - header.width(), 2), y, header.width(),
                                 header.height()};
                img.Blit(header, r.topleft());
                Edge_Effect(img, r);
                natural_width = header.width() + 2 * m;
                y += header.height();
            }
            y += 2 * m;
            continue;
        }
        SurfaceType text = Render_Label(*item.label, Label_Size());
        if (!button_height) button_height = text.height() + 2 * m;
        // A label set off from the button's left edge (the slot rows) needs as much room again
        // after it, so that it ends inside its button.
        const int offset = Label_Offset(item, w, text.width());
        natural_width = std::max(natural_width, text.width() + 2 * m + std::max(2 * offset, 0));
        const RectType r{m, y, w, *button_height};
        Tile_Texture(img, Images::greenrust, r);
        Edge_Effect(img, r);
        if (item.command) Enhancement_Interface(img, *item.command, r, m);
        img.Blit(text, {m + offset, y + m - 1});
        y += *button_height + m;
        if (item.command) out.rects.push_back({*item.command, r});
    }
    Line_Edging(img, img.Rect(), true);
    out.natural = {natural_width, y};
    return out;
}

void Menu::Resize_Surface() {
    update_required = true;
    const Layout measure = Draw(SurfacePosition{force_width != 0 ? force_width : 10, 10});
    const int width = force_width != 0 ? force_width : std::max(measure.natural.x, MENU_MIN_WIDTH);
    Layout final_layout = Draw(SurfacePosition{width, measure.natural.y});
    surf_store = std::move(final_layout.image);
    control_rects = std::move(final_layout.rects);
    bbox = {0, 0, surf_store.width(), surf_store.height()};
}

bool Menu::Draw(SurfaceType& output, std::optional<SurfacePosition> centre) {
    if (!output) return false;
    const SurfacePosition size{output.width(), output.height()};
    if (size != output_size) {
        output_size = size;
        Resize_Surface();
    }
    if (!update_required) return false;
    update_required = false;

    const SurfacePosition c = centre.value_or(output.Rect().center());
    bbox.left = c.x - bbox.width / 2;
    bbox.top = c.y - bbox.height / 2;
    bbox = bbox.Clamp(output.Rect());
    output.Blit(surf_store, bbox.topleft());
    for (const ControlRectType& button : control_rects) {
        const RectType r = Moved(button.rect, bbox.topleft());
        if (button.command == selection) {
            Draw_Rect(output, CHOSEN_FRAME, r, 1);
        } else if (button.command == hover) {
            Draw_Rect(output, HOVER_FRAME, r, 1);
        }
    }
    return true;
}

void Menu::Mouse_Move(std::optional<SurfacePosition> spos) {
    if (!spos || !bbox.Contains(*spos)) {
        // A hover frame left lit would read as still armed: redraw without it.
        if (hover) update_required = true;
        hover.reset();
        return;
    }
    update_required = true;
    const std::optional<MenuCommand> old_hover = hover;
    hover.reset();
    const SurfacePosition local{spos->x - bbox.left, spos->y - bbox.top};
    for (const ControlRectType& button : control_rects) {
        if (button.rect.Contains(local)) {
            hover = button.command;
            break;
        }
    }
    if (hover && hover != old_hover) FX(Sounds::click_s);
}

void Menu::Mouse_Down(SurfacePosition spos) {
    Mouse_Move(spos);
    if (hover) {
        selection = hover;
        FX(Sounds::click);
    }
}

void Menu::Key_Press(int k) {
    for (const MenuItem& item : options) {
        if (std::find(item.hotkeys.begin(), item.hotkeys.end(), k) == item.hotkeys.end()) continue;
        selection = item.command;
        update_required = true;
        FX(Sounds::click);
        return;
    }
}

void Menu::Force_Full_Update() {
    update_required = true;
    output_size = {0, 0};
}

int Menu::Justify(int width, int text_width) const { return Floor_Div(width - text_width, 2); }

int Menu::Label_Offset(const MenuItem&, int width, int text_width) const {
    return Justify(width, text_width);
}

int Menu_Label_Width(const std::string& label) { return Render_Label(label).width(); }

void Menu::Enhancement_Interface(SurfaceType&, MenuCommand, const RectType&, int) {}

Enhanced_Menu::Enhanced_Menu(std::vector<MenuItem> menu_options, std::map<MenuCommand, Images> pictures_,
                             int force_width_)
    : Menu(Defer_Layout{}, std::move(menu_options), force_width_), pictures(std::move(pictures_)) {
    Resize_Surface();
}

void Enhanced_Menu::Enhancement_Interface(SurfaceType& surf, MenuCommand num, const RectType& rect,
                                          int margin) {
    const auto it = pictures.find(num);
    if (it == pictures.end()) return;
    SurfaceType picture = Scale_Image(Load_Image(it->second));
    const int top = rect.top + rect.height / 2 - picture.height() / 2;
    surf.Blit(picture, {rect.left + margin, top});
}

Toggle_Sound_Menu::Toggle_Sound_Menu(std::vector<MenuItem> menu_options, int force_width_)
    : Menu(Defer_Layout{}, std::move(menu_options), force_width_) {
    const auto it = std::find(options.begin(), options.end(), TOGGLE_SOUND);
    // Owners always include the entry; a list without it simply has nothing to toggle.
    if (it != options.end()) {
        if (Has_No_Sound()) {
            options.erase(it);
        } else {
            toggle_sound_index = static_cast<int>(it - options.begin());
            Set_Sound_Item();
        }
    }
    Resize_Surface();
}

void Toggle_Sound_Menu::Set_Sound_Item() {
    if (toggle_sound_index < 0 || toggle_sound_index >= static_cast<int>(options.size())) return;
    options[toggle_sound_index] =
        // TRANSLATORS: the sound entry's key is M, for mute, in English.
        cfg.mute ? MenuItem{MenuCommand::MUTE, tr("Turn Sound On"), {Hot_Key("Turn Sound On", "M")}}
                 : MenuItem{MenuCommand::MUTE, tr("Turn Sound Off"), {Hot_Key("Turn Sound Off", "M")}};
}

void Toggle_Sound_Menu::Check_Selection() {
    if (selection != MenuCommand::MUTE) return;
    cfg.mute = !cfg.mute;
    FX(Sounds::click);
    Set_Sound_Item();
    Force_Full_Update();
    Select(std::nullopt);
}

void Toggle_Sound_Menu::Mouse_Down(SurfacePosition spos) {
    Menu::Mouse_Down(spos);
    Check_Selection();
}

void Toggle_Sound_Menu::Key_Press(int k) {
    Menu::Key_Press(k);
    Check_Selection();
}

Menu_Loop_Result Simple_Menu_Loop(SurfaceType& screen, Menu& current_menu, std::optional<SurfacePosition> xy,
                                  const Menu_Loop_IO& io) {
    bool quit = false;
    std::optional<MenuCommand> command;
    while (!command && !quit) {
        current_menu.Draw(screen, xy);
        io.show();
        // A resize ends the loop at once so that the caller lays the screen out again; a close
        // or a choice that came before it in the batch still counts, and the events after it
        // stay queued for the next call. So does a choice: keys typed after it belong to
        // whatever the choice opens (N then B, typed within one frame, choose a new game and
        // then its level).
        bool resized = false;
        for (Event e = io.wait(); e.type != Event_Kind::EMPTY; e = current_menu.Get_Command() ? Event{} : io.poll()) {
            if (e.type == Event_Kind::WINDOW_RESIZED) {
                resized = true;
                break;
            }
            switch (e.type) {
                case Event_Kind::QUIT:
                    quit = true;
                    break;
                case Event_Kind::MOUSE_BUTTON_DOWN:
                    current_menu.Mouse_Down(e.pos);
                    break;
                case Event_Kind::MOUSE_MOTION:
                    current_menu.Mouse_Move(e.pos);
                    break;
                case Event_Kind::ACTIVITY:
                    // The pointer left the window: no button is under it any more.
                    if (e.state == APPMOUSEFOCUS && e.gain == 0) current_menu.Mouse_Move(std::nullopt);
                    break;
                case Event_Kind::KEY_DOWN:
                    current_menu.Key_Press(e.key);
                    break;
                default:
                    break;
            }
        }
        command = current_menu.Get_Command();
        current_menu.Select(std::nullopt);
        if (resized || (io.redraw && io.redraw())) break;
    }
    return {quit, command};
}

Menu_Loop_Result Simple_Menu_Loop(SurfaceType& screen, Menu& current_menu, std::optional<SurfacePosition> xy,
                                  Events& event) {
    return Simple_Menu_Loop(
        screen, current_menu, xy,
        Menu_Loop_IO{[&event] { return event.wait(); }, [&event] { return event.poll(); },
                     [&event] { event.Update_Window(); }, [&event] { return event.Has_Notices(); }});
}

namespace {

constexpr int NOTICE_SIZE = 14;

// `line` broken between words into pieces no wider than `width` (a single word wider than
// that stays whole).
std::vector<std::string> Break_Line(const std::string& line, int width) {
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t at = 0;
    while (at <= line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(at, end - at);
        const std::string joined = piece.empty() ? word : piece + " " + word;
        if (!piece.empty() && Render_Outlined_Text(joined, NOTICE_SIZE, NOTICE_COLOUR).width() > width) {
            pieces.push_back(piece);
            piece = word;
        } else {
            piece = joined;
        }
        at = end + 1;
    }
    pieces.push_back(piece);
    return pieces;
}

}  // namespace

RectType Draw_Notices(SurfaceType& screen, const std::vector<std::string>& lines, int centre_x) {
    const int margin = std::max(screen.height() / 80, 4);
    std::vector<SurfaceType> texts;
    for (const std::string& line : lines) {
        for (const std::string& piece : Break_Line(line, screen.width() - 2 * margin))
            texts.push_back(Render_Outlined_Text(piece, NOTICE_SIZE, NOTICE_COLOUR));
    }
    RectType drawn;
    int y = screen.height() - margin;
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        y -= text->height();
        int x = centre_x - text->width() / 2;
        x = std::max(0, std::min(x, screen.width() - text->width()));
        screen.Blit(*text, {x, y});
        const RectType area{x, y, text->width(), text->height()};
        drawn = drawn.width > 0 ? drawn.Union(area) : area;
    }
    return drawn;
}

}  // namespace tolvane
