// The tabbed chat style and the chat window: which tab a line lands in and lights up, what
// selecting, closing and typing send to the server, the tab keys, the channel list, and the
// tabs carried between the two styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat/input_line.h"
#include "chat_fixture.h"
#include "core/key_bindings.h"
#include "ui/tab_set.h"

using namespace chat_test;

namespace {

// Runs the tab bar (windowed_chat 1) and the chat window (windowed_chat 2) against a test server.
// Lines enter through add_coloured_text_line() or type(), and the helpers read back the tabs and
// the frames sent. By default only guild chat is kept apart, so local, server and mod lines open
// no tab until a test changes that.
class ChatTabsTest : public ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    reset_joined_channels();
    clear_channel_colours();
    init_chat_window_channels();
    local_chat_separate = 0;
    guild_chat_separate = 1;
    server_chat_separate = 0;
    mod_chat_separate = 0;
    max_chat_lines = 10;
    // Must follow max_chat_lines, as the number of lines shown is counted against it.
    reset_chat_lines_shown();
  }
  void TearDown() override {
    // These settings are globals that outlive the test.
    windowed_chat = 1;
    local_chat_separate = 0;
    ConnectedChatTest::TearDown();
  }

  static void join(int active, std::vector<uint32_t> numbers) {
    receive_active_channels(active, numbers.data(), static_cast<int>(numbers.size()));
  }
  // Starts at 2 to leave out "Options" and "History", which are always there.
  static std::vector<int> bar_channels() {
    std::vector<int> out;
    for (int i = 2; i < tab_bar_tab_count(); ++i) out.push_back(tab_bar_tab_channel(i));
    return out;
  }
  // A negative channel marks the end of the slots.
  static std::vector<int> window_channels() {
    std::vector<int> out;
    for (int i = 0; chat_window_tab_channel(i) >= 0; ++i) out.push_back(chat_window_tab_channel(i));
    return out;
  }
  static int current_channel() { return tab_bar_tab_channel(tab_bar_current_index()); }
  // Looks a tab up by channel, since its index shifts when others open or close; -1 means there is
  // no such tab.
  static int bar_index(int channel) {
    for (int i = 0; i < tab_bar_tab_count(); ++i)
      if (tab_bar_tab_channel(i) == channel) return i;
    return -1;
  }
  // A left click on a tab's label, or on its close mark.
  static void click_tab(int channel) { tab_bar_click_tab(bar_index(channel), 2, CLICK_FLAG_LEFT); }
  // The x of 10000 lies far to the right of any label, so the click counts as one on the close
  // mark.
  static void close_tab(int channel) { tab_bar_click_tab(bar_index(channel), 10000, CLICK_FLAG_LEFT); }
  // Moves the clock on first, so that lines typed one after another are not held to be too close
  // together.
  void type(const std::string& line) {
    loop_time_ms += 2000;
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    process_typed_line(text.data(), static_cast<int>(line.size()));
  }
  // The frames sent since the last look, each as its type and payload; the window manager's
  // activity reports on clicks are left out.
  std::vector<std::string> frames() {
    // Reads until 300 ms pass without a frame. An empty result therefore shows that nothing came
    // within that time, and each call takes at least that long.
    std::vector<std::string> out;
    flush_send_buffer();
    while (auto f = server.next_frame(300))
      if (f->type != PROBE_ECHO)
        out.push_back(std::to_string(f->type) + ":" + std::string(f->payload.begin(), f->payload.end()));
    return out;
  }
  // The frame that makes a channel active: type 61 with the tab's channel, not the server's
  // channel number, as its single byte.
  static std::string select(int channel) { return "61:" + std::string(1, static_cast<char>(channel)); }
};

}  // namespace

// A line kept apart opens its tab if there is none, and lights it up unless "All" or that tab is
// current. Lines not kept apart show in every tab and open none.
TEST_F(ChatTabsTest, LinesLandInTheirTabsAndLightUpTheOthers) {
  windowed_chat = 1;
  show_tab_bar();
  join(0, {3});
  EXPECT_EQ(bar_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL1}));

  // While "All" is current every line shows and no tab lights up.
  add_coloured_text_line(3, CHAT_GUILD, "[Guild] hello", -1);
  EXPECT_EQ(bar_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL1, CHAT_GUILD})) << "guild kept apart: a GMs tab";
  EXPECT_FALSE(tab_bar_tab_highlighted(bar_index(CHAT_GUILD)));
  EXPECT_EQ(get_chat_lines_shown(), 1);

  click_tab(CHAT_GUILD);
  EXPECT_EQ(current_channel(), CHAT_GUILD);
  EXPECT_EQ(get_chat_lines_shown(), max_chat_lines) << "a click shows the most lines";
  add_coloured_text_line(6, CHAT_CHANNEL1, "[Ann]: market talk", -1);
  EXPECT_TRUE(tab_bar_tab_highlighted(bar_index(CHAT_CHANNEL1)));
  add_coloured_text_line(6, CHAT_LOCAL, "Bob: local words", -1);
  EXPECT_EQ(bar_channels().size(), 3u) << "local chat is not kept apart: it belongs to every tab";

  // Turning the setting off does not close the guild tab that is already open, and the mod line
  // opens none.
  guild_chat_separate = 0;
  add_coloured_text_line(3, CHAT_MOD, "[Mod] words", -1);
  local_chat_separate = 1;
  add_coloured_text_line(6, CHAT_LOCAL, "Bob: now apart", -1);
  EXPECT_EQ(bar_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL1, CHAT_GUILD, CHAT_LOCAL}));
  EXPECT_TRUE(tab_bar_tab_highlighted(bar_index(CHAT_LOCAL))) << "a new tab lights up unless All is current";

  click_tab(CHAT_CHANNEL1);
  EXPECT_FALSE(tab_bar_tab_highlighted(bar_index(CHAT_CHANNEL1))) << "selecting clears the light";
  // Only the channel tab reports to the server; the earlier click on the guild tab sent nothing,
  // as guild chat is not a joined channel.
  EXPECT_EQ(frames(), (std::vector<std::string>{select(CHAT_CHANNEL1)}));
}

// Closing the tab sends the leave command and goes back to "All" at once, without waiting for the
// server. The list that arrives later has slot 0 empty and must not cause a second leave command.
TEST_F(ChatTabsTest, ClosingTheCurrentChannelTabLeavesTheChannel) {
  windowed_chat = 1;
  show_tab_bar();
  join(1, {3, 4});
  click_tab(CHAT_CHANNEL1);
  EXPECT_EQ(active_channel_slot(), 0) << "the tab's slot is active now";
  close_tab(CHAT_CHANNEL1);
  // The command carries the server's number 3, while the frame before it carries the slot's
  // channel.
  EXPECT_EQ(frames(), (std::vector<std::string>{select(CHAT_CHANNEL1), "0:#lc 3"}));
  EXPECT_EQ(current_channel(), CHAT_ALL);
  EXPECT_EQ(bar_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL2}));
  // The server answers with the channel gone: nothing more changes.
  join(0, {0, 4});
  EXPECT_EQ(bar_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL2}));
  EXPECT_TRUE(frames().empty());

  // A right-click asks for the channel's colour and changes nothing else.
  tab_bar_click_tab(bar_index(CHAT_CHANNEL2), 2, CLICK_FLAG_RIGHT);
  EXPECT_EQ(channel_colour_window_number(), 4u);
  EXPECT_EQ(current_channel(), CHAT_ALL);
  EXPECT_TRUE(frames().empty());
}

// The current tab carries over from step to step. A select frame goes out, ahead of the text, only
// when the view moves to a joined channel, so "@again" sends none. Chat that is not kept apart,
// such as "#bc", leaves the view where it is.
TEST_F(ChatTabsTest, TypedLinesMoveTheViewToTheirChannel) {
  windowed_chat = 1;
  show_tab_bar();
  join(1, {3, 4});
  local_chat_separate = 1;
  struct Step {
    const char* typed;
    int current;
    std::vector<std::string> frames;
  };
  const std::vector<Step> steps = {
      {"hi all", CHAT_LOCAL, {"0:hi all"}},
      {"@to the channel", CHAT_CHANNEL2, {select(CHAT_CHANNEL2), "0:@to the channel"}},
      {"@again", CHAT_CHANNEL2, {"0:@again"}},
      {"/Bob private", CHAT_CHANNEL2, {"2:Bob private"}},  // private messages are never kept apart
      {"#gm guild words", CHAT_GUILD, {"0:#gm guild words"}},
      {"#gm", CHAT_GUILD, {"0:#gm"}},
      {"#bc news", CHAT_GUILD, {"0:#bc news"}},  // server chat is not kept apart
      {"local again", CHAT_LOCAL, {"0:local again"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    type(s.typed);
    EXPECT_EQ(current_channel(), s.current);
    EXPECT_EQ(frames(), s.frames);
  }
}

// From "All" the forward key visits both channels and wraps to "All" again, never stopping at
// "Options" or "History". Stepping back from the first channel goes the same way in reverse.
TEST_F(ChatTabsTest, TabKeysStepPastTheFixedTabsAndWrap) {
  windowed_chat = 1;
  show_tab_bar();
  join(0, {3, 4});
  auto press = [](const key_binding& k) { return handle_chat_tab_keys(k.key_code, k.modifiers); };
  const std::vector<int> forward = {CHAT_CHANNEL1, CHAT_CHANNEL2, CHAT_ALL, CHAT_CHANNEL1};
  for (int expected : forward) {
    ASSERT_EQ(press(K_NEXT_CHAT_TAB), 1);
    EXPECT_EQ(current_channel(), expected);
  }
  const std::vector<int> backward = {CHAT_ALL, CHAT_CHANNEL2, CHAT_CHANNEL1};
  for (int expected : backward) {
    ASSERT_EQ(press(K_PREV_CHAT_TAB), 1);
    EXPECT_EQ(current_channel(), expected);
  }
  EXPECT_EQ(handle_chat_tab_keys(SDLK_PAGEDOWN, 0), 0) << "the plain key is the zoom's";
}

// Clicking a name in the list sends the join command with its number; the tab itself would open
// only with the server's answer.
TEST_F(ChatTabsTest, TheOptionsTabListsChannelsToJoinAndHistoryShowsTheConsole) {
  windowed_chat = 1;
  build_console_window(800, 600);
  show_tab_bar();
  click_tab(CHAT_OPTIONS_TAB);
  const int list = channel_selection_window();
  ASSERT_GE(list, 0);
  ui_window* win = win_get(list);
  // The second name of the list ("Market", number 3), a little below its line's top.
  const int step = static_cast<int>(163 * win->scale) / 10;
  // At scale 1 this is 20 + 16 + 3 = 39 pixels below the window's top: the list's margin, the
  // first line, and a little way into the second.
  win_click(list, win->screen_x + 20, win->screen_y + static_cast<int>(20 * win->scale) + step + 3, CLICK_FLAG_LEFT);
  EXPECT_EQ(frames(), (std::vector<std::string>{"0:#jc 3"}));
  click_tab(CHAT_OPTIONS_TAB);
  EXPECT_FALSE(win_is_shown(list)) << "the tab toggles the list";

  click_tab(CHAT_HISTORY_TAB);
  EXPECT_TRUE(console_shown());
}

// In this style a slot also counts its lines, and those that are not kept apart count in every
// slot. Here "All" and the channel both reach 2, one line being the channel's own and one local.
TEST_F(ChatTabsTest, TheChatWindowKeepsASlotPerChannel) {
  windowed_chat = 2;
  open_chat_window();
  const int win_id = mwin_get_id(MW_CHAT);
  ASSERT_GE(win_id, 0);
  join(0, {3});
  EXPECT_EQ(window_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL1}));

  add_coloured_text_line(6, CHAT_CHANNEL1, "[Ann]: one", -1);
  add_coloured_text_line(6, CHAT_LOCAL, "Bob: two", -1);
  EXPECT_EQ(chat_window_lines(CHAT_ALL), 2);
  EXPECT_EQ(chat_window_lines(CHAT_CHANNEL1), 2) << "local chat that is not kept apart belongs to every slot";
  add_coloured_text_line(3, CHAT_GUILD, "[Guild] three", -1);
  EXPECT_EQ(window_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL1, CHAT_GUILD})) << "a slot for guild chat";
  EXPECT_FALSE(chat_window_highlighted(CHAT_GUILD)) << "All is current";

  type("@to the market");
  EXPECT_EQ(chat_window_current_channel(), CHAT_CHANNEL1);
  EXPECT_EQ(frames(), (std::vector<std::string>{select(CHAT_CHANNEL1), "0:@to the market"}));
  // The typed "@" line has made the channel current, so this guild line now lights up its slot, as
  // the one before did not.
  add_coloured_text_line(3, CHAT_GUILD, "[Guild] four", -1);
  EXPECT_TRUE(chat_window_highlighted(CHAT_GUILD));

  // The close box of the channel's tag (the second tag), in the tab set's row.
  ui_window* win = win_get(win_id);
  ui_widget* tabs = wgt_find(win_id, CHAT_WINDOW_TABSET_ID);
  ASSERT_TRUE(tabs);
  // The click below is aimed by the tags' positions, which are only known once the row has been
  // laid out.
  wgt_send_draw(tabs);  // lays the row out, as a frame would
  const int tag = wgt_tabset_tag_height(tabs->font_category, tabs->text_scale);
  const int x = wgt_tabset_tag_width(win_id, CHAT_WINDOW_TABSET_ID, 0) + tag / 2;
  // The x is the first tag's width plus half a tag's height, which falls in the close box at the
  // start of the second tag.
  win_click(win_id, win->screen_x + tabs->x + x, win->screen_y + tabs->y + tag / 2, CLICK_FLAG_LEFT);
  EXPECT_EQ(frames(), (std::vector<std::string>{"0:#lc 3"}));
  EXPECT_EQ(window_channels(), (std::vector<int>{CHAT_ALL, CHAT_GUILD}));
  EXPECT_NE(chat_window_current_channel(), CHAT_CHANNEL1);

  auto press = [](const key_binding& k) { return handle_chat_tab_keys(k.key_code, k.modifiers); };
  // Two slots are left, so two steps back pass the first tab once, whichever of them is current.
  press(K_PREV_CHAT_TAB);
  press(K_PREV_CHAT_TAB);
  EXPECT_GE(chat_window_current_channel(), 0) << "stepping back from the first tab wraps to the last";
}

// Takes the tabs to the chat window and back. The guild tab opened there must come along on the
// way back, and the order must hold.
TEST_F(ChatTabsTest, ChannelTabsCarryOverBetweenTheStyles) {
  windowed_chat = 1;
  show_tab_bar();
  local_chat_separate = 1;
  join(0, {3});
  add_coloured_text_line(6, CHAT_LOCAL, "Bob: near", -1);
  EXPECT_EQ(bar_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL1, CHAT_LOCAL}));

  windowed_chat = 2;
  // The argument is the style being left, and windowed_chat has to hold the new one already.
  convert_chat_tabs(1);
  // Shows the output of the new style and hides that of the old one.
  reveal_chat_output();
  EXPECT_EQ(window_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL1, CHAT_LOCAL}));
  EXPECT_FALSE(win_is_shown(tab_bar_window()));
  EXPECT_EQ(chat_window_lines(CHAT_LOCAL), chat_window_lines(CHAT_ALL)) << "counts are taken from the buffer";

  add_coloured_text_line(3, CHAT_GUILD, "[Guild] hi", -1);
  windowed_chat = 1;
  convert_chat_tabs(2);
  reveal_chat_output();
  EXPECT_EQ(bar_channels(), (std::vector<int>{CHAT_ALL, CHAT_CHANNEL1, CHAT_LOCAL, CHAT_GUILD}));
  EXPECT_FALSE(win_is_shown(mwin_get_id(MW_CHAT)));
  // The old style's tabs go away without the close action a click would cause, which would send
  // "#lc" for a channel the player is still in.
  EXPECT_TRUE(frames().empty()) << "carrying tabs over leaves no channel";
}
