// The quick-spells bar without a GL context: the table's files (JSON, the 92-byte record file,
// a count byte too large, short records, JSON missing with a record file left), adding,
// moving and removing spells, the spell keys, the layout under the logo, and the casts from
// the bar received byte for byte by a loopback test server.
#include "hud/quickspells.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/gl_window.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/spells.h"

namespace {

using bytes = std::vector<uint8_t>;

// Filled by record_sound, which the fixture installs as the bar's sound hook. It outlives each
// test, so SetUp empties it, and a test that compares the whole list clears it between steps.
std::vector<std::string> sounds;
void record_sound(const char* name) { sounds.emplace_back(name); }

// Spells 1-14, spell i with the sigils i and i + 20 and icon 26 + i % 6.
void read_test_spells() {
  std::string xml = "<Magic version=\"1\"><Spell_list>";
  // The expected bytes in the tests below follow from this pattern: spell 4 gets icon 26 + 4 % 6 =
  // 30 and the sigils 4 and 24.
  for (int i = 1; i <= 14; ++i)
    xml += "<spell><name>Spell " + std::to_string(i) + "</name><desc>d</desc><id>" + std::to_string(i) + "</id><icon>" +
           std::to_string(26 + i % 6) + "</icon><mana>1</mana><lvl skill=\"mag\">1</lvl><group>0</group><sigil>" +
           std::to_string(i) + "</sigil><sigil>" + std::to_string(i + 20) + "</sigil><reagent id=\"1\">1</reagent></spell>";
  xml += "</Spell_list><Groups><group id=\"0\">All</group></Groups></Magic>";
  // The text is parsed from memory, so "spells.xml" only names the document, and the parser may
  // not go to the network. The document belongs to this function, which frees it after the
  // reading.
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "spells.xml", nullptr, XML_PARSE_NONET);
  read_spells_document(doc, "./spells.xml");
  xmlFreeDoc(doc);
}

// A record file: count byte, then whole records of the given ids (names and messages filled
// with what the file would hold; only the ids matter).
bytes record_file(int count_byte, const std::vector<int>& ids) {
  // The count byte is one more than the number of spells it announces, so three records go with a
  // 4. It is passed apart from the ids so that a case can make the two disagree.
  bytes data = {static_cast<uint8_t>(count_byte)};
  for (int id : ids) {
    quickspell_entry e{};
    snprintf(e.name, sizeof(e.name), "Stored %d", id);
    // No definition has icon 99, since theirs run from 26 to 31. An entry showing 99 would
    // therefore have been copied from the file instead of built from its definition.
    e.image = 99;
    e.spell_id = static_cast<uint8_t>(id);
    e.spell_str[0] = CAST_SIGILS;
    e.spell_str[1] = 6;
    // The record on disk is the struct's memory image, so a change to the fields of
    // quickspell_entry changes the file format too.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
    data.insert(data.end(), p, p + sizeof(e));
  }
  return data;
}

// The ids from slot 1 on; slot 0 is left out because it only holds the spell about to be added. A
// gap shows as -1 and empty slots at the end are cut, so ids 5 and 7 in slots 1 and 3 give {5, -1,
// 7}.
std::vector<int> bar_ids() {
  std::vector<int> ids;
  for (int i = 1; i < QUICKSPELL_SLOTS; ++i) ids.push_back(quickspells[i] ? quickspells[i]->spell_id : -1);
  while (!ids.empty() && ids.back() == -1) ids.pop_back();
  return ids;
}

class QuickspellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    init_text_buffer();
    log_chat = 0;
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    window_width = 800;
    window_height = 600;
    relocate_quickspells = 0;
    num_quickspell_slots = 6;
    reset_spells_state();
    // The definitions have to be there before any test loads or adds, as entries are built from
    // them by id.
    read_test_spells();
    clear_quickspells();
    reset_quickspells_window();
    quickspells_sound = record_sound;
    sounds.clear();
    // The login name chooses the bar's files, in lower case: "Caster" leads to the spells_caster
    // files that json_path() and dat_path() name.
    set_login_name("Caster");
    make_dir_chain(server_config_dir(), 0);
    use_json_user_files_v1 = 0;
    // A file left by a run that broke off would otherwise be loaded as this test's bar.
    remove_files();
  }
  void TearDown() override {
    // This also runs after tests that never called connect(), with no connection made and the
    // server not started.
    cleanup_tcp();
    server.stop();
    remove_files();
    clear_quickspells();
    reset_quickspells_window();
    win_free_all();
    ctxmenu_free_all();
    mwin_set_id(MW_QUICKSPELLS, -1);
    reset_spells_state();
    num_quickspell_slots = 6;
    use_json_user_files_v1 = 0;
    // The hook gets a function that does nothing, so later tests can still call it without adding
    // to this file's list.
    quickspells_sound = [](const char*) {};
    cleanup_text_buffers();
  }
  static std::string json_path() { return std::string(server_config_dir()) + "spells_caster.json"; }
  static std::string dat_path() { return std::string(server_config_dir()) + "spells_caster.dat"; }
  static void remove_files() {
    std::remove(json_path().c_str());
    std::remove(dat_path().c_str());
  }
  static void write(const std::string& path, const bytes& data) {
    orvane_test::write_file(path, std::string(data.begin(), data.end()));
  }
  // Puts spell id into slot 0 as the magic window would, then onto the bar.
  void add(int id) {
    // The entry is on the heap and belongs to the caller. Slot 0 gets a copy of its bytes, which
    // is why it can be freed before the add. A failed assertion here leaves only add(), and the
    // test itself goes on.
    quickspell_entry* made = make_quickspell_entry(id);
    ASSERT_NE(made, nullptr);
    memcpy(quickspell_slot0(), made, sizeof(quickspell_entry));
    free(made);
    add_current_spell_to_quickspells();
  }
  void connect() {
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
  }
  // Returns what the client sent since the last call. A marker text goes out last, and since TCP
  // keeps the order, everything sent earlier has arrived once the marker does. A test can thus
  // show that nothing more was sent without waiting for a timeout.
  std::vector<test_server::Frame> sent() {
    const std::string marker = "marker";
    bytes message = {RAW_TEXT};
    message.insert(message.end(), marker.begin(), marker.end());
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
    std::vector<test_server::Frame> out;
    for (auto frame = server.next_frame(5000); frame; frame = server.next_frame(5000)) {
      if (frame->type == RAW_TEXT && std::string(frame->payload.begin(), frame->payload.end()) == marker) return out;
      // Echo frames are not the result of a key or click, so they are kept out of the counts the
      // tests compare.
      if (frame->type != PROBE_ECHO) out.push_back(*frame);
    }
    ADD_FAILURE() << "the marker did not arrive";
    return out;
  }

  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
};

TEST_F(QuickspellsTest, RecordFilesAreReadByTheirIds) {
  // A count byte of 20 announces 19 spells and is cut to 12, although 14 records follow. A 4 with
  // one record asks for three and logs the missing ones. An unknown id leaves no gap: in {3, 40,
  // 7} the 7 moves to slot 2. A count of 0 must not wrap round to a large number.
  struct record_case {
    const char* name;
    bytes file;
    std::vector<int> ids;
    const char* logged;
  } cases[] = {
      {"whole", record_file(4, {3, 1, 7}), {3, 1, 7}, nullptr},
      {"an unknown id takes no slot", record_file(4, {3, 40, 7}), {3, 7}, "Invalid spell id 40"},
      {"a count byte of 20 reads 12", record_file(20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Too many spells (19), only 12 spells allowed"},
      {"short records are each logged", record_file(4, {5}), {5}, "Failed reading spell 2 from file"},
      {"count 0 reads none", record_file(0, {5}), {}, nullptr},
  };
  for (const record_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new watch for each case, so that a line logged by an earlier case cannot satisfy this one.
    orvane_test::LogWatch log;
    write(dat_path(), c.file);
    clear_quickspells();
    load_quickspells();
    EXPECT_EQ(bar_ids(), c.ids);
    if (c.logged) EXPECT_TRUE(log.has(c.logged)) << log.text();
  }
  // The entries come from the definitions, not from the file's other bytes.
  EXPECT_EQ(quickspells[1], nullptr);
  write(dat_path(), record_file(2, {4}));
  load_quickspells();
  ASSERT_NE(quickspells[1], nullptr);
  EXPECT_STREQ(quickspells[1]->name, "Spell 4");
  EXPECT_EQ(quickspells[1]->image, 26 + 4);
  // The stored message claimed 6 sigils; the one built from the definition has the count 2 and
  // then 4 and 24.
  EXPECT_EQ(bytes(quickspells[1]->spell_str, quickspells[1]->spell_str + 4), (bytes{CAST_SIGILS, 2, 4, 24}));
}

TEST_F(QuickspellsTest, RecordFileWrittenWhole) {
  load_quickspells();  // nothing there: an empty bar, but loaded
  add(2);
  add(9);
  const std::string data = orvane_test::read_file(dat_path());
  ASSERT_EQ(data.size(), 1 + 2 * sizeof(quickspell_entry));
  EXPECT_EQ(static_cast<uint8_t>(data[0]), 3);
  quickspell_entry second;
  // The second record begins after the count byte and one whole record. It is copied out because
  // that offset need not be aligned for the struct.
  memcpy(&second, data.data() + 1 + sizeof(quickspell_entry), sizeof(second));
  EXPECT_EQ(second.spell_id, 9);
  EXPECT_STREQ(second.name, "Spell 9");
  EXPECT_EQ(memcmp(&second, quickspells[2], sizeof(second)), 0);
}

TEST_F(QuickspellsTest, NothingIsWrittenBeforeTheLoad) {
  // No load has run here. Saving at this point would replace the player's stored bar with this
  // single spell.
  add(2);
  EXPECT_FALSE(orvane_test::read_file(dat_path()).size() > 0);
}

TEST_F(QuickspellsTest, JsonMissingFallsBackToTheRecordFileAndSavesJson) {
  use_json_user_files_v1 = 1;
  write(dat_path(), record_file(3, {6, 2}));
  load_quickspells();
  EXPECT_EQ(bar_ids(), (std::vector<int>{6, 2}));
  // The add triggers the save, and the option alone decides its format, even though the bar came
  // from a record file.
  add(11);
  const std::string json = orvane_test::read_file(json_path());
  EXPECT_NE(json.find("\"quickspells\":[6,2,11]"), std::string::npos) << json;
  clear_quickspells();
  // With the record file gone, the second load can only get its ids from the JSON file.
  std::remove(dat_path().c_str());
  load_quickspells();
  EXPECT_EQ(bar_ids(), (std::vector<int>{6, 2, 11}));
}

TEST_F(QuickspellsTest, AddingMovingAndRemoving) {
  load_quickspells();
  for (int id : {1, 2, 3, 4, 5, 6}) add(id);
  EXPECT_EQ(sounds, std::vector<std::string>(6, "Button Click"));
  sounds.clear();
  add(3);
  EXPECT_EQ(sounds, (std::vector<std::string>{"alert1"})) << "already on the bar";
  EXPECT_EQ(bar_ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Full means the six slots set by num_quickspell_slots, not the table's 12, so 9 takes the place
  // of 6 in slot 6.
  add(9);
  EXPECT_EQ(bar_ids(), (std::vector<int>{1, 2, 3, 4, 5, 9})) << "a full bar replaces its last slot";

  open_quickspells_window();
  ASSERT_EQ(current_quickspells_metrics().shown, 6);
  move_quickspell_up(1);
  move_quickspell_down(6);
  EXPECT_EQ(bar_ids(), (std::vector<int>{1, 2, 3, 4, 5, 9})) << "the ends stay";
  // Slots count from 1. Moving slot 3 up swaps 2 and 3, giving {1, 3, 2, 4, 5, 9}; moving slot 4
  // down then swaps 4 and 5.
  move_quickspell_up(3);
  move_quickspell_down(4);
  EXPECT_EQ(bar_ids(), (std::vector<int>{1, 3, 2, 5, 4, 9}));
  // Slot 2 holds spell 3 by now. The spells after it each move up one slot, and the count byte
  // saved for the remaining five is 6.
  remove_quickspell(2);
  EXPECT_EQ(bar_ids(), (std::vector<int>{1, 2, 5, 4, 9}));
  EXPECT_EQ(quickspells[QUICKSPELLS_MAX], nullptr);
  EXPECT_EQ(current_quickspells_metrics().shown, 5);
  const std::string data = orvane_test::read_file(dat_path());
  EXPECT_EQ(static_cast<uint8_t>(data[0]), 6) << "every change is saved";
}

TEST_F(QuickspellsTest, SpellKeysCastTheFirstSlotsOnly) {
  connect();
  load_quickspells();
  for (int id : {1, 2, 3}) add(id);
  // With three spells on a bar of six, keys 1 and 3 cast, key 5 meets an empty slot and key 8 lies
  // beyond the bar.
  const key_binding keys[] = {K_SPELL1, K_SPELL3, K_SPELL5, K_SPELL8};
  EXPECT_EQ(quickspells_keypress(keys[0].key_code, keys[0].modifiers), 1);
  EXPECT_EQ(quickspells_keypress(keys[1].key_code, keys[1].modifiers), 1);
  EXPECT_EQ(quickspells_keypress(keys[2].key_code, keys[2].modifiers), 1) << "an empty slot's key is still taken";
  EXPECT_EQ(quickspells_keypress(keys[3].key_code, keys[3].modifiers), 0) << "key 8 with six slots";
  EXPECT_EQ(quickspells_keypress(K_ITEM1.key_code, K_ITEM1.modifiers), 0);
  auto frames = sent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].type, CAST_SIGILS);
  EXPECT_EQ(frames[0].payload, (bytes{2, 1, 21}));
  EXPECT_EQ(frames[1].payload, (bytes{2, 3, 23}));
  // Key 8 is now within the bar, so it is taken although its slot is empty.
  num_quickspell_slots = 12;
  EXPECT_EQ(quickspells_keypress(keys[3].key_code, keys[3].modifiers), 1);
}

TEST_F(QuickspellsTest, LayoutUnderTheLogoAndClicks) {
  connect();
  load_quickspells();
  open_quickspells_window();
  ui_window* win = win_get(quickspells_window_id());
  ASSERT_NE(win, nullptr);
  // A reference, so the checks after the adds see the new layout without asking for it again.
  const quickspells_metrics& m = current_quickspells_metrics();
  EXPECT_EQ(m.shown, 0) << "an empty bar shows no cell";
  EXPECT_EQ(win->x, window_width + 4 - hud_default_width());
  EXPECT_EQ(win->y, hud_default_width());
  EXPECT_NE(win->flags & WF_BOTTOM_LAYER, 0u);
  EXPECT_NE(win->flags & WF_CLICK_THROUGH, 0u);
  EXPECT_EQ(win->flags & (WF_TITLE | WF_BACKGROUND | WF_BORDER), 0u);
  for (int id : {4, 5}) add(id);
  EXPECT_EQ(m.shown, 2);
  EXPECT_EQ(win->width, 26);
  // Two cells of 30 pixels and one more for the closing line. Hence y 5 falls in slot 1 and y 35
  // in slot 2, while x 30 is past the width of 26.
  EXPECT_EQ(win->height, 61);
  EXPECT_EQ(quickspells_bottom_y(), hud_default_width() + 61);
  EXPECT_EQ(quickspells_slot_at(10, 5), 1);
  EXPECT_EQ(quickspells_slot_at(10, 35), 2);
  EXPECT_EQ(quickspells_slot_at(30, 5), -1);
  // Left casts; shift + left moves up; ctrl + right removes; a plain right click is left to
  // the menu.
  auto click = [&](int x, int y, int flags) { return win_click(win->id, win->screen_x + x, win->screen_y + y, flags); };
  EXPECT_EQ(click(10, 35, CLICK_FLAG_LEFT), 1);
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload, (bytes{2, 5, 25}));
  EXPECT_EQ(click(10, 35, CLICK_FLAG_LEFT | KMOD_LSHIFT), 1);
  EXPECT_EQ(bar_ids(), (std::vector<int>{5, 4}));
  // 0 means the click was not used, and the bar is unchanged. With ctrl the same click removes
  // spell 5, which the shift click had moved to slot 1.
  EXPECT_EQ(click(10, 5, CLICK_FLAG_RIGHT), 0);
  EXPECT_EQ(click(10, 5, CLICK_FLAG_RIGHT | KMOD_LCTRL), 1);
  EXPECT_EQ(bar_ids(), (std::vector<int>{4}));
}

}  // namespace
