// The keys of the root windows as the game window gets them: the shared hotkeys in their
// order with each binding's effect, the game window's two groups (camera, views, grab mode,
// first person), typing into the input line, the small line editor, and the log of bindings
// that an earlier one shadows. The game window is shown on a real SDL window under the test X
// server, and what the keys send reaches a test server.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/chat_fixture.h"
#include "config/options.h"
#include "config/translations.h"
#include "core/key_bindings.h"
#include "core/file_helpers.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "hud/action_modes.h"
#include "hud/game_window_keys.h"
#include "hud/quickbar.h"
#include "hud/root_window_keys.h"
#include "render/camera.h"
#include "render/scene.h"
#include "ui/map_window.h"
#include "ui/tabbed_windows.h"
#include "windows/spells.h"
#include "world/map.h"
#include "world/map_marks.h"

namespace {

using chat_test::bytes;
using chat_test::newest_line;

class RootWindowKeys : public chat_test::ConnectedChatTest {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("keys", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window) context = SDL_GL_CreateContext(window);
  }
  static void TearDownTestSuite() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
  }

  void SetUp() override {
    if (!context) GTEST_SKIP() << "needs an X display with GL";
    ConnectedChatTest::SetUp();
    game_window = window;
    load_key_bindings();
    update_hud_strip_sizes(1.0f);
    hud_x = hud_strip_width;
    hud_y = hud_strip_height;
    reset_game_window_state();
    camera_turn_state = camera_turn{};
    camera_zoom_state = camera_zoom_motion{0, 1, 1.0f};
    first_person_view = 0;
    ranging_lock = 0;
    you_sit = 0;
    register_tabbed_window_openers();
    create_game_root_window(800, 600);
    ASSERT_GE(game_root_window_id, 0);
    win_show(game_root_window_id);
    loop_time_ms = 100000;
  }
  void TearDown() override {
    if (!context) return;
    set_grab_mode(0);
    // The camera keys start turns and zooms that later frame tests would otherwise play.
    camera_turn_state = camera_turn{};
    camera_zoom_state = camera_zoom_motion{0, 1, 1.0f};
    first_person_view = follow_cam = 0;
    destroy_all_actors();
    your_actor_id = -1;
    load_key_bindings();
    game_root_window_id = -1;
    game_window = nullptr;
    ConnectedChatTest::TearDown();
  }

  static ui_window* game() { return win_get(game_root_window_id); }
  // A key down as the event layer hands it to the game window, and the character it types.
  static int press(uint32_t key, uint32_t modifiers = 0) { return game_window_key(game(), 0, 0, key, 0, modifiers); }
  static int press(const key_binding& b) { return press(b.key_code, b.modifiers); }
  static int type_char(char c) { return game_window_key(game(), 0, 0, 0, static_cast<unsigned char>(c), 0); }
  // A key pressed as SDL reports it: the key down, then the text it types, at once.
  static void key_event(SDL_Keycode sym, uint16_t modifiers, const char* text) {
    mouse_x = 400;
    mouse_y = 300;
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.timestamp = 5000;
    down.key.keysym.sym = sym;
    down.key.keysym.mod = modifiers;
    dispatch_sdl_event(&down);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.timestamp = 5000;
    strcpy_capped(typed.text.text, text, sizeof(typed.text.text));
    dispatch_sdl_event(&typed);
  }

  // The next frame the client sends, after the send filters' windows have passed.
  std::optional<test_server::Frame> next_sent(int timeout_ms = 2000) {
    flush_send_buffer();
    auto frame = server.next_frame(timeout_ms);
    loop_time_ms += 2000;
    return frame;
  }

  // A registered actor standing at a cell; yours when its id is your_actor_id.
  static actor_record* add_actor(int id, const char* name, float rot_z = 0.0f) {
    actor_record* a = create_actor_record(id, 0, 5.0, 5.0, 0.0, rot_z, 1.0f);
    a->tile_x = a->server_tile_x = 10;
    a->tile_y = a->server_tile_y = 10;
    strcpy_capped(a->name, name, sizeof(a->name));
    check_summoned_creature(a);
    add_actor_to_registry(a, nullptr);
    return a;
  }

  // A plain window standing in as a managed window.
  static int managed_window(int index, bool shown, uint32_t flags = WF_TITLE) {
    const int id = win_create("managed", -1, 0, 10, 10, 100, 100, flags);
    mwin_set_id(index, id);
    if (shown)
      win_show(id);
    else
      win_hide(id);
    return id;
  }

  static inline SDL_Window* window = nullptr;
  static inline SDL_GLContext context = nullptr;
};

TEST_F(RootWindowKeys, TheBuiltInBindingsAreThoseOfTheHotkeyTable) {
  struct row {
    const key_binding* binding;
    uint32_t key;
    uint16_t modifiers;
  };
  const row rows[] = {
      {&K_SUMMONINGMENU, SDLK_u, KMOD_LALT},  {&K_HIDEWINS, SDLK_d, KMOD_LALT},   {&K_HEALTHBAR, SDLK_h, KMOD_LALT},
      {&K_VIEWETHER, SDLK_k, KMOD_LALT},      {&K_ETHERBARS, SDLK_j, KMOD_LALT},  {&K_VIEWFOOD, SDLK_y, KMOD_LCTRL},
      {&K_FOODBAR, SDLK_y, KMOD_LALT},        {&K_VIEWTEXTASOVERTEXT, SDLK_o, KMOD_LALT},
      {&K_VIEWNAMES, SDLK_n, KMOD_LALT},      {&K_VIEWHP, SDLK_b, KMOD_LALT},     {&K_SHADOWS, SDLK_F3, 0},
      {&K_RANGINGLOCK, SDLK_r, KMOD_LALT},    {&K_STATS, SDLK_a, KMOD_LCTRL},     {&K_SESSION, SDLK_z, KMOD_LCTRL},
      {&K_KNOWLEDGE, SDLK_k, KMOD_LCTRL},     {&K_ENCYCLOPEDIA, SDLK_e, KMOD_LCTRL}, {&K_HELP, SDLK_h, KMOD_LCTRL},
      {&K_RULES, SDLK_F5, 0},                 {&K_NOTEPAD, SDLK_n, KMOD_LCTRL},   {&K_BROWSERWIN, SDLK_F2, KMOD_LCTRL},
      {&K_WALK, SDLK_w, KMOD_LCTRL},          {&K_LOOK, SDLK_l, KMOD_LCTRL},      {&K_USE, SDLK_u, KMOD_LCTRL},
      {&K_AFK, SDLK_a, KMOD_LCTRL},           {&K_TARGET_CLOSE, SDLK_t, KMOD_LALT}, {&K_SIT, SDLK_s, KMOD_LALT},
      {&K_BROWSER, SDLK_F2, 0},               {&K_QUIT, SDLK_x, KMOD_LALT},       {&K_QUIT_ALT, SDLK_q, KMOD_LGUI},
      {&K_TURNLEFT, SDLK_INSERT, 0},          {&K_TURNRIGHT, SDLK_DELETE, 0},     {&K_ADVANCE, SDLK_HOME, 0},
      {&K_ROTATELEFT, SDLK_LEFT, 0},          {&K_ROTATERIGHT, SDLK_RIGHT, 0},
      {&K_FROTATELEFT, SDLK_LEFT, KMOD_LSHIFT}, {&K_FROTATERIGHT, SDLK_RIGHT, KMOD_LSHIFT},
      {&K_CAMERAUP, SDLK_UP, 0},              {&K_CAMERADOWN, SDLK_DOWN, 0},
      {&K_ZOOMIN, SDLK_PAGEUP, 0},            {&K_ZOOMOUT, SDLK_PAGEDOWN, 0},     {&K_MAP, SDLK_TAB, 0},
      {&K_MARKFILTER, SDLK_f, KMOD_LCTRL},    {&K_FIRST_PERSON, SDLK_f, KMOD_LALT}, {&K_GRAB_MOUSE, SDLK_g, KMOD_LALT},
      {&K_EXTEND_CAM, SDLK_e, KMOD_LALT},     {&K_CONSOLE, SDLK_F1, 0},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.binding->key_code, r.key) << r.binding->name;
    EXPECT_EQ(r.binding->modifiers, r.modifiers) << r.binding->name;
  }
  // Without a built-in key: a key code no key press ever has.
  for (const key_binding* b : {&K_COUNTERS, &K_HELPSKILLS}) EXPECT_GE(b->key_code, KEY_PLACEHOLDER_BASE) << b->name;
}

TEST_F(RootWindowKeys, EachSwitchBindingFlipsItsSwitchAndBack) {
  // The away key's built-in ctrl+a opens the statistics: it gets a key of its own here.
  K_AFK = {SDLK_F12, 0, "#K_AFK"};
  // Seated, going away sends no sit-down, whose time would hold a later test's sit key back
  // in the connection's send filter.
  you_sit = 1;
  struct row {
    const key_binding* binding;
    int* flag;
  };
  const row rows[] = {
      {&K_HEALTHBAR, &overhead_view_flags.view_health_bar},
      {&K_VIEWETHER, &overhead_view_flags.view_ether},
      {&K_ETHERBARS, &overhead_view_flags.view_ether_bar},
      {&K_VIEWFOOD, &overhead_view_flags.view_food},
      {&K_FOODBAR, &overhead_view_flags.view_food_bar},
      {&K_VIEWTEXTASOVERTEXT, &view_text_as_overtext},
      {&K_VIEWNAMES, &overhead_view_flags.view_names},
      {&K_VIEWHP, &overhead_view_flags.view_hp},
      {&K_SHADOWS, &clouds_shadows},
      {&K_RANGINGLOCK, &ranging_lock},
      {&K_AFK, &away_state},
      {&K_TARGET_CLOSE, &target_close_clicked_creature},
      {&K_WINDOWS_ON_TOP, &windows_on_top},
      {&K_EXTEND_CAM, &extended_cam},
  };
  // Pressed as the console's "#keypress" and the key-press icons press them, and as keys.
  for (const row& r : rows) {
    const int before = *r.flag;
    press_game_window_key(*r.binding);
    EXPECT_EQ(*r.flag, !before) << r.binding->name;
    EXPECT_EQ(press(*r.binding), 1) << r.binding->name;
    EXPECT_EQ(*r.flag, before) << r.binding->name << " back";
  }
}

TEST_F(RootWindowKeys, TheLockAndTargettingSwitchesSayWhatTheyDid) {
  struct row {
    const key_binding* binding;
    int* flag;
    const char* on;
    const char* off;
  };
  const row rows[] = {
      {&K_RANGINGLOCK, &ranging_lock,
       "\x82Ranging-Lock is now enabled. Disable it or unequip ranging weapon before walking.",
       "\x82Ranging-Lock is now disabled."},
      {&K_TARGET_CLOSE, &target_close_clicked_creature, "\x82" "Close-click targetting on.",
       "\x82" "Close-click targetting off."},
  };
  for (const row& r : rows) {
    for (int i = 0; i < 2; ++i) {
      press(*r.binding);
      // Without the soft breaks of the console's wrapping.
      std::string line = newest_line();
      line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
      EXPECT_EQ(line, *r.flag ? r.on : r.off) << r.binding->name;
      EXPECT_EQ(text_buffer[last_text_line].channel, CHAT_SERVER);
    }
  }
}

TEST_F(RootWindowKeys, TheWindowBindingsOpenTheirWindowOnTheirTab) {
  struct row {
    const key_binding* binding;
    int managed_index;
    uint32_t tab_set;
    int tab;
  };
  const row rows[] = {
      {&K_STATS, MW_STATS, STATS_TABSET_ID, 0},        {&K_KNOWLEDGE, MW_STATS, STATS_TABSET_ID, 1},
      {&K_COUNTERS, MW_STATS, STATS_TABSET_ID, 2},     {&K_SESSION, MW_STATS, STATS_TABSET_ID, 3},
      {&K_HELP, MW_HELP, HELP_TABSET_ID, 0},           {&K_HELPSKILLS, MW_HELP, HELP_TABSET_ID, 1},
      {&K_ENCYCLOPEDIA, MW_HELP, HELP_TABSET_ID, 2},   {&K_RULES, MW_HELP, HELP_TABSET_ID, 3},
      {&K_NOTEPAD, MW_INFO, INFO_TABSET_ID, 0},        {&K_BROWSERWIN, MW_INFO, INFO_TABSET_ID, 1},
  };
  for (const row& r : rows) {
    // Pressed through the console's "#keypress" road, as a key-press icon does; the bindings
    // without a built-in key are reached that way too.
    press_game_window_key(*r.binding);
    EXPECT_TRUE(window_shown_on_tab(r.managed_index, r.tab_set, r.tab)) << r.binding->name;
    press_game_window_key(*r.binding);
    EXPECT_FALSE(win_is_shown(mwin_get_id(r.managed_index))) << r.binding->name << " hides it again";
  }
  // A window shown on another tab changes tab and stays.
  press(K_STATS);
  press(K_SESSION);
  EXPECT_TRUE(window_shown_on_tab(MW_STATS, STATS_TABSET_ID, 3));
  // Closed on one tab, it opens on the asked one.
  press(K_SESSION);
  press(K_KNOWLEDGE);
  EXPECT_TRUE(window_shown_on_tab(MW_STATS, STATS_TABSET_ID, 1));
}

TEST_F(RootWindowKeys, CtrlAOpensTheStatisticsAndNeverAwayMode) {
  orvane_test::LogWatch watch;
  load_key_bindings();
  log_shadowed_key_bindings();
  EXPECT_EQ(watch.count("#K_AFK (lctrl-a) never acts: #K_STATS has the same key and is tested first"), 1u)
      << watch.text();
  EXPECT_EQ(press(SDLK_a, KMOD_LCTRL), 1);
  EXPECT_TRUE(window_shown_on_tab(MW_STATS, STATS_TABSET_ID, 0));
  EXPECT_EQ(away_state, 0);
  EXPECT_EQ(press(SDLK_a, KMOD_LCTRL), 1);
  EXPECT_FALSE(win_is_shown(mwin_get_id(MW_STATS)));
  EXPECT_EQ(away_state, 0);
}

TEST_F(RootWindowKeys, BindingsThatAnEarlierOneShadowsAreLoggedOnce) {
  struct row {
    const char* key_ini_line;
    const char* logged;  // null: nothing but the built-in AFK
  };
  const row rows[] = {
      // Both in the second group: the map comes first.
      {"#K_CONSOLE = Tab", "#K_CONSOLE (tab) never acts: #K_MAP"},
      // A shared hotkey takes the key from the game window's own.
      {"#K_MAP = LCTRL a", "#K_MAP (lctrl-a) never acts: #K_STATS"},
      // A managed window's toggle after the table.
      {"#K_ITEMS = LALT s", "#K_ITEMS (lalt-s) never acts: #K_SIT"},
      // One of each group acts for the same key: neither shadows the other.
      {"#K_ZOOMOUT = PageUp", nullptr},
  };
  for (const row& r : rows) {
    load_key_bindings();
    apply_key_binding_line(r.key_ini_line);
    orvane_test::LogWatch watch;
    log_shadowed_key_bindings();
    EXPECT_EQ(watch.count("never acts"), r.logged ? 2u : 1u) << r.key_ini_line << "\n" << watch.text();
    if (r.logged) EXPECT_TRUE(watch.has(r.logged)) << r.key_ini_line << "\n" << watch.text();
  }
}

TEST_F(RootWindowKeys, TheModeBindingsSetTheActionModeEverywhere) {
  struct row {
    const key_binding* binding;
    int mode;
  };
  for (const row& r : {row{&K_LOOK, ACTION_LOOK}, row{&K_USE, ACTION_USE}, row{&K_WALK, ACTION_WALK}}) {
    press_game_window_key(*r.binding);
    EXPECT_EQ(current_action_mode(), r.mode) << r.binding->name;
    EXPECT_EQ(quickbar_action_mode, r.mode) << r.binding->name;
  }
}

TEST_F(RootWindowKeys, TheActorKeysSendTheirMessagesByteExact) {
  your_actor_id = 50;
  add_actor(50, "Summoner");
  struct row {
    const key_binding* binding;
    bytes payload;
    uint8_t type;
  };
  const row plain[] = {
      {&K_SIT, {1}, SET_SITTING},
      {&K_TURNLEFT, {}, ROTATE_ACTOR_LEFT},
      {&K_TURNRIGHT, {}, ROTATE_ACTOR_RIGHT},
  };
  for (const row& r : plain) {
    press_game_window_key(*r.binding);
    auto frame = next_sent();
    ASSERT_TRUE(frame) << r.binding->name;
    EXPECT_EQ(frame->type, r.type) << r.binding->name;
    EXPECT_EQ(frame->payload, r.payload) << r.binding->name;
  }
  // Seated, the same key stands up.
  you_sit = 1;
  press(K_SIT);
  auto stand = next_sent();
  ASSERT_TRUE(stand);
  EXPECT_EQ(stand->type, SET_SITTING);
  EXPECT_EQ(stand->payload, bytes{0});

  // The summoning key talks to your last summoned creature while it is in view, else to none.
  press_game_window_key(K_SUMMONINGMENU);
  note_summoned_creature_name("Rat");
  add_actor(0x01020304, "Rat");
  press_game_window_key(K_SUMMONINGMENU);
  auto interact = next_sent();
  ASSERT_TRUE(interact);
  EXPECT_EQ(interact->type, INTERACT_WITH_ACTOR);
  EXPECT_EQ(interact->payload, (bytes{4, 3, 2, 1})) << "nothing went out before the creature came";
}

TEST_F(RootWindowKeys, HideAllHidesTheOpenWindowsAndBringsThemBack) {
  for (const int pinned : {0, 1}) {
    pin_minimap = pinned;
    const int buddy = managed_window(MW_BUDDY, true);
    const int minimap = managed_window(MW_MINIMAP, true);
    const int quests = managed_window(MW_QUEST, false);
    const int bag = managed_window(MW_BAGS, true);
    press_game_window_key(K_HIDEWINS);
    EXPECT_FALSE(win_is_shown(buddy));
    EXPECT_FALSE(win_is_shown(bag));
    EXPECT_EQ(win_is_shown(minimap), pinned) << "a pinned minimap stays";
    EXPECT_EQ(mwin_was_hidden_by_all(MW_QUEST), 0);
    // Hiding the ground bag closes it at the server too.
    auto close = next_sent();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->type, CLOSE_GROUND_BAG);
    EXPECT_TRUE(close->payload.empty());

    // With none of them shown the next press brings back what it hid, and only that.
    if (pinned) win_hide(minimap);
    EXPECT_EQ(press(K_HIDEWINS), 1);
    EXPECT_TRUE(win_is_shown(buddy));
    EXPECT_TRUE(win_is_shown(bag));
    EXPECT_EQ(win_is_shown(minimap), !pinned);
    EXPECT_FALSE(win_is_shown(quests));
    for (int id : {buddy, minimap, quests, bag}) win_destroy(id);
    for (int index : {MW_BUDDY, MW_MINIMAP, MW_QUEST, MW_BAGS}) {
      mwin_set_id(index, -1);
      mwin_clear_hidden_by_all(index);
    }
  }
  pin_minimap = 0;
  mwin_include_in_hide_all(MW_MINIMAP);
}

TEST_F(RootWindowKeys, TheLaterHotkeysAndTheManagedWindowsOwnKeys) {
  // Opaque: the top-most window whose opacity the player may switch.
  const int notes = managed_window(MW_QUEST, true, WF_TITLE | WF_OPAQUE_TOGGLE);
  top_opaque_window = notes;
  EXPECT_EQ(press(K_OPAQUEWIN), 1);
  EXPECT_EQ(win_get(notes)->opaque, 1);
  // A managed window's own binding toggles it.
  const int range = managed_window(MW_RANGE, false);
  EXPECT_EQ(press(K_RANGINGWIN), 1);
  EXPECT_TRUE(win_is_shown(range));
  EXPECT_EQ(press(K_RANGINGWIN), 1);
  EXPECT_FALSE(win_is_shown(range));
  // The chat's own key hides and shows the chat output while the option allows it.
  register_chat_window_toggle();
  const int chat_before = chat_output_visible();
  EXPECT_EQ(press(K_CHAT), 1);
  EXPECT_EQ(chat_output_visible(), chat_before) << "not without enable_chat_show_hide";
  enable_chat_show_hide = 1;
  EXPECT_EQ(press(K_CHAT), 1);
  EXPECT_EQ(chat_output_visible(), !chat_before);
  EXPECT_EQ(press(K_CHAT), 1);
  EXPECT_EQ(chat_output_visible(), chat_before);
  enable_chat_show_hide = 0;
  // The last spell again, but not while trading.
  const uint8_t spell[] = {CAST_SIGILS, 2, 7, 9};
  send_and_remember_spell(spell, sizeof(spell));
  ASSERT_TRUE(next_sent());
  EXPECT_EQ(press(K_REPEATSPELL), 1);
  auto again = next_sent();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->type, CAST_SIGILS);
  EXPECT_EQ(again->payload, (bytes{2, 7, 9}));
  const int trade = managed_window(MW_TRADE, true);
  EXPECT_EQ(press(K_REPEATSPELL), 1);
  win_hide(trade);
  press(K_SIT);
  auto next = next_sent();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->type, SET_SITTING) << "no spell went out while the trade window showed";
  // The screenshot lands in the screenshots folder.
  EXPECT_EQ(press(K_SCREENSHOT), 1);
  EXPECT_EQ(path_exists_on_disk((std::string(cached_config_dir) + "screenshots/ovscreen001.png").c_str()), 1);
  // The browser key with no address listed is taken and does nothing more.
  EXPECT_EQ(press(K_BROWSER), 1);
  press_game_window_key(K_BROWSER);
  EXPECT_TRUE(win_is_shown(game_root_window_id));
}

TEST_F(RootWindowKeys, TheMapKeysWithoutAMapPictureKeepTheGameWindowAndTheGrab) {
  ASSERT_EQ(continent_map_count, 0);
  const int map = win_create("Map", -1, -1, 0, 0, 800, 600, WF_BOTTOM_LAYER);
  mwin_set_id(MW_MAP, map);
  win_hide(map);
  struct row {
    const key_binding* binding;
    int filter;  // the mark filter is on afterwards
  };
  for (const row& r : {row{&K_MAP, 0}, row{&K_MARKFILTER, 1}}) {
    mark_filter_active = 0;
    set_grab_mode(1);
    EXPECT_EQ(press(*r.binding), 1) << r.binding->name;
    EXPECT_EQ(mark_filter_active, r.filter) << r.binding->name << ": the filter is asked for before the map opens";
    EXPECT_TRUE(win_is_shown(game_root_window_id)) << r.binding->name;
    EXPECT_FALSE(win_is_shown(map)) << r.binding->name;
    EXPECT_EQ(dispatch_state.grab_mode, 1) << r.binding->name << ": the mouse stays grabbed while the view stays";
    EXPECT_EQ(newest_line(), std::string("\x88") + nobmpmap_str) << r.binding->name;
  }
  mark_filter_active = 0;
  win_destroy(map);
  mwin_set_id(MW_MAP, -1);
}

TEST_F(RootWindowKeys, EscapeAndTheHistoryKeysWorkTheInputLine) {
  for (const char* line : {"first line", "second line"}) history_push(line, static_cast<int>(strlen(line)));
  EXPECT_EQ(press(SDLK_UP, KMOD_LCTRL), 1);
  EXPECT_EQ(input(), "second line");
  EXPECT_EQ(press(SDLK_UP, KMOD_RCTRL), 1);
  EXPECT_EQ(input(), "first line");
  EXPECT_EQ(press(SDLK_DOWN, KMOD_LCTRL), 1);
  EXPECT_EQ(input(), "second line");
  EXPECT_EQ(press(SDLK_ESCAPE, KMOD_LSHIFT), 1);
  EXPECT_EQ(input(), "");
}

TEST_F(RootWindowKeys, AFirstGroupKeyGoesOnToTheInputLine) {
  // Bound to plain letters, the group's keys act on the key and type its character.
  struct row {
    key_binding* binding;
    char letter;
  };
  const row rows[] = {{&K_TURNLEFT, 'q'}, {&K_ZOOMIN, 'z'}, {&K_ROTATELEFT, 'r'}};
  for (const row& r : rows) {
    const key_binding saved = *r.binding;
    r.binding->key_code = static_cast<uint32_t>(r.letter);
    r.binding->modifiers = 0;
    reset_input_line();
    EXPECT_EQ(press(static_cast<uint32_t>(r.letter)), 0) << r.binding->name << ": the input line had no use for it";
    EXPECT_EQ(type_char(r.letter), 1) << r.binding->name;
    EXPECT_EQ(input(), std::string(1, r.letter)) << r.binding->name;
    *r.binding = saved;
  }
  auto turn = next_sent();
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->type, ROTATE_ACTOR_LEFT);
  EXPECT_EQ(camera_zoom_state.direction, -1);
  EXPECT_GT(camera_turn_state.rotation_speed, 0.0f);
}

TEST_F(RootWindowKeys, TheCameraKeysStartTheirMotions) {
  normal_camera_rotation_speed = 16.0f;
  fine_camera_rotation_speed = 8.0f;
  normal_camera_deceleration = 2.0f;
  follow_cam = 0;
  struct row {
    const key_binding* binding;
    int first_person;
    float rotation_speed;
    int rotation_ms;
  };
  const row turns[] = {
      {&K_ROTATELEFT, 0, 0.02f, 800},     {&K_ROTATERIGHT, 0, -0.02f, 800}, {&K_FROTATELEFT, 0, 0.01f, 200},
      {&K_FROTATERIGHT, 0, -0.01f, 200},  {&K_ROTATELEFT, 1, -0.02f, 800},  {&K_FROTATERIGHT, 1, 0.01f, 200},
  };
  for (const row& r : turns) {
    first_person_view = r.first_person;
    camera_turn_state = camera_turn{};
    press(*r.binding);
    EXPECT_FLOAT_EQ(camera_turn_state.rotation_speed, r.rotation_speed) << r.binding->name << " " << r.first_person;
    EXPECT_EQ(camera_turn_state.rotation_duration, r.rotation_ms) << r.binding->name;
    EXPECT_FLOAT_EQ(camera_turn_state.rotation_deceleration, 0.001f) << r.binding->name;
  }
  first_person_view = 0;
  // A turn by key moves the follow camera's own offset with it, unless it is held behind you.
  struct follow_row {
    int behind;
    float target;
  };
  for (const follow_row& r : {follow_row{0, 40.0f}, follow_row{1, 7.0f}}) {
    follow_cam = 1;
    fol_cam_behind = r.behind;
    camera_rotation = 30.0f;
    follow_cam_last_heading = 10.0f;
    follow_cam_target = 7.0f;
    press(K_ROTATERIGHT);
    EXPECT_FLOAT_EQ(follow_cam_target, r.target) << "held behind: " << r.behind;
  }
  follow_cam = fol_cam_behind = 0;
  follow_cam_last_heading = follow_cam_target = 0.0f;
  camera_turn_state = camera_turn{};
  press(K_CAMERAUP);
  press(K_CAMERAUP);
  EXPECT_FLOAT_EQ(camera_turn_state.tilt_speed, -0.008f);
  EXPECT_EQ(camera_turn_state.tilt_duration, 200);
  EXPECT_FLOAT_EQ(camera_turn_state.tilt_deceleration, 0.001f);
  press(K_CAMERADOWN);
  EXPECT_FLOAT_EQ(camera_turn_state.tilt_speed, 0.008f);
  EXPECT_EQ(camera_turn_state.tilt_duration, 300);
  // Zoom in adds to a zoom in, and a zoom out starts its own.
  press(K_ZOOMIN);
  press(K_ZOOMIN);
  EXPECT_EQ(camera_zoom_state.direction, -1);
  EXPECT_EQ(camera_zoom_state.duration, 200);
  EXPECT_EQ(press(K_ZOOMOUT), 1);
  EXPECT_EQ(camera_zoom_state.direction, 1);
  EXPECT_EQ(camera_zoom_state.duration, 100);
}

TEST_F(RootWindowKeys, FirstPersonLooksTheWayYouFace) {
  your_actor_id = 7;
  add_actor(7, "You", -90.0f);
  follow_cam = 1;
  camera_tilt = -60.0f;
  const int changes = camera_changed;
  EXPECT_EQ(press(K_FIRST_PERSON), 1);
  EXPECT_EQ(first_person_view, 1);
  EXPECT_FLOAT_EQ(camera_rotation, 270.0f);
  EXPECT_FLOAT_EQ(camera_tilt, -90.0f);
  EXPECT_EQ(follow_cam, 0);
  EXPECT_GT(camera_changed, changes);
  // Off, a tilt flatter than level comes back to level; a steeper one stays.
  for (const float tilt : {-120.0f, -70.0f}) {
    camera_tilt = tilt;
    first_person_view = 1;
    press(K_FIRST_PERSON);
    EXPECT_EQ(first_person_view, 0);
    EXPECT_FLOAT_EQ(camera_tilt, tilt < -90.0f ? -90.0f : tilt);
  }
}

TEST_F(RootWindowKeys, F6TwiceGivesTheDefaultStripsBack) {
  // Strips of some other width before: the second F6 gives the defaults, also of a scale set
  // between the two.
  hud_x = 100;
  hud_y = 30;
  EXPECT_EQ(press(SDLK_F6), 1);
  EXPECT_EQ(hud_x, 0);
  EXPECT_EQ(hud_y, 0);
  EXPECT_EQ(game()->width, 800);
  update_hud_strip_sizes(1.5f);
  EXPECT_EQ(press(SDLK_F6), 1);
  EXPECT_EQ(hud_x, 96);
  EXPECT_EQ(hud_y, 74);
  update_hud_strip_sizes(1.0f);
  press(SDLK_F6);
  press(SDLK_F6);
  EXPECT_EQ(hud_x, 64);
  EXPECT_EQ(hud_y, 49);
}

TEST_F(RootWindowKeys, GrabModeHoldsTheMouseUntilTheConsoleAndAgainAfter) {
  const int console = win_create("Console", -1, -1, 0, 0, 800, 600, WF_BOTTOM_LAYER);
  mwin_set_id(MW_CONSOLE, console);
  win_hide(console);
  follow_cam = 1;
  auto grabbed = [] { return (SDL_GetWindowFlags(game_window) & SDL_WINDOW_INPUT_GRABBED) != 0; };

  EXPECT_EQ(press(K_GRAB_MOUSE), 1);
  EXPECT_EQ(dispatch_state.grab_mode, 1);
  EXPECT_TRUE(grabbed());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the drawn mark stands in for the cursor";
  EXPECT_EQ(follow_cam, 0);
  EXPECT_EQ(newest_line(), "\x7fGrab mode: press alt+g again to enter Normal mode.");
  EXPECT_EQ(text_buffer[last_text_line].channel, CHAT_SERVER);

  // F1 lets go of the mouse for the console; the way back takes it again.
  EXPECT_EQ(press(K_CONSOLE), 1);
  EXPECT_TRUE(win_is_shown(console));
  EXPECT_FALSE(win_is_shown(game_root_window_id));
  EXPECT_EQ(dispatch_state.grab_mode, 0);
  EXPECT_FALSE(grabbed());
  return_to_game_root_window();
  EXPECT_TRUE(win_is_shown(game_root_window_id));
  EXPECT_EQ(dispatch_state.grab_mode, 1);
  EXPECT_TRUE(grabbed());

  EXPECT_EQ(press(K_GRAB_MOUSE), 1);
  EXPECT_EQ(dispatch_state.grab_mode, 0);
  EXPECT_FALSE(grabbed());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  EXPECT_EQ(newest_line(), "\x7fNormal mode: press alt+g again to enter Grab mode.");

  // Without grab mode the console and back leave it off; the grave accent opens it too.
  EXPECT_EQ(type_char('`'), 1);
  EXPECT_TRUE(win_is_shown(console));
  return_to_game_root_window();
  EXPECT_EQ(dispatch_state.grab_mode, 0);
}

TEST_F(RootWindowKeys, AKeyConnectsAgainOnlyWithoutCtrlOrAlt) {
  set_connection_server("127.0.0.1", server.port(), 0);
  struct row {
    uint16_t modifiers;
    int no_map;  // the last map change found no map
    bool connects;
    const char* typed;  // what the key's character left in the input line
  };
  const row rows[] = {
      {KMOD_LCTRL, 0, false, ""}, {KMOD_RCTRL, 0, false, ""}, {KMOD_LALT, 0, false, ""},
      {KMOD_RALT, 0, false, ""},  {0, 1, false, "k"},         {KMOD_LSHIFT, 0, true, ""},
      {0, 0, true, ""},
  };
  int connections = 1;
  for (const row& r : rows) {
    close_server_connection("test");
    ASSERT_EQ(connection_is_down(), 1);
    map_failed = r.no_map;
    reset_input_line();
    key_event(SDLK_k, r.modifiers, "k");
    map_failed = 0;
    if (r.connects) ++connections;
    EXPECT_EQ(connection_is_down(), r.connects ? 0 : 1) << r.modifiers;
    EXPECT_EQ(input(), r.typed) << r.modifiers << ": a reconnecting key types nothing, a command key neither";
    ASSERT_TRUE(server.wait_for_connections(connections, 5000)) << r.modifiers;
  }
  // With the console in front the keys stay its own.
  close_server_connection("test");
  win_hide(game_root_window_id);
  EXPECT_EQ(handle_root_window_hotkeys(SDLK_k, 0, 0), 0);
  EXPECT_EQ(connection_is_down(), 1);
}

TEST_F(RootWindowKeys, TypingIntoTheLineWithoutItsField) {
  // The field goes with its window; what is typed then goes to the line itself.
  win_destroy(game_root_window_id);
  game_root_window_id = -1;
  ASSERT_EQ(input_field_exists(), 0);
  struct row {
    const char* before;
    uint32_t key;
    char character;
    uint32_t modifiers;
    int taken;
    const char* after;
  };
  const std::string full(TYPED_LINE_MAX, 'w');
  const row rows[] = {
      {"ab", 0, 'c', 0, 1, "abc"},
      {"ab", SDLK_BACKSPACE, 0, 0, 1, "a"},
      {"ab\n", SDLK_BACKSPACE, 0, 0, 1, "a"},   // a line break goes with the character before it
      {"ab\r", SDLK_DELETE, 0, 0, 1, "a"},
      {"ab", 0, 127, 0, 1, "a"},
      {"\n", SDLK_BACKSPACE, 0, 0, 1, ""},
      {"", SDLK_BACKSPACE, 0, 0, 0, ""},
      {"ab", 0, 'c', KMOD_LCTRL, 0, "ab"},      // a command, never text
      {full.c_str(), 0, 'x', 0, 0, full.c_str()},
      {"ab", SDLK_LEFT, 0, 0, 0, "ab"},
  };
  for (const row& r : rows) {
    set_input_line_text(r.before);
    EXPECT_EQ(handle_chat_input_key(r.key, static_cast<unsigned char>(r.character), r.modifiers), r.taken)
        << "'" << r.before << "' " << r.key << " " << r.character;
    EXPECT_EQ(input(), r.after) << "'" << r.before << "' " << r.key << " " << r.character;
  }
  // Return hands the line on, keeps it in the history and empties the line.
  set_input_line_text("hello there");
  EXPECT_EQ(handle_chat_input_key(SDLK_RETURN, 0, 0), 1);
  auto said = next_sent();
  ASSERT_TRUE(said);
  EXPECT_EQ(said->type, RAW_TEXT);
  EXPECT_EQ(said->payload, chat_test::text_bytes("hello there"));
  EXPECT_EQ(input(), "");
  EXPECT_STREQ(history_older(), "hello there");
  EXPECT_EQ(handle_chat_input_key(SDLK_RETURN, 0, 0), 0) << "an empty line sends nothing";
}

TEST_F(RootWindowKeys, TheLineEditorOfTheWindowsTexts) {
  struct row {
    const char* before;
    int size;
    uint32_t key;
    char character;
    int taken;
    const char* after;
  };
  const row rows[] = {
      {"", 1, 0, 'a', 1, ""},  // room for the terminator only: never takes a character
      {"ab", 3, 0, 'c', 1, "ab"},  // full: taken, not added
      {"ab", 4, 0, 'c', 1, "abc"},
      {"ab", 4, SDLK_BACKSPACE, 0, 1, "a"},
      {"ab", 4, SDLK_DELETE, 0, 1, "a"},
      {"ab", 4, 0, 127, 1, "a"},
      {"", 4, SDLK_BACKSPACE, 0, 1, ""},
      {"ab", 4, SDLK_LEFT, 0, 0, "ab"},
      {"ab", 4, 0, '\t', 0, "ab"},
  };
  for (const row& r : rows) {
    char text[8] = {};
    strcpy_capped(text, r.before, sizeof(text));
    EXPECT_EQ(edit_text_line_by_key(text, r.size, r.key, static_cast<unsigned char>(r.character)), r.taken)
        << "'" << r.before << "' size " << r.size;
    EXPECT_STREQ(text, r.after) << "'" << r.before << "' size " << r.size;
  }
}

}  // namespace
