// Menus: a column of textured buttons on a metal background, chosen by mouse or hot key;
// the picture-carrying and sound-toggling kinds; and the loop that runs one menu modally.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/game_types.h"
#include "base/primitives.h"
#include "canvas/events.h"
#include "canvas/surface.h"

namespace tolvane {

// The entry that turns sound on and off; a Toggle_Sound_Menu relabels it in place.
extern const MenuItem TOGGLE_SOUND;

// The width of `label` as a menu button shows it, in pixels.
int Menu_Label_Width(const std::string& label);

// The size of the buttons' labels, as the game's font sizes go (scaled with the screen).
inline constexpr int MENU_LABEL_SIZE = 18;

// The narrowest a menu grows by itself; a forced width may be narrower.
inline constexpr int MENU_MIN_WIDTH = 150;

class Menu {
  public:
    explicit Menu(std::vector<MenuItem> menu_options, int force_width = 0);
    virtual ~Menu() = default;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    std::optional<MenuCommand> Get_Command() const { return selection; }
    void Select(std::optional<MenuCommand> snum);

    // `spos` in the coordinates of the surface the menu is drawn on; none is off the menu.
    void Mouse_Move(std::optional<SurfacePosition> spos);
    virtual void Mouse_Down(SurfacePosition spos);
    virtual void Key_Press(int k);
    // The next Draw lays the menu out again.
    void Force_Full_Update();
    // The next Draw draws the menu again as it is (something was drawn over it).
    void Draw_Again() { update_required = true; }
    void Resize_Surface();
    // Blits the menu centred on `centre` (the centre of `output` by default) if anything
    // changed; returns whether it drew.
    bool Draw(SurfaceType& output, std::optional<SurfacePosition> centre = std::nullopt);

    // The size of the labels, which sets the buttons' height too.
    virtual int Label_Size() const { return MENU_LABEL_SIZE; }
    // The x offset of a label `text_width` wide inside a button `width` wide.
    virtual int Justify(int width, int text_width) const;
    // The x offset of `item`'s label; Justify unless a menu lines its rows up otherwise.
    virtual int Label_Offset(const MenuItem& item, int width, int text_width) const;
    // Extras on the button of command `num` at `rect` of the menu image; nothing here.
    virtual void Enhancement_Interface(SurfaceType& surf, MenuCommand num, const RectType& rect, int margin);

    std::vector<MenuItem> options;
    std::vector<ControlRectType> control_rects;
    std::optional<MenuCommand> hover;
    std::optional<MenuCommand> selection;
    RectType bbox{0, 0, 1, 1};
    SurfacePosition output_size{0, 0};
    bool update_required = true;
    int force_width = 0;
    SurfaceType surf_store;

  protected:
    // For subclasses whose overrides shape the layout: constructs without laying out; the
    // subclass's constructor calls Resize_Surface once it is complete.
    struct Defer_Layout {};
    Menu(Defer_Layout, std::vector<MenuItem> menu_options, int force_width);

  private:
    struct Layout {
        SurfaceType image;
        std::vector<ControlRectType> rects;
        SurfacePosition natural;
    };
    // Lays the menu out on an image of the hinted size.
    Layout Draw(SurfacePosition width_height_hint);
};

// A menu whose buttons show a picture at their left.
class Enhanced_Menu : public Menu {
  public:
    Enhanced_Menu(std::vector<MenuItem> menu_options, std::map<MenuCommand, Images> pictures,
                  int force_width = 0);
    void Enhancement_Interface(SurfaceType& surf, MenuCommand num, const RectType& rect, int margin) override;

    std::map<MenuCommand, Images> pictures;
};

// A menu holding TOGGLE_SOUND: choosing it flips the mute setting and relabels the entry,
// and the owner never sees MUTE. With sound disabled the entry is left out.
class Toggle_Sound_Menu : public Menu {
  public:
    explicit Toggle_Sound_Menu(std::vector<MenuItem> menu_options, int force_width = 0);
    void Mouse_Down(SurfacePosition spos) override;
    void Key_Press(int k) override;
    void Check_Selection();
    void Set_Sound_Item();

    // Position of the sound entry in `options`; -1 when it was left out.
    int toggle_sound_index = -1;
};

// Where a modal menu loop gets its events and shows its frames: the event source's wait,
// poll and Update_Window, or a script in tests.
struct Menu_Loop_IO {
    std::function<Event()> wait;
    std::function<Event()> poll;
    std::function<void()> show;
    // Whether the screen under the menu must be drawn again (a notice arrived): the loop then
    // returns as after a resize. None never asks.
    std::function<bool()> redraw = {};
};

// (quit requested, command chosen)
using Menu_Loop_Result = std::pair<bool, std::optional<MenuCommand>>;

// Runs the menu centred on `xy` until a choice or a quit request, both returned when they
// come in one batch of events; a window resize returns at once, with the quit request and
// the choice that came before it (none if none), leaving later events queued. With the
// event source, a notice it has for the screen (Take_Notices) returns after its batch too,
// so that the caller draws the screen again with it.
Menu_Loop_Result Simple_Menu_Loop(SurfaceType& screen, Menu& current_menu, std::optional<SurfacePosition> xy,
                                  Events& event);
Menu_Loop_Result Simple_Menu_Loop(SurfaceType& screen, Menu& current_menu, std::optional<SurfacePosition> xy,
                                  const Menu_Loop_IO& io);

// The colour of the notices over a menu screen: what went wrong, and is not the menu's.
inline constexpr Colour NOTICE_COLOUR{255, 150, 40};

// Draws `lines` outlined in NOTICE_COLOUR near the foot of `screen`, the last lowest, each
// centred on `centre_x` as far as the screen allows and broken between words where it is
// wider than the screen; returns the area drawn (empty for no lines).
RectType Draw_Notices(SurfaceType& screen, const std::vector<std::string>& lines, int centre_x);

}  // namespace tolvane
