// Menus: the layout's sizes, hot keys, mouse hover and clicks with their sounds, the sound
// toggle, drawing only when something changed, and the return rules of the modal loop.
#include "canvas/menu.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/feedback.h"
#include "canvas/draw.h"
#include "canvas/draw_effects.h"
#include "canvas/font.h"
#include "canvas/render.h"
#include "canvas/resource.h"
#include "canvas/screen_height.h"
#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

// Builds small menus from lists of entries, feeds them keys, mouse positions or scripted events,
// and checks the fields, pixels and sounds that result. The fixture swaps the sound sink for one
// that records into a vector, so sounds are compared as a list in the order played. Mouse
// positions are in screen coordinates while control_rects are relative to the menu, so a test that
// points at a button first calls Draw, which sets bbox, and then adds the two. The modal loop
// tests replace the event queue with a Script that hands out events in batches.
const MenuItem GAP{std::nullopt, std::nullopt, {}};

// An entry with a command, which the layout turns into a button. Without keys it can be chosen by
// mouse or Select but by no hot key.
MenuItem Button(MenuCommand c, const char* label, std::vector<int> keys = {}) {
    return {c, label, std::move(keys)};
}

// Saves the global sound sink and configuration and puts them back, so that a test may flip
// cfg.mute freely. The members are built before the constructor body runs, so text library, mixer
// and directory are ready when the screen is set up.
class Menu_Test : public ::testing::Test {
  protected:
    Menu_Test() {
        testing_media::Use_Screen_At_768(dir.path(), true);
        old_sink = Set_Sound_Sink([this](Sounds s) { sounds.push_back(s); });
        old_cfg = cfg;
    }
    // The body runs before the members are destroyed. The sink goes first because it holds this
    // and writes to sounds, and the fonts are dropped while the text library member still exists.
    ~Menu_Test() override {
        Set_Sound_Sink(old_sink);
        cfg = old_cfg;
        The_Font() = Font{};
    }

    // Measures through Render, with the size the expected layouts assume, so the tests hold
    // whatever the font's real metrics are.
    static int Label_Width(const char* label) {
        return Render(label, 18, {50, 200, 20}, {200, 200, 0}).width();
    }
    static int Label_Height() { return TTF_FontHeight(Get_Font(18)); }
    static std::vector<unsigned char> Bytes(const SurfaceType& s) { return testing_media::Pixel_Bytes(s); }

    testing_media::Text_Library ttf;
    testing_media::Mixer mixer{"dummy"};
    testing_media::Temp_Dir dir;
    std::vector<Sounds> sounds;
    Sound_Sink old_sink;
    Config old_cfg;
};

// Heights add up from the top: one margin m, then bh + m for each label. A gap in first place adds
// the header picture and 2 * m, and a later gap adds 2 * m alone. With header, button, gap and
// label that gives m + (header_h + 2 * m) + (bh + m) + 2 * m + (bh + m). An empty list still gives
// 150 by 8.
TEST_F(Menu_Test, TakesItsNaturalSizeAtLeast150WideUnlessForced) {
    const int m = 8;
    const int bh = Label_Height() + 2 * m;
    // Measured from the scaled picture itself, so the expected heights follow the test data
    // instead of a fixed number.
    const int header_h = Scale_Image(Load_Image(Images::header)).height();
    struct Case {
        const char* name;
        std::vector<MenuItem> items;
        int force;
        int width, height;
    };
    const char* long_label = "A rather long label that needs a wide menu";
    // A force of 0 means the natural width, which is the widest label plus a margin on both sides
    // but no less than 150. Any other force here is taken as it is, even the 100 that lies below
    // that minimum.
    for (const Case& c : {
             Case{"short labels", {Button(MenuCommand::QUIT, "Quit")}, 0, 150, m + bh + m},
             Case{"forced narrower", {Button(MenuCommand::QUIT, "Quit")}, 100, 100, m + bh + m},
             Case{"forced wider", {Button(MenuCommand::QUIT, "Quit")}, 400, 400, m + bh + m},
             Case{"long label",
                  {Button(MenuCommand::QUIT, long_label)},
                  0,
                  Label_Width(long_label) + 2 * m,
                  m + bh + m},
             Case{"header, gap and label",
                  {GAP, Button(MenuCommand::QUIT, "Quit"), GAP, {std::nullopt, "Label", {}}},
                  0,
                  150,
                  m + header_h + 2 * m + bh + m + 2 * m + bh + m},
             // A sound menu without its sound entry: the second gap stays a gap.
             Case{"two gaps before the first label",
                  {GAP, GAP, Button(MenuCommand::QUIT, "Quit")},
                  0,
                  150,
                  m + header_h + 2 * m + 2 * m + bh + m},
             Case{"nothing at all", {}, 0, 150, m},
         }) {
        SCOPED_TRACE(c.name);
        Menu menu(c.items, c.force);
        // Before the first Draw the box sits at the origin, and its size must match the surface
        // the menu was laid out on.
        EXPECT_EQ(menu.bbox, (RectType{0, 0, c.width, c.height}));
        EXPECT_EQ(menu.surf_store.width(), c.width);
        EXPECT_EQ(menu.surf_store.height(), c.height);
    }
    // Guards the long label case: if the label fitted into 150, that case would pass without
    // showing that a menu can grow.
    ASSERT_GT(Label_Width(long_label) + 2 * m, 150);
}

// Entries without a command take up a row but get no control rectangle, so indices into
// control_rects and into the item list differ. A button is as wide as the menu less both margins,
// here 150 - 16 = 134.
TEST_F(Menu_Test, ButtonsFollowTheHeaderOnlyWhenTheEntriesStartWithAGap) {
    const int m = 8, bh = Label_Height() + 2 * m;
    const int header_h = Scale_Image(Load_Image(Images::header)).height();
    Menu with_header({GAP,
                      Button(MenuCommand::NEW_GAME, "New"),
                      {std::nullopt, "Not a button", {}},
                      Button(MenuCommand::QUIT, "Quit")});
    // Quit is the third row, after New and the label, so it starts two steps of bh + m below this
    // top.
    const int top = m + header_h + 2 * m;
    EXPECT_EQ(with_header.control_rects,
              (std::vector<ControlRectType>{{MenuCommand::NEW_GAME, {m, top, 150 - 2 * m, bh}},
                                            {MenuCommand::QUIT, {m, top + 2 * (bh + m), 150 - 2 * m, bh}}}));
    // This list starts with a button, so there is no header and the first button touches the top
    // margin. Its gap in the middle only widens the space: the second button starts at 8 + bh + 8
    // + 16 = bh + 32.
    Menu panel({Button(MenuCommand::BUILD_NODE, "Build &Node"), GAP, Button(MenuCommand::QUIT, "Quit")});
    EXPECT_EQ(panel.control_rects[0].rect, (RectType{m, m, 150 - 2 * m, bh}));
    EXPECT_EQ(panel.control_rects[1].rect, (RectType{m, m + bh + m + 2 * m, 150 - 2 * m, bh}));
}

// Entries are searched from the first on, so SDLK_s, held by two entries, picks Save, while SDLK_l
// reaches the second. A key that some entry holds plays a click and asks for a redraw, even when
// the entry is a label.
TEST_F(Menu_Test, HotKeysChooseTheEarliestEntryWithAClick) {
    Menu menu({Button(MenuCommand::SAVE, "Save", {SDLK_s}),
               Button(MenuCommand::LOAD, "Also S", {SDLK_s, SDLK_l}),
               {std::nullopt, "Label", {SDLK_x}}});
    // Cleared by hand, because a new menu is still waiting for its first drawing and the check
    // below needs to see that the unknown key leaves the flag alone.
    menu.update_required = false;
    menu.Key_Press(SDLK_q);  // no entry holds it
    EXPECT_EQ(menu.Get_Command(), std::nullopt);
    EXPECT_FALSE(menu.update_required);
    EXPECT_TRUE(sounds.empty());

    menu.Key_Press(SDLK_s);
    EXPECT_EQ(menu.Get_Command(), MenuCommand::SAVE);
    EXPECT_TRUE(menu.update_required);
    menu.Key_Press(SDLK_l);
    EXPECT_EQ(menu.Get_Command(), MenuCommand::LOAD);
    menu.Key_Press(SDLK_x);  // a label's key makes none the choice
    EXPECT_EQ(menu.Get_Command(), std::nullopt);
    // Three clicks for s, l and x; the q at the start added none.
    EXPECT_EQ(sounds, (std::vector<Sounds>{Sounds::click, Sounds::click, Sounds::click}));
}

// The hover sound marks entering a button, not moving on it: three moves over two buttons give two
// sounds. A press beside the buttons clears the hover but leaves the earlier choice standing, in
// silence.
TEST_F(Menu_Test, HoverClicksOncePerButtonAndAPressBesideButtonsKeepsTheChoice) {
    Menu menu({Button(MenuCommand::NEW_GAME, "New"), Button(MenuCommand::QUIT, "Quit")});
    SurfaceType screen = SurfaceType::Create_Opaque(400, 300);
    menu.Draw(screen);
    const SurfacePosition at = menu.bbox.topleft();
    // Reads control_rects on each call and adds the menu's corner, since the mouse methods expect
    // positions on the screen.
    auto centre_of = [&](int i) {
        RectType r = menu.control_rects[i].rect;
        return SurfacePosition{at.x + r.left + r.width / 2, at.y + r.top + r.height / 2};
    };
    menu.Mouse_Move(centre_of(0));
    // Three pixels to the right is still the same button, so this move must stay silent.
    menu.Mouse_Move(SurfacePosition{centre_of(0).x + 3, centre_of(0).y});
    EXPECT_EQ(menu.hover, MenuCommand::NEW_GAME);
    menu.Mouse_Move(centre_of(1));
    EXPECT_EQ(menu.hover, MenuCommand::QUIT);
    EXPECT_EQ(sounds, (std::vector<Sounds>{Sounds::click_s, Sounds::click_s}));

    // Off the menu: no hover, and one redraw to clear the hover frame; none after that.
    menu.update_required = false;
    menu.Mouse_Move(SurfacePosition{0, 0});
    EXPECT_EQ(menu.hover, std::nullopt);
    EXPECT_TRUE(menu.update_required);
    menu.update_required = false;
    // No position at all counts as off the menu. The hover was already empty, so nothing has to be
    // drawn again.
    menu.Mouse_Move(std::nullopt);
    EXPECT_FALSE(menu.update_required);

    menu.Mouse_Down(centre_of(1));
    EXPECT_EQ(menu.Get_Command(), MenuCommand::QUIT);
    // Looks at the last sound alone, because the press also brings the mouse back onto a button
    // and a hover sound may come before the click.
    EXPECT_EQ(sounds.back(), Sounds::click);
    sounds.clear();
    // The margin is 8 wide, so a point 2 inside the corner is on the menu but on no button. That
    // Get_Command still gives QUIT also shows that reading the choice does not clear it.
    menu.Mouse_Down(SurfacePosition{at.x + 2, at.y + 2});  // the menu's margin, beside every button
    EXPECT_EQ(menu.Get_Command(), MenuCommand::QUIT);
    EXPECT_EQ(menu.hover, std::nullopt);
    EXPECT_TRUE(sounds.empty());
}

// Choosing the sound entry flips cfg.mute and changes the label in place, and the choice is
// cleared again, so the menu stays open for a caller that waits for a command. The label names
// what a press will do: with mute false it reads "Turn Sound Off".
TEST_F(Menu_Test, MFlipsTheMuteSettingAndRelabelsTheEntry) {
    cfg.mute = false;
    Toggle_Sound_Menu menu({GAP, Button(MenuCommand::NEW_GAME, "New Game"), TOGGLE_SOUND,
                            Button(MenuCommand::QUIT, "Quit", {SDLK_q})});
    // Counted in the full list, where the gap is 0 and New Game is 1.
    ASSERT_EQ(menu.toggle_sound_index, 2);
    EXPECT_EQ(menu.options[2], (MenuItem{MenuCommand::MUTE, "Turn Sound Off", {SDLK_m}}));
    SurfaceType screen = SurfaceType::Create_Opaque(400, 300);
    menu.Draw(screen);
    const auto before = Bytes(menu.surf_store);

    menu.Key_Press(SDLK_m);
    EXPECT_TRUE(cfg.mute);
    EXPECT_EQ(menu.options[2].label, "Turn Sound On");
    EXPECT_EQ(menu.Get_Command(), std::nullopt);
    // A single press of the key is heard as two clicks.
    EXPECT_EQ(sounds, (std::vector<Sounds>{Sounds::click, Sounds::click}));
    // The zero size matches no real surface, so the next Draw has to place and paint the menu
    // anew.
    EXPECT_EQ(menu.output_size, (SurfacePosition{0, 0}));
    EXPECT_TRUE(menu.Draw(screen));  // laid out again with the new label
    EXPECT_NE(Bytes(menu.surf_store), before);

    // By mouse, back again.
    const RectType r = menu.control_rects[1].rect;
    menu.Mouse_Down({menu.bbox.left + r.left + 5, menu.bbox.top + r.top + 5});
    EXPECT_FALSE(cfg.mute);
    EXPECT_EQ(menu.options[2].label, "Turn Sound Off");
    EXPECT_EQ(menu.Get_Command(), std::nullopt);

    // Other choices pass through.
    menu.Key_Press(SDLK_q);
    EXPECT_EQ(menu.Get_Command(), MenuCommand::QUIT);
}

// The sound is switched off before the menu is built, and the constructor then drops the
// placeholder from the list. The index -1 stands for no such entry, and the m key belongs to
// nothing: cfg.mute stays as it was.
TEST_F(Menu_Test, WithSoundDisabledTheToggleEntryIsLeftOut) {
    No_Sound();
    cfg.mute = false;
    Toggle_Sound_Menu menu({Button(MenuCommand::NEW_GAME, "New Game"), TOGGLE_SOUND});
    EXPECT_EQ(menu.toggle_sound_index, -1);
    EXPECT_EQ(menu.options.size(), 1u);
    menu.Key_Press(SDLK_m);
    EXPECT_FALSE(cfg.mute);
    EXPECT_EQ(menu.Get_Command(), std::nullopt);
    EXPECT_TRUE(sounds.empty());
}

// Draw returns whether it painted. The test covers the surface with a colour of its own between
// two calls, so a second painting would show in the pixel at the menu's centre.
TEST_F(Menu_Test, DrawsOnlyWhatChangedWithFramesForChoiceAndHover) {
    Menu menu({Button(MenuCommand::NEW_GAME, "New"), Button(MenuCommand::QUIT, "Quit")});
    SurfaceType screen = SurfaceType::Create_Opaque(400, 300);
    EXPECT_TRUE(menu.Draw(screen, SurfacePosition{100, 100}));
    EXPECT_EQ(menu.bbox.center(), (SurfacePosition{100, 100}));
    screen.Fill(Colour{1, 2, 3});
    EXPECT_FALSE(menu.Draw(screen, SurfacePosition{100, 100}));
    EXPECT_EQ(*Get_Pixel(screen, {100, 100}), (Colour4{1, 2, 3, 255}));

    // Choice and hover are put on different buttons so that both frames can be seen in a single
    // drawing.
    menu.Select(MenuCommand::QUIT);
    menu.Mouse_Move(SurfacePosition{menu.bbox.left + menu.control_rects[0].rect.left + 4,
                                    menu.bbox.top + menu.control_rects[0].rect.top + 4});
    EXPECT_TRUE(menu.Draw(screen, SurfacePosition{100, 100}));
    const RectType quit = menu.control_rects[1].rect, fresh = menu.control_rects[0].rect;
    // The left edge of a button, five rows down to keep off the corner. White is the frame of the
    // choice.
    EXPECT_EQ(*Get_Pixel(screen, {menu.bbox.left + quit.left, menu.bbox.top + quit.top + 5}),
              (Colour4{255, 255, 255, 255}));
    // The hover frame, looked for on the right edge. right() is the first column past the button,
    // hence the - 1: with left 8 and width 134 it is 142 and the last column is 141.
    EXPECT_EQ(*Get_Pixel(screen, {menu.bbox.left + fresh.right() - 1, menu.bbox.top + fresh.top + 5}),
              (Colour4{0, 180, 0, 255}));

    // Near an edge the menu is moved inside the surface; on a smaller one it is centred.
    menu.Force_Full_Update();
    // Centred on (0, 0), a menu 150 wide would start at x = -75. It is moved until its corner is
    // at the origin.
    menu.Draw(screen, SurfacePosition{0, 0});
    EXPECT_EQ(menu.bbox.topleft(), (SurfacePosition{0, 0}));
    SurfaceType small = SurfaceType::Create_Opaque(100, 40);
    // Nothing in the menu has changed, but the surface has another size than the last one, which
    // is enough for a new drawing. A menu of 150 on a width of 100 cannot fit, so it hangs over
    // equally on both sides.
    EXPECT_TRUE(menu.Draw(small));
    EXPECT_EQ(menu.bbox.center(), (SurfacePosition{50, 20}));
    EXPECT_EQ(menu.output_size, (SurfacePosition{100, 40}));
}

// Builds the expected picture by hand on a copy of a plain menu and compares every byte, so the
// enhanced menu may differ from the plain one by the picture alone. Both are forced to 300 so that
// their layouts agree.
TEST_F(Menu_Test, AnEnhancedMenuPutsThePictureAtTheButtonsLeft) {
    const std::vector<MenuItem> items{Button(MenuCommand::BUILD_NODE, "Node"),
                                      Button(MenuCommand::QUIT, "Quit")};
    Enhanced_Menu enhanced(items, {{MenuCommand::BUILD_NODE, Images::node}}, 300);
    Menu plain(items, 300);
    SurfaceType expected = plain.surf_store.Copy();
    SurfaceType picture = Scale_Image(Load_Image(Images::node));
    const RectType r = plain.control_rects[0].rect;
    // Eight pixels in from the button's left edge and centred in its height: in a button 40 high,
    // a picture 20 high would start 20 - 10 = 10 below the top.
    expected.Blit(picture, {r.left + 8, r.top + r.height / 2 - picture.height() / 2});
    EXPECT_EQ(Bytes(enhanced.surf_store), Bytes(expected));
    // Without this the test would also pass if the picture left no mark on either surface.
    EXPECT_NE(Bytes(enhanced.surf_store), Bytes(plain.surf_store));
}

// Makes an event with the other fields at their defaults; callers fill in the key or button
// themselves.
Event Of(Event_Kind kind, SurfacePosition pos = {}) {
    Event e;
    e.type = kind;
    e.pos = pos;
    return e;
}

// A scripted event source: each batch is what one wait and the polls after it deliver.
struct Script {
    explicit Script(std::deque<std::vector<Event>> b) : batches(std::move(b)) {}
    std::deque<std::vector<Event>> batches;
    std::vector<Event> current;
    int shows = 0;

    // The three functions are, in order, the wait, the poll and the show. They hold this, so the
    // Script must outlive the loop that uses them. Each wait replaces current, which drops
    // whatever was unread, while polls only take from it. After the loop, current therefore holds
    // what was left of the last batch.
    Menu_Loop_IO IO() {
        return {[this] {
                    // A script that runs out closes the window, so a faulty loop still ends.
                    if (batches.empty()) return Of(Event_Kind::QUIT);
                    current = batches.front();
                    batches.pop_front();
                    return Next();
                },
                [this] { return Next(); }, [this] { ++shows; }};
    }
    // A default Event tells the loop that the batch is used up and that it has to wait again.
    Event Next() {
        if (current.empty()) return Event{};
        Event e = current.front();
        current.erase(current.begin());
        return e;
    }
};

Event Key(int k) {
    Event e = Of(Event_Kind::KEY_DOWN);
    e.key = k;
    return e;
}

// The result pairs the quit flag with the choice. A quit lets the rest of the batch be read, so a
// choice after it is still returned, whereas a choice or a resize stops the reading at once. In
// {n, resize, q} the loop takes n and leaves 2 events; in {quit, resize, n} it returns at the
// resize with the flag set and leaves 1.
TEST_F(Menu_Test, TheModalLoopReturnsAsTheRulesSay) {
    SurfaceType screen = SurfaceType::Create_Opaque(400, 300);
    const std::vector<MenuItem> items{Button(MenuCommand::NEW_GAME, "New", {SDLK_n}),
                                      {std::nullopt, "Label", {SDLK_x}},
                                      Button(MenuCommand::QUIT, "Quit", {SDLK_q})};
    struct Case {
        const char* name;
        std::deque<std::vector<Event>> batches;
        // The flag for a closed window comes first, then the choice, if any.
        Menu_Loop_Result result;
        int shows;
        // Events of the last batch the loop left unread.
        std::size_t left = 0;
    };
    for (const Case& c : {
             Case{"a choice", {{Key(SDLK_a)}, {Key(SDLK_n)}}, {false, MenuCommand::NEW_GAME}, 2},
             Case{"a label's key keeps the loop going",
                  {{Key(SDLK_x)}, {Key(SDLK_q)}},
                  {false, MenuCommand::QUIT},
                  2},
             Case{"a quit and a choice in one batch",
                  {{Of(Event_Kind::QUIT), Key(SDLK_n)}},
                  {true, MenuCommand::NEW_GAME},
                  1},
             Case{"a quit alone", {{Of(Event_Kind::OTHER), Of(Event_Kind::QUIT)}}, {true, std::nullopt}, 1},
             Case{"a resize alone returns for a new layout",
                  {{Of(Event_Kind::WINDOW_RESIZED)}},
                  {false, std::nullopt},
                  1},
             Case{"a resize after the choice waits for the next menu",
                  {{Key(SDLK_n), Of(Event_Kind::WINDOW_RESIZED), Key(SDLK_q)}},
                  {false, MenuCommand::NEW_GAME},
                  1,
                  2},
             Case{"a resize returns at once with the quit before it",
                  {{Of(Event_Kind::QUIT), Of(Event_Kind::WINDOW_RESIZED), Key(SDLK_n)}},
                  {true, std::nullopt},
                  1,
                  1},
             Case{"the first choice of a batch, the keys after it left for the next menu",
                  {{Key(SDLK_n), Key(SDLK_q)}},
                  {false, MenuCommand::NEW_GAME},
                  1,
                  1},
         }) {
        SCOPED_TRACE(c.name);
        // A new menu for each case, so that no choice or hover carries over from the one before.
        Menu menu(items);
        Script script(c.batches);
        EXPECT_EQ(Simple_Menu_Loop(screen, menu, SurfacePosition{200, 150}, script.IO()), c.result);
        // The screen is shown once per wait, so this counts the batches the loop went through.
        EXPECT_EQ(script.shows, c.shows);
        // Shows that the loop did not return before the batch that should end it.
        EXPECT_TRUE(script.batches.empty());
        EXPECT_EQ(script.current.size(), c.left);
        if (c.result.second) {
            // Otherwise the next loop on the same menu would find the old choice and return
            // without asking.
            EXPECT_EQ(menu.Get_Command(), std::nullopt);  // read and cleared
        }
    }
}

// The redraw function is asked after a batch has been handled, so a choice from that batch still
// comes back with the return. With a notice waiting after batch 1 of 2, the loop returns with no
// choice and the n in batch 2 stays unread.
TEST_F(Menu_Test, ANoticeEndsTheModalLoopAfterItsBatchSoThatTheScreenIsDrawnAgain) {
    SurfaceType screen = SurfaceType::Create_Opaque(400, 300);
    struct Case {
        const char* name;
        std::deque<std::vector<Event>> batches;
        int notice_after;  // the batch after which a notice is waiting; 0 for none
        Menu_Loop_Result result;
        int shows;
    };
    for (const Case& c : {
             Case{"a notice alone", {{Of(Event_Kind::OTHER)}, {Key(SDLK_n)}}, 1, {false, std::nullopt}, 1},
             Case{"a notice with a choice in its batch", {{Key(SDLK_n)}}, 1, {false, MenuCommand::NEW_GAME}, 1},
             Case{"no notice", {{Of(Event_Kind::OTHER)}, {Key(SDLK_n)}}, 0, {false, MenuCommand::NEW_GAME}, 2},
         }) {
        SCOPED_TRACE(c.name);
        Menu menu({Button(MenuCommand::NEW_GAME, "New", {SDLK_n})});
        Script script(c.batches);
        Menu_Loop_IO io = script.IO();
        const std::size_t batches = c.batches.size();
        // The number of batches taken is the total less those still queued: 2 - 1 = 1 after the
        // first wait, which meets a notice_after of 1. The lambda refers to script and c, and both
        // outlive the call below.
        io.redraw = [&] {
            return c.notice_after > 0 && batches - script.batches.size() >= static_cast<std::size_t>(c.notice_after);
        };
        EXPECT_EQ(Simple_Menu_Loop(screen, menu, SurfacePosition{200, 150}, io), c.result);
        EXPECT_EQ(script.shows, c.shows);
    }
}

// Draw_Notices returns the area it covered, and an empty list covers nothing. The given x is 300
// on a screen 400 wide, so wide text centred there would run off the right side and has to be
// broken and moved in.
TEST_F(Menu_Test, NoticesStandAtTheFootBrokenBetweenWordsToTheScreensWidth) {
    SurfaceType screen = SurfaceType::Create_Opaque(400, 300);
    EXPECT_EQ(Draw_Notices(screen, {}, 300).width, 0);
    const RectType one = Draw_Notices(screen, {"Short"}, 300);
    ASSERT_GT(one.height, 0);
    EXPECT_LE(one.bottom(), 300);
    EXPECT_GT(one.bottom(), 280) << "not at the foot";
    EXPECT_LE(one.right(), 400);
    // One pixel of slack for the rounding when an odd width is halved.
    EXPECT_LE(std::abs(one.left + one.width / 2 - 300), 1) << "not centred on the given x";

    // A line wider than the screen is broken between words, each piece inside the screen; the
    // last line given stands lowest.
    std::string long_line;
    for (int i = 0; i < 30; ++i) long_line += "word" + std::to_string(i) + " ";
    // A piece with no blank in it must also end up inside the screen.
    long_line += "/a/path/without/blanks";
    const RectType broken = Draw_Notices(screen, {long_line, "Short"}, 300);
    EXPECT_GE(broken.left, 0);
    EXPECT_LE(broken.right(), 400);
    // At least two rows for the long line and one for the short one.
    EXPECT_GE(broken.height, 3 * one.height);
    EXPECT_EQ(broken.bottom(), one.bottom());
}

// Draws once with the same centre the loop will use, so that the button's place on the screen is
// known before the events are written.
TEST_F(Menu_Test, TheModalLoopPassesMouseEventsOn) {
    SurfaceType screen = SurfaceType::Create_Opaque(400, 300);
    Menu menu({Button(MenuCommand::NEW_GAME, "New"), Button(MenuCommand::QUIT, "Quit")});
    menu.Draw(screen, SurfacePosition{200, 150});
    const RectType r = menu.control_rects[1].rect;
    const SurfacePosition on_quit{menu.bbox.left + r.left + 4, menu.bbox.top + r.top + 4};
    Event press = Of(Event_Kind::MOUSE_BUTTON_DOWN, on_quit);
    // A press with button 3 is expected to choose as well.
    press.button = 3;
    Script script({{Of(Event_Kind::MOUSE_MOTION, on_quit)}, {press}});
    EXPECT_EQ(Simple_Menu_Loop(screen, menu, SurfacePosition{200, 150}, script.IO()),
              (Menu_Loop_Result{false, MenuCommand::QUIT}));
    // The motion gives the hover sound and the press the click. The press finds the button already
    // hovered and adds no second hover sound.
    EXPECT_EQ(sounds, (std::vector<Sounds>{Sounds::click_s, Sounds::click}));
}

}  // namespace
}  // namespace tolvane
