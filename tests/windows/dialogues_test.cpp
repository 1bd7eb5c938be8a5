// The NPC dialogue: what a response list keeps, which keys and clicks reach which response,
// the reply history with its menu, the automatic storage answer, the portrait cells, the map
// mark from the NPC name menu and the NPC log list file. Text goes to a recording target, the
// replies to a recorder, so no window system or server is needed; one case sends NPC_REPLY
// through the real connection to the test server.
#include "windows/dialogues.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "io/ovpathwrapper.h"
#include "items/storage.h"
#include "net/connection.h"
#include "support/test_support.h"
#include "windows/window_fixture.h"
#include "test_server/demo_dialogue.h"
#include "test_server/test_server.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "world/map_marks.h"
#include "world/tile_map.h"

namespace {

using bytes = std::vector<uint8_t>;
using Option = test_server::DemoDialogue::Option;

// Every message handed to record_send, whole and with its type byte first, in the order sent.
// Tests clear it before the step they want to look at alone.
std::vector<bytes> sent;
// Returns the full length, as a send that took every byte would.
long record_send(const uint8_t* b, int length) {
  sent.emplace_back(b, b + length);
  return length;
}
// Time stands still unless a test moves it, so effects that depend on the clock don't hang on how
// fast the test runs.
uint32_t now_ms = 100000;
uint32_t test_clock() { return now_ms; }

// The message expected for a choice: reply(2, 100) is {29, 2, 0, 100, 0}, both ids with the low
// byte first.
bytes reply(int npc, int response) {
  return {29, static_cast<uint8_t>(npc & 0xFF), static_cast<uint8_t>(npc >> 8), static_cast<uint8_t>(response & 0xFF),
          static_cast<uint8_t>(response >> 8)};
}

// The length passed is one more than the bytes in the payload, which has no type byte; the handler
// has to leave that one off, or the cut entry tested below would seem complete.
void receive(const bytes& payload) {
  receive_npc_options_list(payload.data(), static_cast<int>(payload.size()) + 1);
}

// Slot and id stay a fixed distance apart: with the default first_id, slot s carries response id
// 100 + s, which the tests below use to tell from a reply which slot was picked.
std::vector<Option> numbered(int count, int first_id = 100) {
  std::vector<Option> out;
  for (int i = 0; i < count; ++i) out.push_back({"Answer " + std::to_string(i), static_cast<uint16_t>(first_id + i)});
  return out;
}

std::string last_console_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

// Calls the window's handlers directly and catches what they send. Replies go to the recorder and
// time comes from test_clock, both put in after reset_dialogues; the switches a case may change
// are set to known values first and put back or zeroed afterwards.
class Dialogue : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (HasFatalFailure()) return;
    reset_dialogues();
    dialogue_send = record_send;
    dialogue_clock = test_clock;
    sent.clear();
    kept_switches = storage_window_switches;
    storage_window_switches = {0, 0, 0, 0, 0};
    use_keypress_dialog_boxes = 1;
    use_full_dialogue_window = 0;
    log_file = std::string(server_config_dir()) + "npc_log_list.txt";
    // Removed before and after each case, so that no case reads names another one left in the
    // file.
    unlink(log_file.c_str());
  }
  void TearDown() override {
    reset_dialogues();
    storage_window_switches = kept_switches;
    use_keypress_dialog_boxes = use_full_dialogue_window = 0;
    unlink(log_file.c_str());
    WindowFixture::TearDown();
  }

  // An NPC talks: name, portrait, words and a list.
  void talk(const std::string& name, int npc_id, const std::vector<Option>& options, const std::string& words = "Hello.") {
    // The name is set before words and list arrive, because the handling of the text looks it up
    // in the log list. The closing draw lays the responses out; without it their boxes would have
    // no places to click.
    strcpy_capped(npc_name, name.c_str(), sizeof(npc_name));
    npc_portrait = 1;
    display_npc_text(words.c_str(), static_cast<int>(words.size()));
    receive(test_server::DemoDialogue::options_payload(static_cast<int16_t>(npc_id), options));
    draw();
  }
  static ui_window* window() { return win_get(dialogue_window_id()); }
  static void draw() {
    ASSERT_NE(window(), nullptr);
    win_draw(window());
  }
  // Gives -1 when the window has no hover handler, while key and click expect theirs to be there.
  static int hover(int x, int y) { return win_get_handler(window(), WHK_HOVER) ? reinterpret_cast<win_hover_handler>(win_get_handler(window(), WHK_HOVER))(window(), x, y) : -1; }
  static int key(int x, int y, uint32_t k, uint32_t character, uint32_t modifiers = 0) {
    auto handler = reinterpret_cast<win_key_handler>(win_get_handler(window(), WHK_KEY));
    return handler(window(), x, y, k, character, modifiers);
  }
  static int click(int x, int y, int flags = CLICK_FLAG_LEFT) {
    auto handler = reinterpret_cast<win_click_handler>(win_get_handler(window(), WHK_CLICK));
    return handler(window(), x, y, flags);
  }
  // Clicks the middle of a response's box (the hover marks it first, as the frame does).
  static int click_response(int slot, int flags = CLICK_FLAG_LEFT) {
    // Place and width are those of the last drawing, so a list received since then has to be drawn
    // before it is clicked.
    const npc_response& r = npc_responses[slot];
    const int x = r.x + r.width / 2, y = r.y + current_dialogue_layout().line / 2;
    hover(x, y);
    return click(x, y, flags);
  }
  static int used_count() {
    int n = 0;
    // Goes through all slots and not just up to the first free one, so a stale slot further back
    // is counted too.
    for (const npc_response& r : npc_responses) n += r.used;
    return n;
  }

  storage_switches kept_switches{};
  std::string log_file;
};

// ---- the response list ----

TEST_F(Dialogue, ResponseListsKeepWhatTheirPayloadHolds) {
  struct Case {
    const char* name;
    bytes payload;
    int used;
    std::vector<std::string> texts;  // of the first slots
  };
  // An entry is a two-byte text length L, L bytes of text, the response id and the NPC id, so 6 +
  // L bytes. Here that is L 0, response 5, NPC 9.
  bytes l0 = {0, 0, 5, 0, 9, 0};   // L 0: no text bytes at all
  bytes l1 = {1, 0, 0, 6, 0, 9, 0};  // L 1: only the NUL
  bytes two = test_server::DemoDialogue::options_payload(9, {{"Yes", 1}, {"No", 2}});
  // The second entry needs 9 bytes, 6 and "No" with its NUL, but only 8 are left: it is dropped
  // whole, and the first one stays.
  bytes cut = two;
  cut.pop_back();  // the last entry loses its NPC id's second byte
  bytes long_text = test_server::DemoDialogue::options_payload(9, {{std::string(300, 'x'), 1}});
  // The explicit 5 is needed: without it the string would end at the inner NUL and the case would
  // test a plain "ab".
  bytes early_nul = test_server::DemoDialogue::options_payload(9, {{std::string("ab\0cd", 5), 1}});
  const Case cases[] = {
      {"41 entries", test_server::DemoDialogue::options_payload(9, numbered(41)), 40, {"Answer 0", "Answer 1"}},
      {"L of 0", l0, 1, {""}},
      {"L of 1", l1, 1, {""}},
      {"a cut last entry", cut, 1, {"Yes"}},
      {"a text of 300", long_text, 1, {std::string(199, 'x')}},
      {"a NUL inside", early_nul, 1, {"ab"}},
      {"nothing", {}, 0, {}},
  };
  // The cases share one set of slots, so each list must also clear the one before it: after the 41
  // entries fill 40 slots, the next case must count 1, and the empty payload 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receive(c.payload);
    EXPECT_EQ(used_count(), c.used);
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(npc_responses[i].text, c.texts[i]);
  }
  receive(test_server::DemoDialogue::options_payload(9, numbered(41)));
  // The last slot holds the 40th entry, id 100 + 39 = 139; the 41st, id 140, is dropped and
  // overwrites nothing.
  EXPECT_EQ(npc_responses[39].text, std::string("Answer 39"));
  EXPECT_EQ(npc_responses[39].response_id, 139);
  EXPECT_EQ(npc_responses[39].npc_id, 9);
}

TEST_F(Dialogue, NpcReplyCarriesTheNpcIdThenTheResponseId) {
  npc_response r{};
  // All four bytes differ, so swapped bytes or swapped ids would both show.
  r.npc_id = 0x1234;
  r.response_id = 0x0506;
  uint8_t out[5];
  build_npc_reply(r, out);
  EXPECT_EQ(bytes(out, out + 5), (bytes{29, 0x34, 0x12, 0x06, 0x05}));
}

TEST_F(Dialogue, AClickOnTheSecondResponseReachesTheServerByteExact) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(orvane_test::attach_connection_to(server));
  // Takes the recorder's place before the talk, so that the click goes out through the connection.
  dialogue_send = send_message_buffer;
  talk("Guard", 2, {{"Who are you?", 1}, {"Any news?", 2}, {"Farewell.", 3}});
  EXPECT_EQ(click_response(1), 1);
  flush_send_buffer();
  auto frame = server.wait_for(29, 5000);
  ASSERT_TRUE(frame) << "no NPC_REPLY";
  // Both ids are 2 here, the guard's and that of "Any news?"; the server's payload comes without
  // the type byte 29.
  EXPECT_EQ(frame->payload, (bytes{2, 0, 2, 0}));
  cleanup_tcp();
  server.stop();
}

// ---- keys and clicks ----

TEST_F(Dialogue, KeysPickResponsesOnlyOverThePortraitUnlessAllowedAnywhere) {
  // Forty answers fill every slot, so a key that picks nothing can't be put down to a missing
  // response.
  talk("Guard", 2, numbered(40));
  const dialogue_layout& l = current_dialogue_layout();
  // The outside point lies just right of and below the portrait square, where keys count only with
  // the full-window switch on.
  const int inside = l.portrait / 2, outside_x = l.portrait + 40, outside_y = l.portrait + 5;
  struct Case {
    const char* name;
    int full_window;
    int x, y;
    uint32_t character, modifiers;
    int handled;
    int slot;  // sent, -1 none
  };
  // The keys run 1 to 9 for slots 0 to 8, 0 for slot 9, then the letters in either case from slot
  // 10: Z is 10 + 25 = 35. The last two cases allow keys anywhere, so it is the key itself that is
  // refused, not the place.
  const Case cases[] = {
      {"1 over the portrait", 0, inside, inside, '1', 0, 1, 0},
      {"0 over the portrait", 0, inside, inside, '0', 0, 1, 9},
      {"a over the portrait", 0, inside, inside, 'a', 0, 1, 10},
      {"Z over the portrait", 0, inside, inside, 'Z', 0, 1, 35},
      {"1 beside the portrait", 0, outside_x, outside_y, '1', 0, 0, -1},
      {"1 anywhere", 1, outside_x, outside_y, '1', 0, 1, 0},
      {"ctrl+1", 1, inside, inside, '1', KMOD_LCTRL, 0, -1},
      {"a blank", 1, inside, inside, ' ', 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_full_dialogue_window = c.full_window;
    sent.clear();
    EXPECT_EQ(key(c.x, c.y, c.character, c.character, c.modifiers), c.handled);
    if (c.slot < 0)
      EXPECT_TRUE(sent.empty());
    else
      EXPECT_EQ(sent, (std::vector<bytes>{reply(2, 100 + c.slot)}));
  }
  use_keypress_dialog_boxes = 0;
  EXPECT_EQ(key(inside, inside, '1', '1'), 0) << "keys are off";
  // Comes last, since it hides the window the other checks need.
  EXPECT_EQ(key(inside, inside, 27, 27), 1) << "escape still hides";
  EXPECT_FALSE(win_is_shown(dialogue_window_id()));
}

TEST_F(Dialogue, KeyPrefixesWidenOnlyTheKeyedResponsesWhileKeysWork) {
  talk("Guard", 2, numbered(40));
  const dialogue_layout& l = current_dialogue_layout();
  // Widths as first drawn, taken before any hover; slot 35 is the last with a key and slot 36 the
  // first without.
  const int plain0 = npc_responses[0].width, plain35 = npc_responses[35].width, plain36 = npc_responses[36].width;
  hover(l.portrait + 40, l.portrait + 5);
  draw();
  EXPECT_EQ(npc_responses[0].width, plain0) << "away from the portrait: no prefixes";
  hover(l.portrait / 2, l.portrait / 2);
  draw();
  // The prefix takes three glyphs, and the width changes only at the drawing after the hover,
  // hence the draw before each look.
  EXPECT_EQ(npc_responses[0].width, plain0 + 3 * l.glyph);
  EXPECT_EQ(npc_responses[35].width, plain35 + 3 * l.glyph);
  EXPECT_EQ(npc_responses[36].width, plain36) << "slots 36-39 have no key";
  // Ctrl+a digit picks nothing, and slot 36 has no key of its own.
  EXPECT_EQ(key(l.portrait / 2, l.portrait / 2, '5', '5', KMOD_LCTRL), 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(click_response(36), 1);
  // A slot without a key is still reached by the mouse: 100 + 36 = 136.
  EXPECT_EQ(sent, (std::vector<bytes>{reply(2, 136)}));
}

TEST_F(Dialogue, AltRRepeatsAndAltCCopiesWithTheDefaultLabels) {
  talk("Guard", 2, numbered(3));
  const int p = current_dialogue_layout().portrait / 2;
  EXPECT_EQ(key(p, p, 'r', 'r', KMOD_LALT), 1) << "handled with an empty history too";
  EXPECT_TRUE(sent.empty());
  ASSERT_EQ(click_response(2), 1);
  // Drops the click's own reply, so that what is found next can only come from the repeat.
  sent.clear();
  EXPECT_EQ(key(p, p, 'r', 'r', KMOD_LALT), 1);
  EXPECT_EQ(sent, (std::vector<bytes>{reply(2, 102)}));
  sent.clear();
  EXPECT_EQ(key(p, p, 'c', 'c', KMOD_LALT), 1);
  EXPECT_TRUE(sent.empty()) << "copying sends nothing";
  EXPECT_EQ(key(p, p, 'x', 'x', KMOD_LALT), 0);
}

TEST_F(Dialogue, CopyingFollowsItsTwoSwitches) {
  // Neither the leading byte 0x85 nor the "\r" turns up in the copies wanted below; only the "\n"
  // counts as a line's end.
  talk("Guard", 2, {{"Yes", 1}, {"No", 2}}, std::string("\x85Line one\r\nline two"));
  char out[3072];
  struct Case {
    int excludes_responses, excludes_newlines;
    std::string want;
  };
  // Leaving out newlines joins the NPC's words without a blank, "Line oneline two", but the breaks
  // around and between the numbered responses stay.
  const Case cases[] = {
      {0, 0, "Line one\nline two\n\n1) Yes\n2) No\n"},
      {1, 0, "Line one\nline two"},
      {0, 1, "Line oneline two\n\n1) Yes\n2) No\n"},
      {1, 1, "Line oneline two"},
  };
  for (const Case& c : cases) {
    dialogue_copy_switches = {c.excludes_responses, c.excludes_newlines};
    build_dialogue_copy(out, sizeof(out));
    // The wrap of the layout may break the words with soft breaks; those are "\r" too.
    EXPECT_EQ(out, c.want);
  }
  dialogue_copy_switches = {0, 0};
}

// ---- the history ----

TEST_F(Dialogue, HistoryKeepsEightDistinctRepliesAndForgetsThemForAnotherNpc) {
  talk("Guard", 2, numbered(10));
  ASSERT_EQ(click_response(0), 1);
  ASSERT_EQ(click_response(0), 1);
  EXPECT_EQ(ctxmenu_line_count(npc_history_menu_id()), 1) << "the same reply twice is stored once";
  for (int slot = 1; slot < 9; ++slot) ASSERT_EQ(click_response(slot), 1);
  // Nine distinct replies: the ninth overwrote the oldest (slot 0's).
  EXPECT_EQ(ctxmenu_line_count(npc_history_menu_id()), 8);
  // The eight kept are 101 to 108: tail is the oldest, head the newest.
  EXPECT_EQ(npc_history.entries[npc_history.tail].response_id, 101);
  EXPECT_EQ(npc_history.entries[npc_history.head].response_id, 108);
  // Menu line 0 is the newest, line 7 the oldest.
  sent.clear();
  EXPECT_EQ(response_history_menu_selected(nullptr, -1, 0, 0, 7), 1);
  EXPECT_EQ(response_history_menu_selected(nullptr, -1, 0, 0, 8), 0);
  EXPECT_EQ(sent, (std::vector<bytes>{reply(2, 101)}));
  // Choosing an older reply again moves only the cursor: [repeat] sends it.
  sent.clear();
  repeat_last_response();
  EXPECT_EQ(sent, (std::vector<bytes>{reply(2, 101)}));

  receive(test_server::DemoDialogue::options_payload(2, numbered(2)));
  EXPECT_TRUE(npc_history.active) << "the same NPC keeps the history";
  // A list from another NPC id is enough to empty the history; no reply needs to be sent first.
  receive(test_server::DemoDialogue::options_payload(30, numbered(2)));
  EXPECT_FALSE(npc_history.active);
  EXPECT_EQ(ctxmenu_line_count(npc_history_menu_id()), 1) << "only \"--\"";
  sent.clear();
  repeat_last_response();
  EXPECT_TRUE(sent.empty());
  // The menu still has its "--" line, but choosing it is not handled.
  EXPECT_EQ(response_history_menu_selected(nullptr, -1, 0, 0, 0), 0);
}

// The bottom row's [repeat] label is grey while the history is empty, then white.
TEST_F(Dialogue, RepeatLabelIsGreyUntilAReplyIsChosen) {
  talk("Guard", 2, numbered(2));
  // Draws afresh and gives the colour of the first glyph quad that starts within the label's box.
  // The events are cleared first, or a quad of an earlier drawing would be found.
  auto repeat_colour = [&]() {
    target.events.clear();
    draw();
    const dialogue_layout& l = current_dialogue_layout();
    const int y = window()->height - l.bottom;
    for (const font_test::DrawEvent& e : target.events)
      if (e.kind == font_test::DrawEvent::QUAD && e.x0 >= l.repeat_x && e.x0 < l.repeat_x + l.repeat_width &&
          e.y0 >= y - 2 && e.y0 < y + l.line)
        return std::vector<float>{e.rgb[0], e.rgb[1], e.rgb[2]};
    // No quad found gives an empty vector, which equals none of the colours wanted, so a label
    // that is not drawn fails the test.
    return std::vector<float>{};
  };
  EXPECT_EQ(repeat_colour(), (std::vector<float>{0.5f, 0.5f, 0.5f}));
  ASSERT_EQ(click_response(0), 1);
  EXPECT_EQ(repeat_colour(), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  repeat_last_response();
  EXPECT_EQ(repeat_colour(), (std::vector<float>{1.0f, 0.25f, 0.0f})) << "the flash of a repeat";
  // Exactly 500 ms on, the flash must already be over: the limit itself no longer belongs to it.
  now_ms += 500;
  EXPECT_EQ(repeat_colour(), (std::vector<float>{1.0f, 1.0f, 1.0f})) << "the flash lasts 500 ms";
}

// ---- the storage answer ----

TEST_F(Dialogue, AutoSelectSendsOpenStorageOncePerList) {
  // Set before the talk, because the drawing at the end of talk already sends the answer.
  storage_window_switches.auto_select = 1;
  talk("Banker", 30, {{"Open storage", 10}, {"Nothing, thanks.", 11}});
  EXPECT_EQ(sent, (std::vector<bytes>{reply(30, 10)}));
  draw();
  draw();
  EXPECT_EQ(sent.size(), 1u) << "sent once";
  EXPECT_TRUE(win_is_shown(dialogue_window_id())) << "autoclose is off";
  // A new list arms it again at the drawing that attaches the regions anew; the next one sends.
  receive(test_server::DemoDialogue::options_payload(30, {{"Open storage", 10}}));
  draw();
  EXPECT_EQ(sent.size(), 1u);
  // The drawing before this one only armed the answer; this one sends it and the next must not
  // send it again, which makes two in all with the first list's.
  draw();
  draw();
  EXPECT_EQ(sent.size(), 2u) << "once for the new list";

  // With autoclose the same reply goes out once and the window is hidden as well.
  storage_window_switches.autoclose = 1;
  sent.clear();
  talk("Banker", 30, {{"Open storage", 10}});
  draw();
  EXPECT_EQ(sent, (std::vector<bytes>{reply(30, 10)}));
  EXPECT_FALSE(win_is_shown(dialogue_window_id()));
}

// ---- portraits ----

TEST_F(Dialogue, PortraitsLieInSheetsOfFourByFour) {
  struct Case {
    int portrait;
    bool found;
    int sheet;
    float u0, v0;
  };
  // The sheet is portrait / 16; within it the column is the remainder by 4 and the row the quarter
  // of what is left, each 0.25 wide. So 17 is sheet 1, cell 1, column 1, row 0, and 255 is sheet
  // 15, column 3, row 3. Numbers outside 0 to 255 have no cell.
  const Case cases[] = {
      {0, true, 0, 0.0f, 0.0f},     {5, true, 0, 0.25f, 0.25f}, {17, true, 1, 0.25f, 0.0f},
      {255, true, 15, 0.75f, 0.75f}, {-1, false, 0, 0, 0},      {256, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portrait);
    npc_portrait_cell cell{};
    ASSERT_EQ(npc_portrait_cell_of(c.portrait, &cell), c.found);
    if (!c.found) continue;
    EXPECT_EQ(cell.sheet, c.sheet);
    EXPECT_FLOAT_EQ(cell.u0, c.u0);
    EXPECT_FLOAT_EQ(cell.v0, c.v0);
    EXPECT_FLOAT_EQ(cell.u1, c.u0 + 0.25f);
    EXPECT_FLOAT_EQ(cell.v1, c.v0 + 0.25f);
  }
}

// ---- the NPC name menu ----

TEST_F(Dialogue, MapMarksSpliceTheNameIntoTheTemplate) {
  map_width = map_height = 64;
  // A mark is set where the player stands, so the case needs a map size, an own actor on it and
  // the refresh that looks the actor up by this id.
  your_actor_id = 7;
  add_actor_to_registry(create_actor_record(7, 0, 10.7, 10.2, 0.0, 0.0f, 1.0f), nullptr);
  refresh_your_actor();
  map_mark_count = 0;
  // The template is a global that outlives the case, so it is kept here and put back at the end.
  char kept[sizeof(npc_mark_template)];
  strcpy_capped(kept, npc_mark_template, sizeof(kept));
  talk("Guard", 2, numbered(1));
  struct Case {
    const char* template_text;
    int handled;
    const char* mark;  // null: none, the refusal in the console
  };
  // Only "%s" is replaced. "%n" and "%d" must come out as they are, which shows that the template
  // is not used as a printf format. A template without "%s" is refused, the empty one included.
  const Case cases[] = {
      {"%s (npc)", 1, "Guard (npc)"},
      {"%n%s%d", 1, "%nGuard%d"},
      {"no name", 0, nullptr},
      {"", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template_text);
    strcpy_capped(npc_mark_template, c.template_text, sizeof(npc_mark_template));
    map_mark_count = 0;
    EXPECT_EQ(npc_name_menu_selected(nullptr, -1, 0, 0, 1), c.handled);
    if (c.mark) {
      ASSERT_EQ(map_mark_count, 1);
      EXPECT_STREQ(map_marks[0].text, c.mark);
    } else {
      EXPECT_EQ(map_mark_count, 0);
      EXPECT_NE(last_console_line().find("Invalid string for NPC map mark."), std::string::npos);
    }
  }
  strcpy_capped(npc_mark_template, kept, sizeof(npc_mark_template));
  map_mark_count = 0;
  // Takes actor, id and map size away again, so that later cases start without a player.
  destroy_all_actors();
  your_actor_id = -1;
  map_width = map_height = 0;
}

// ---- the NPC log list ----

TEST_F(Dialogue, LogListReadsNamesThatFitAndWritesTheEnabledOnes) {
  // One name on each side of the limit: 24 characters fit, 25 are left out.
  const std::string n24(24, 'a'), n25(25, 'b');
  // Written before the talk, which needs the list to tell whether the NPC is on it. Of the five
  // lines the long and the empty one are skipped, the "\r" is cut off, and the repeated Short is
  // kept, which leaves three entries.
  orvane_test::write_file(log_file, n24 + "\n" + n25 + "\n\nShort\r\nShort\n");
  talk("Short", 5, numbered(1));
  ASSERT_EQ(npc_log_entry_count(), 3);
  EXPECT_EQ(npc_log_entry_at(0)->name, n24);
  EXPECT_EQ(npc_log_entry_at(1)->name, std::string("Short"));
  EXPECT_EQ(npc_log_flag, 1) << "Short is listed";
  // A listed NPC's dialogue goes to the console once per new text.
  EXPECT_NE(last_console_line().find("Short: "), std::string::npos);

  // The third line of the name menu: the check line flips the flag, then the handler runs.
  npc_log_flag = 0;
  EXPECT_EQ(npc_name_menu_selected(nullptr, -1, 0, 0, 2), 1);
  // Only the first entry of that name is switched off; the Short still in the file is the second
  // one.
  EXPECT_EQ(orvane_test::read_file(log_file), n24 + "\n" + "Short\n") << "the first Short is off";

  // A new NPC is added when switched on.
  strcpy_capped(npc_name, "Guard", sizeof(npc_name));
  npc_log_flag = 1;
  EXPECT_EQ(npc_name_menu_selected(nullptr, -1, 0, 0, 2), 1);
  // The new name goes to the end, behind the second Short, which is still on.
  EXPECT_EQ(orvane_test::read_file(log_file), n24 + "\nShort\nGuard\n");

  // Names that would break the file's lines stay out.
  add_npc_to_log_list("Two\nlines");
  add_npc_to_log_list("");
  add_npc_to_log_list(std::string(26, 'c').c_str());
  // Three entries read from the file and Guard; the switched-off Short still counts, as it is only
  // left out when writing. The newline, the empty name and the 26 characters add nothing.
  EXPECT_EQ(npc_log_entry_count(), 4);
}

TEST_F(Dialogue, MapChangeHidesTheWindowAndTheNextTextShowsIt) {
  talk("Guard", 2, numbered(1));
  ASSERT_TRUE(win_is_shown(dialogue_window_id()));
  hide_dialogue_window();
  EXPECT_FALSE(win_is_shown(dialogue_window_id()));
  // The length 6 leaves out the NUL, yet npc_text must end right after the new words, with nothing
  // left of "Hello." behind them.
  display_npc_text("Again.", 6);
  EXPECT_TRUE(win_is_shown(dialogue_window_id()));
  EXPECT_STREQ(npc_text, "Again.");
}

}  // namespace
