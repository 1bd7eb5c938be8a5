// Spells without a window: "spells.xml" read from memory (fields, the version warning, an
// unknown skill, the tables' limits, the built-in sigils without a file), the cast flags and
// their description, composing and casting over a loopback test server that receives the
// client's messages byte for byte, the server's spell messages, the buff-duration requests on a
// clock the test moves, the shading across the game clock's wrap, and "show_spell".
#include "windows/spells.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstring>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "core/main_loop.h"
#include "hud/action_modes.h"
#include "hud/quickspells.h"
#include "items/counters.h"
#include "items/inventory.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "windows/stats.h"

namespace {

using bytes = std::vector<uint8_t>;

// One spell element of a test file.
std::string spell_xml(int id, const std::string& name, const std::string& inner) {
  // Icon and mana are worked out from the id: id 1 gives icon 26 + 1 % 6 = 27 and mana 2, id 3
  // gives icon 29 and mana 6. Requirements, group, sigils, reagents and buff come from inner,
  // pasted in before the closing tag, so it must be well-formed XML.
  return "<spell><name>" + name + "</name><desc>About " + name + ".</desc><id>" + std::to_string(id) +
         "</id><icon>" + std::to_string(26 + id % 6) + "</icon><mana>" + std::to_string(id * 2) + "</mana>" + inner +
         "</spell>";
}

// The version text is pasted into the Magic tag as it stands, so a caller must bring its own
// leading space and quotes. The sigil list names 1, 23, 10 and 40, out of order and with one above
// 31, and those four are what a test can expect to be owned after a read.
std::string magic_xml(const std::string& spells, const std::string& version = " version=\"1\"") {
  return "<Magic" + version + "><Spell_list>" + spells +
         "</Spell_list><Sigil_list><sigil id=\"1\" name=\"Restore\">Brings back.</sigil>"
         "<sigil id=\"23\" name=\"Health\">Of the body.</sigil><sigil id=\"10\" name=\"Fire\">Burns.</sigil>"
         "<sigil id=\"40\" name=\"Far\">Beyond the grid.</sigil></Sigil_list>"
         "<Groups><group id=\"0\">Healing</group><group id=\"1\">Combat</group></Groups></Magic>";
}

// Heal (id 1): restore + health, herbs x 5 of item uid 1004, magic level 3, buff 11.
// Bolt (id 3): fire + restore, attack level 10, an unknown skill, then magic level 99.
const std::string DEMO_SPELLS =
    spell_xml(1, "Heal",
              "<lvl skill=\"mag\">3</lvl><group>0</group><sigil>1</sigil><sigil>23</sigil>"
              "<reagent id=\"3\" uid=\"1004\">5</reagent><buff>11</buff>") +
    spell_xml(3, "Bolt",
              "<lvl skill=\"att\">10</lvl><lvl skill=\"xyz\">1</lvl><lvl skill=\"mag\">99</lvl><group>1</group>"
              "<sigil>10</sigil><sigil>1</sigil><reagent id=\"0\">2</reagent>");

// Runs the text through libxml and the real reader and hands back the reader's result. The
// document is null when the text does not parse; it goes to the reader all the same, so that path
// is tested too, and the tree is freed here once the reader has copied what it needs.
int read_text(const std::string& xml) {
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "spells.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const int result = read_spells_document(doc, "./spells.xml");
  if (doc) xmlFreeDoc(doc);
  return result;
}

// A console line split into its colour number and its text. The comparison operator lets EXPECT_EQ
// compare whole vectors of lines, so an extra or missing line fails a test as well as a wrong one.
struct console_line {
  int colour;
  std::string text;
  bool operator==(const console_line& o) const { return colour == o.colour && text == o.text; }
};
// The mark is the value of last_text_line before the step under test, so reading starts one past
// it. A mark taken too early brings in the lines of the preceding steps.
std::vector<console_line> lines_since(int mark) {
  std::vector<console_line> lines;
  for (int i = mark + 1; i <= last_text_line; ++i) {
    const text_line& l = text_buffer[i];
    // A line's first byte is its colour plus 127: byte 137 gives colour 10. The cast matters where
    // char is signed, since such a byte would otherwise read as negative. The text then starts at
    // the second byte and is one shorter than the stored length.
    if (l.text && l.length) lines.push_back({static_cast<unsigned char>(l.text[0]) - 127, std::string(l.text + 1, l.length - 1)});
  }
  return lines;
}

// Sets the spell state, quick spells, inventory, statistics and console to a known start for each
// test, as they are globals that outlive a test. A test that looks at network traffic calls
// connect() first and then reads what went out with sent(); the others run without a connection.
class SpellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    init_text_buffer();
    log_chat = 0;
    reset_spells_state();
    clear_quickspells();
    forget_spell_names();
    reset_inventory();
    memset(&player_stats, 0, sizeof(player_stats));
    stats_received = 0;
    assign_action_mode(ACTION_WALK);
    // Kept so that TearDown can put the clock back after a test or a derived fixture has replaced
    // it.
    saved_clock = spells_clock;
  }
  // The client's end of the connection is closed before the server stops. This runs for tests that
  // never called connect() as well, so both calls have to cope with nothing being open.
  void TearDown() override {
    cleanup_tcp();
    server.stop();
    reset_spells_state();
    clear_quickspells();
    reset_inventory();
    spells_clock = saved_clock;
    cleanup_text_buffers();
  }

  void connect() {
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
  }
  // Every message the client sent since the last call, in order (a marker text goes last).
  std::vector<test_server::Frame> sent() {
    // The marker is sent through the same connection after everything else, so once the server has
    // read it, all earlier messages have been read too. That lets a test prove that nothing was
    // sent without waiting for a timeout.
    const std::string marker = "marker";
    bytes message = {RAW_TEXT};
    message.insert(message.end(), marker.begin(), marker.end());
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
    std::vector<test_server::Frame> out;
    for (auto frame = server.next_frame(5000); frame; frame = server.next_frame(5000)) {
      if (frame->type == RAW_TEXT && std::string(frame->payload.begin(), frame->payload.end()) == marker) return out;
      // Probe echoes are left out because they are not sent by the code under test and would upset
      // the exact frame counts.
      if (frame->type != PROBE_ECHO) out.push_back(*frame);
    }
    // A timeout marks the test as failed but still returns the frames read so far, so the caller's
    // own checks run and show what did arrive.
    ADD_FAILURE() << "the marker did not arrive";
    return out;
  }
  // For steps that may also send other messages, such as a title query beside a buff query, where
  // the total number of frames says little.
  size_t sent_of_type(const std::vector<test_server::Frame>& frames, uint8_t type) {
    size_t n = 0;
    for (const auto& f : frames) n += f.type == type;
    return n;
  }
  // The slot is both the array index and the item's position. A quantity of 0 leaves image and uid
  // in place, which is how the tests use up a stack.
  void carry(int slot, int image, int16_t uid, int quantity) {
    inventory[slot].image_id = image;
    inventory[slot].unique_id = uid;
    inventory[slot].quantity = quantity;
    inventory[slot].position = slot;
  }

  // Default options apart from the log, which is switched off. The server is built with the
  // fixture but is started in connect().
  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
  uint32_t (*saved_clock)() = nullptr;
};

TEST_F(SpellsTest, ReadsSpellsSigilsAndGroups) {
  ASSERT_EQ(read_text(magic_xml(DEMO_SPELLS)), 1);
  EXPECT_EQ(spells_xml_loaded, 1);
  ASSERT_EQ(spells_count, 2);
  const spell_info& heal = spells_list[0];
  EXPECT_EQ(heal.id, 1);
  EXPECT_STREQ(heal.name, "Heal");
  EXPECT_STREQ(heal.description, "About Heal.");
  EXPECT_EQ(heal.image, 27);
  EXPECT_EQ(heal.mana, 2);
  EXPECT_EQ(heal.sigils[0], 1);
  EXPECT_EQ(heal.sigils[1], 23);
  EXPECT_EQ(heal.sigils[2], -1);
  // The requirement holds a pointer to the player's live statistic, not a copy of its value, so a
  // later change of level is seen without reading the file again.
  EXPECT_EQ(heal.requirement_stat[0], &player_stats.magic) << "\"mag\" names the magic skill";
  EXPECT_EQ(heal.requirement_level[0], 3);
  EXPECT_EQ(heal.requirement_stat[1], nullptr);
  EXPECT_EQ(heal.reagents_id[0], 3);
  EXPECT_EQ(heal.reagents_uid[0], 1004);
  EXPECT_EQ(heal.reagents_qty[0], 5);
  EXPECT_EQ(heal.reagents_id[1], -1);
  EXPECT_EQ(heal.buff, 11);
  EXPECT_EQ(spells_list[1].reagents_uid[0], REAGENT_ANY_UID) << "no uid: any item of the image";
  EXPECT_EQ(spells_list[1].buff, -1);
  // An unknown skill ends the requirements: nothing after it is checked.
  EXPECT_EQ(spells_list[1].requirement_stat[0], &player_stats.attack);
  // Bolt lists attack, the unknown skill and then magic 99. The null in the second place is what
  // ends the list, so the magic entry must not have moved up into it.
  EXPECT_EQ(spells_list[1].requirement_stat[1], nullptr);
  EXPECT_EQ(groups_count, 2);
  EXPECT_STREQ(groups_list[0].description, "Healing");
  EXPECT_EQ(groups_list[0].count, 1);
  // Groups hold indices into spells_list, not spell ids: Bolt has id 3 but stands as 1 in its
  // group.
  EXPECT_EQ(groups_list[0].spells[0], 0);
  EXPECT_EQ(groups_list[1].spells[0], 1);
  EXPECT_EQ(sigils_list[23].owned, 1);
  EXPECT_STREQ(sigils_list[23].name, "Health");
  EXPECT_STREQ(sigils_list[23].description, "Of the body.");
  EXPECT_EQ(sigils_list[2].owned, 0) << "only the listed sigils";
  EXPECT_EQ(sigils_list[40].owned, 1);
  // The lookup goes by the id from the file. Id 2 lies between the two ids in use and must give
  // null, not the nearest entry.
  EXPECT_EQ(find_spell_by_id(3), &spells_list[1]);
  EXPECT_EQ(find_spell_by_id(2), nullptr);
}

TEST_F(SpellsTest, OldVersionWarnsAndReadsOn) {
  struct version_case {
    const char* attribute;
    bool warns;
    // The number the warning gives as the actual version; it is used just where warns is set.
    const char* shown;
  } cases[] = {{"", true, "0"}, {" version=\"0\"", true, "0"}, {" version=\"1\"", false, ""}, {" version=\"2\"", false, ""}};
  for (const version_case& c : cases) {
    SCOPED_TRACE(c.attribute);
    const int mark = last_text_line;
    EXPECT_EQ(read_text(magic_xml(DEMO_SPELLS, c.attribute)), 1);
    // The four cases are read one after another with no reset between them, so a count that stays
    // at 2 also shows that each read replaces the spells of the last.
    EXPECT_EQ(spells_count, 2);
    const std::vector<console_line> want =
        c.warns ? std::vector<console_line>{{0, std::string("Warning: ./spells.xml file is out of date expecting 1, actual ") + c.shown + "."}}
                : std::vector<console_line>{};
    EXPECT_EQ(lines_since(mark), want);
  }
}

TEST_F(SpellsTest, MissingOrWrongFileFallsBackToBuiltInSigils) {
  // Watches from before the loop, as each of the two texts leaves its own log line and both are
  // looked for after it.
  orvane_test::LogWatch log;
  for (const std::string& text : {std::string(""), std::string("<Spells/>")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_text(text), 0);
    EXPECT_EQ(spells_xml_loaded, 0);
    EXPECT_EQ(spells_count, 0);
    for (int i = 0; i < BUILT_IN_SIGIL_COUNT; ++i) EXPECT_EQ(sigils_list[i].owned, 1) << i;
    // The entry just past the built-in ones must stay unowned, which catches a loop that runs one
    // too far.
    EXPECT_EQ(sigils_list[BUILT_IN_SIGIL_COUNT].owned, 0);
    EXPECT_STREQ(sigils_list[0].name, "Change");
    EXPECT_STREQ(sigils_list[25].name, "Death");
  }
  EXPECT_TRUE(log.has("Unable to read spells definition file ./spells.xml"));
  EXPECT_TRUE(log.has("Unknown key \"Spells\" (\"Magic\" expected)."));
}

TEST_F(SpellsTest, EntriesPastTheTablesAreLoggedAndLeftOut) {
  std::string spells;
  // Three spells more than the table holds. Their groups cycle through 0 to 9, so groups 8 and 9
  // test the group limit in the same read, and each spell has more sigils and reagents than fit.
  for (int i = 0; i < SPELLS_MAX + 3; ++i) {
    std::string inner = "<lvl skill=\"mag\">1</lvl><group>" + std::to_string(i % 10) + "</group>";
    for (int s = 0; s < 8; ++s) inner += "<sigil>" + std::to_string(s * 9) + "</sigil>";
    for (int r = 0; r < 6; ++r) inner += "<reagent id=\"" + std::to_string(r + 1) + "\">1</reagent>";
    // The first spell gets 21 requirements, one for magic and then twenty for attack. With 14
    // kept, magic takes place 0 and attack places 1 to 13, so the last place must point to attack.
    if (i == 0)
      for (int l = 0; l < 20; ++l) inner += "<lvl skill=\"att\">2</lvl>";
    spells += spell_xml(100 + i, "S" + std::to_string(i), inner);
  }
  orvane_test::LogWatch log;
  ASSERT_EQ(read_text(magic_xml(spells)), 1);
  EXPECT_EQ(spells_count, SPELLS_MAX);
  EXPECT_TRUE(log.has("Too many spells in ./spells.xml, only 32 kept"));
  EXPECT_TRUE(log.has("Invalid group 8 for spell 'S8'[8]"));
  EXPECT_TRUE(log.has("Too many reagents for spell 'S0'[0], only 4 kept"));
  EXPECT_TRUE(log.has("Too many lvl elements for spell 'S0'[0], only 14 kept"));
  EXPECT_EQ(spells_list[0].reagents_id[3], 4);
  // Sigils 0, 9, ..., 63 fit; 72 is beyond the table and the seventh and eighth are extra.
  EXPECT_EQ(spells_list[0].sigils[5], 45);
  EXPECT_EQ(spells_list[0].requirement_stat[SPELL_REQUIREMENTS_MAX - 1], &player_stats.attack);
  // The spells left out, numbers 32 to 34, name the valid groups 2 to 4. A group that had still
  // taken their index would point past the end of the spells read.
  for (int g = 0; g < SPELL_GROUPS_MAX; ++g)
    for (int j = 0; j < groups_list[g].count; ++j) EXPECT_LT(groups_list[g].spells[j], spells_count);
}

TEST_F(SpellsTest, CastFlagsAndTheirDescription) {
  ASSERT_EQ(read_text(magic_xml(DEMO_SPELLS)), 1);
  player_stats.magic = {5, 5};
  player_stats.attack = {20, 20};
  // Herbs split over two stacks: one of them holds fewer than the five needed.
  carry(0, 3, 1004, 7);
  // Together the stacks hold 9 herbs, yet Heal is refused: the stack of 2 is below the 5 needed,
  // and stacks are not added up.
  carry(5, 3, 1004, 2);
  // Bolt's reagent: image 0 with no uid asked for, so the uid of -1 does not matter and 50 covers
  // the 2 needed.
  carry(6, 0, -1, 50);
  selected_spell = 0;
  refresh_spell_cast_flags();
  EXPECT_EQ(spells_list[0].cast_flags, CAST_LACKS_REAGENTS);
  // The bytes 0x90, 0x86 and 0x85 are colour codes for name, reason and description. The literal
  // is split after \x85 because a hex escape takes in every hex digit that follows, and the A and
  // b of "About" are hex digits.
  EXPECT_EQ(std::string(spell_description_text),
            "\x90Heal\x86  (not enough reagents)\n\x85" "About Heal.");
  EXPECT_EQ(spells_list[1].cast_flags, 0) << "the unknown skill ends the checks before magic 99";

  // An emptied stack no longer counts as one with too few herbs, so the 7 in slot 0 are enough.
  carry(5, 3, 1004, 0);
  carry(7, 3, 999, 1);  // another item of the same image: not a herb of uid 1004
  refresh_spell_cast_flags();
  EXPECT_EQ(spells_list[0].cast_flags, 0);
  EXPECT_EQ(std::string(spell_description_text), "\x90Heal\n\x85" "About Heal.");

  // Every reason at once: the description names the first by priority.
  stats_received = 1;
  // Heal costs 2 mana and the ethereal points have been 0 since SetUp, yet the checks above expect
  // no mana flag while stats_received is 0. With it set, the flag is expected.
  player_stats.ethereal_points = {0, 0};
  player_stats.magic = {1, 1};
  carry(0, 3, 1004, 0);
  set_known_sigils(0, 0);
  // No refresh is called after the changes above, so set_known_sigils() itself has to bring the
  // cast flags up to date.
  EXPECT_EQ(spells_list[0].cast_flags, CAST_LACKS_REAGENTS | CAST_LACKS_SIGILS | CAST_LACKS_MANA | CAST_LACKS_LEVELS);
  // Together the three checks fix the order of the reasons: sigils, levels, mana, reagents.
  EXPECT_STREQ(spell_cast_reason(spells_list[0].cast_flags), "(missing sigils)");
  EXPECT_STREQ(spell_cast_reason(CAST_LACKS_LEVELS | CAST_LACKS_MANA), "(not enough levels)");
  EXPECT_STREQ(spell_cast_reason(CAST_LACKS_MANA | CAST_LACKS_REAGENTS), "(not enough mana)");
  update_spell_description(1);
  EXPECT_EQ(spell_description_text[0], '\x87') << "a spell that is not the selected one";
}

TEST_F(SpellsTest, KnownSigilsByBothMasks) {
  // The first mask covers sigils 0 to 31 and the second 32 to 63, so bits 0 and 31 of the second
  // are sigils 32 and 63. Both ends of each half are where a wrong shift would show.
  set_known_sigils(1u << 3 | 1u << 31, 1u << 0 | 1u << 31);
  for (int i = 0; i < SIGILS_MAX; ++i) EXPECT_EQ(sigils_list[i].owned, i == 3 || i == 31 || i == 32 || i == 63) << i;
}

TEST_F(SpellsTest, CastSigilsGoesOutByteForByte) {
  connect();
  // The empty slots between the two sigils must be skipped: the message holds the count 2 and then
  // the sigils in slot order, with no gaps.
  spell_in_progress[0] = 23;
  spell_in_progress[3] = 1;
  cast_spell_in_progress(0);
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, CAST_SIGILS);
  EXPECT_EQ(frames[0].payload, (bytes{2, 23, 1}));
  int length = 0;
  const uint8_t* last = last_spell_message(&length);
  // The remembered message includes the type byte, which a received frame keeps apart from its
  // payload. Hence four bytes here and three above.
  EXPECT_EQ(bytes(last, last + length), (bytes{CAST_SIGILS, 2, 23, 1}));
  EXPECT_EQ(quickspell_slot0()->spell_str[1], 2);

  // The repeat key sends the same again.
  resend_last_spell();
  // The call to sent() has put its marker between the two casts. Where the same message goes out
  // twice in a row, as in ShowSpellNamesTheLastWholeMessage, the test has to move loop_time_ms on
  // first.
  frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload, (bytes{2, 23, 1}));
}

TEST_F(SpellsTest, OneSigilSendsNothingAndSaysSo) {
  connect();
  spell_in_progress[2] = 10;
  cast_spell_in_progress(0);
  EXPECT_TRUE(sent().empty());
  // The refusal goes to the magic window's help text and is pinned there, not to the console.
  EXPECT_EQ(std::string(magic_help_text), "\x86This spell requires at least 2 sigils");
  EXPECT_EQ(magic_help_pinned, 1);
}

TEST_F(SpellsTest, SelectedSpellCopiesItsSigilsWhenAllAreOwned) {
  ASSERT_EQ(read_text(magic_xml(DEMO_SPELLS)), 1);
  // An index into spells_list, not a spell id: 0 is Heal, whose id is 1.
  selected_spell = 0;
  ASSERT_EQ(select_spell_sigils(), 1);
  EXPECT_EQ(spell_in_progress[0], 1);
  EXPECT_EQ(spell_in_progress[1], 23);
  // The result 2 matches the number of sigils composed. The message itself is longer, as it also
  // has its type and count bytes.
  EXPECT_EQ(build_spell_message(1), 2);
  const quickspell_entry* current = quickspell_slot0();
  EXPECT_EQ(current->spell_id, 1);
  EXPECT_EQ(current->image, 27);
  EXPECT_STREQ(current->name, "Heal");
  // The composition still holds 1 and 23 from the first selection. It must be emptied, or a cast
  // would send sigils left over from before.
  sigils_list[23].owned = 0;
  EXPECT_EQ(select_spell_sigils(), 0);
  EXPECT_EQ(spell_in_progress[0], -1) << "a missing sigil empties the composition";
}

TEST_F(SpellsTest, AcceptedCastsAskForTheTitleOnce) {
  connect();
  ASSERT_EQ(read_text(magic_xml(DEMO_SPELLS)), 1);
  // The first byte is the kind of answer, here 1 for an accepted cast, followed by the spell id
  // and its image. The image 28 differs from the 29 that the file gives spell 3, so the check of
  // slot 0 below shows that the server's image is taken.
  const uint8_t accepted[] = {1, 3, 28};
  handle_spell_cast(accepted, sizeof(accepted));
  handle_spell_cast(accepted, sizeof(accepted));
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, QUERY_SPELL_TITLE);
  EXPECT_EQ(frames[0].payload, (bytes{3}));
  EXPECT_EQ(quickspell_slot0()->spell_id, 3);
  EXPECT_EQ(quickspell_slot0()->image, 28);
  EXPECT_EQ(spell_cast_state, 1);

  // A bar slot that knows the name saves the query.
  quickspells[4] = make_quickspell_entry(1);
  const uint8_t heal[] = {1, 1, 27};
  handle_spell_cast(heal, sizeof(heal));
  EXPECT_TRUE(sent().empty());
  EXPECT_STREQ(quickspell_slot0()->name, "Heal");

  // The name arrives: every quick spell of the id takes it, the counters learn it.
  quickspells[5] = make_quickspell_entry(3);
  // Kind 6 carries the id and then the name without a terminating zero, so the name's end comes
  // from the message length.
  const uint8_t name[] = {6, 3, 'F', 'l', 'a', 'm', 'e'};
  handle_spell_cast(name, sizeof(name));
  EXPECT_STREQ(quickspells[5]->name, "Flame");
  EXPECT_STREQ(quickspells[4]->name, "Heal");
}

TEST_F(SpellsTest, TargetRequestsSetTheWandAndTheResultRestoresTheMode) {
  // Starts from a mode other than the walking mode set in SetUp, so that going back to it proves
  // the old mode was remembered and not just reset to a default.
  assign_action_mode(ACTION_LOOK);
  const uint8_t actor_target[] = {4, 3, 28};
  handle_spell_cast(actor_target, sizeof(actor_target));
  EXPECT_EQ(current_action_mode(), ACTION_WAND);
  EXPECT_EQ(spell_awaits_actor(), 1);
  EXPECT_EQ(spell_awaits_location(), 0);
  const uint8_t failed[] = {2};
  handle_spell_cast(failed, sizeof(failed));
  EXPECT_EQ(current_action_mode(), ACTION_LOOK);
  EXPECT_EQ(spell_cast_state, 0);
  const uint8_t place_target[] = {5, 3, 28};
  handle_spell_cast(place_target, sizeof(place_target));
  EXPECT_EQ(spell_awaits_location(), 1);
  // Taken after the target request, so that the line expected below can come from the invalid
  // answer alone.
  const int mark = last_text_line;
  const uint8_t invalid[] = {3};
  handle_spell_cast(invalid, sizeof(invalid));
  EXPECT_EQ(lines_since(mark), (std::vector<console_line>{{0, "Invalid spell"}}));
}

TEST_F(SpellsTest, ActiveSlotsPoisonAndSlotsPastTheTable) {
  // The first slot past the table and one further on: both calls must leave every slot as it was.
  set_active_spell(ACTIVE_SPELL_SLOTS, 4);
  remove_active_spell(ACTIVE_SPELL_SLOTS + 5);
  for (int i = 0; i < ACTIVE_SPELL_SLOTS; ++i) EXPECT_EQ(active_spell_effect(i), -1);
  // Effect 2 is the poison and stands in slots 0 and 3, which gives the count of 2. Effect 11 in
  // slot 2 is there to be removed without touching that count.
  const uint8_t list[ACTIVE_SPELL_SLOTS] = {2, 255, 11, 2, 255, 255, 255, 255, 255, 255};
  set_active_spell_list(list);
  EXPECT_EQ(poison_count, 2);
  EXPECT_EQ(poison_effect_active(), 1);
  EXPECT_EQ(active_spell_effect(2), 11);
  count_food_poisoning();
  EXPECT_EQ(poison_count, 3);
  remove_active_spell(2);
  EXPECT_EQ(poison_count, 3) << "only the poison's own slot clears the count";
  // Taking the poison out of slot 0 clears the whole count of 3 at once instead of lowering it by
  // one.
  remove_active_spell(0);
  EXPECT_EQ(poison_count, 0);
  EXPECT_EQ(active_spell_effect(0), -1);
}

// Adds a clock the test moves by hand, a game clock set to 10:00, an open connection and the two
// demo spells. Slots set by a test then cause real requests that sent() can read.
class BuffDurationTest : public SpellsTest {
 protected:
  void SetUp() override {
    // Has to come first: the base saves the current clock, and saving it after the next line would
    // make TearDown restore the test's clock.
    SpellsTest::SetUp();
    spells_clock = [] { return now_ms; };
    now_ms = 1000;
    set_game_clock_synchronised();
    game_minute = 10;
    game_second = 0;
    connect();
    ASSERT_EQ(read_text(magic_xml(DEMO_SPELLS)), 1);
  }
  // Static because the clock is a plain function pointer, and a lambda that captures the fixture
  // could not be turned into one.
  static uint32_t now_ms;
  // The query carries the buff bit as 16 bits, low byte first: bit 2 gives the bytes 2 and 0.
  bytes buff_query(int bit) { return {static_cast<uint8_t>(bit & 0xFF), static_cast<uint8_t>(bit >> 8)}; }
};
uint32_t BuffDurationTest::now_ms = 0;

TEST_F(BuffDurationTest, OneBitAtATimeAndTheAnswerTimesTheSlot) {
  set_active_spell(1, 11);  // bit 1
  set_active_spell(4, 3);   // bit 2: waits for the first answer
  set_active_spell(5, 9);   // no buff bit: never asked for
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, QUERY_BUFF_TIME);
  EXPECT_EQ(frames[0].payload, buff_query(1));
  handle_buff_duration(120);
  EXPECT_EQ(active_spells[1].duration, 120);
  // The start is the game time in seconds when the answer came: 10 minutes and 0 seconds make 600.
  EXPECT_EQ(active_spells[1].start, 600);
  // The first answer is what releases the request for the bit that was waiting.
  frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload, buff_query(2));
  // A late answer for a bit no longer asked for changes nothing.
  handle_buff_duration(60);
  handle_buff_duration(99);
  EXPECT_EQ(active_spells[4].duration, 60);
  EXPECT_EQ(active_spells[5].duration, 0);
  EXPECT_FLOAT_EQ(active_spell_elapsed_fraction(5), -1.0f) << "an effect outside the table gets no shading";
}

TEST_F(BuffDurationTest, AnUnansweredRequestIsDroppedAfterTenSeconds) {
  set_active_spell(1, 11);
  set_active_spell(2, 3);
  EXPECT_EQ(sent().size(), 1u);
  // Exactly 10000 ms still counts as waiting; the request is given up at 10001, which the single
  // millisecond added below reaches.
  now_ms += 10000;
  request_next_buff_duration();
  EXPECT_TRUE(sent().empty()) << "still waiting at 10 s";
  now_ms += 1;
  request_next_buff_duration();
  // The second call would send the waiting bit if the first had dropped just the unanswered one.
  request_next_buff_duration();
  EXPECT_TRUE(sent().empty()) << "the pending bit went with the abandoned one";
  // An answer that comes after the request was given up must not be credited to the slot.
  handle_buff_duration(50);
  EXPECT_EQ(active_spells[1].duration, 0);
}

TEST_F(BuffDurationTest, AcceptedCastWithoutBuffAsksNothing) {
  set_active_spell(0, 11);
  ASSERT_EQ(sent().size(), 1u);
  handle_buff_duration(30);
  (void)sent();
  // Bolt's buff is -1, the same value an empty slot reports as its effect. Matching the two
  // without a check would ask for a buff that is not there. Id 77 below is in no file, so it has
  // no buff to look up.
  const uint8_t bolt[] = {1, 3, 28};  // a spell without a buff, slots empty
  handle_spell_cast(bolt, sizeof(bolt));
  const uint8_t unknown[] = {1, 77, 28};
  handle_spell_cast(unknown, sizeof(unknown));
  auto frames = sent();
  // Counted by type, since accepted casts may also ask for the spell's title.
  EXPECT_EQ(sent_of_type(frames, QUERY_BUFF_TIME), 0u);
  const uint8_t heal[] = {1, 1, 27};  // its buff (11) is active: asked again
  handle_spell_cast(heal, sizeof(heal));
  frames = sent();
  ASSERT_EQ(sent_of_type(frames, QUERY_BUFF_TIME), 1u);
}

TEST_F(BuffDurationTest, ShadingRunsOnAcrossTheClocksWrap) {
  set_active_spell(0, 11);
  game_minute = 359;
  game_second = 50;  // 21590 s: ten seconds before the wrap
  handle_buff_duration(60);
  EXPECT_FLOAT_EQ(active_spell_elapsed_fraction(0), 0.0f);
  game_second = 59;
  EXPECT_FLOAT_EQ(active_spell_elapsed_fraction(0), 9.0f / 60.0f);
  // The game clock wraps after 360 minutes, at 21600 s. The start was 21590 s, so at 10 s the time
  // passed is 10 + 21600 - 21590 = 20 s, where a plain difference would be negative.
  game_minute = 0;
  game_second = 10;
  EXPECT_FLOAT_EQ(active_spell_elapsed_fraction(0), 20.0f / 60.0f);
  // Now 60 of 60 seconds have passed. The full fraction 1.0 still counts as shading, and it ends
  // once the duration is exceeded, as at 70 s below.
  game_second = 50;
  EXPECT_FLOAT_EQ(active_spell_elapsed_fraction(0), 1.0f);
  game_minute = 1;
  EXPECT_FLOAT_EQ(active_spell_elapsed_fraction(0), -1.0f) << "past its duration: no shading";
}

TEST_F(SpellsTest, ShowSpellNamesTheLastWholeMessage) {
  connect();
  int mark = last_text_line;
  command_show_spell(nullptr, 0);
  EXPECT_EQ(lines_since(mark), (std::vector<console_line>{{10, "No spell to show"}}));
  // A console message of 30 bytes is kept whole.
  bytes message(SPELL_MESSAGE_MAX);
  // Each byte after the type differs from the others, so a cut, shifted or repeated part would
  // show in the comparison below.
  for (int i = 0; i < SPELL_MESSAGE_MAX; ++i) message[i] = static_cast<uint8_t>(i == 0 ? CAST_SIGILS : i);
  send_and_remember_spell(message.data(), static_cast<int>(message.size()));
  int length = 0;
  last_spell_message(&length);
  EXPECT_EQ(length, SPELL_MESSAGE_MAX);
  loop_time_ms += 2000;  // past the connection's filter of repeated messages
  resend_last_spell();
  auto frames = sent();
  // The first frame is the original and the second the repeat, which must be whole as well.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].payload, bytes(message.begin() + 1, message.end()));
  // The counters name the spell once its name is known.
  count_spell_cast(5);
  // Spell 5 is in no file read here and SetUp forgets known names, so the name shown below can
  // come just from this message.
  const uint8_t name[] = {6, 5, 'B', 'l', 'a', 'z', 'e'};
  handle_spell_cast(name, sizeof(name));
  mark = last_text_line;
  command_show_spell(nullptr, 0);
  // The expected text has two lower-case digits for each byte, the type byte included, so the 30
  // bytes make 60 digits after the name.
  std::string hex;
  for (uint8_t b : message) {
    char pair[3];
    snprintf(pair, sizeof(pair), "%02x", b);
    hex += pair;
  }
  EXPECT_EQ(lines_since(mark), (std::vector<console_line>{{10, "Blaze " + hex}}));
}

}  // namespace
