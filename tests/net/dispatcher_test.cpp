// The dispatcher of server messages: the length check of every type, the types it handles
// itself (text, the game clock and date, the log-in answers, the probe echo), and the frames
// it refuses because their content needs more than their type's least payload. Frames are
// dispatched from heap blocks of their exact size, so any read past a frame trips the
// address sanitizer.
#include "net/dispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "chat/filters.h"
#include "chat/server_message_window.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_window.h"
#include "items/trade.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "net/server_profiles.h"
#include "net_test_support.h"
#include "render/bbox_tree.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "windows/dialogues.h"
#include "windows/invasion.h"
#include "ui/managed_windows.h"
#include "windows/questlog.h"
#include "world/map.h"
#include "world/map_loader.h"
#include "world/map_marks.h"
#include "world/objects.h"

using test_server::Frame;

namespace {

using bytes = std::vector<uint8_t>;

// The length field is two bytes, low byte first, and counts the type byte as well as the payload.
// Three payload bytes give a length of 4 and a frame of 6 bytes in all.
bytes frame_of(uint8_t type, const bytes& payload) {
  bytes frame = {type, static_cast<uint8_t>((payload.size() + 1) & 0xFF), static_cast<uint8_t>((payload.size() + 1) >> 8)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// Dispatches a copy of the bytes in a block of exactly their size.
void dispatch_bytes(const bytes& frame) {
  // A vector may own more memory than its size, and a read just past the frame could land there
  // unnoticed. An array of the exact size has no such slack. An empty frame still gets one byte,
  // so the pointer passed on is a real one.
  std::unique_ptr<uint8_t[]> block(new uint8_t[frame.size() ? frame.size() : 1]);
  // An empty vector may return a null data pointer, and memcpy must not be given null even for a
  // length of zero.
  if (!frame.empty()) memcpy(block.get(), frame.data(), frame.size());
  dispatch_server_message(block.get(), static_cast<uint32_t>(frame.size()));
}

void dispatch(uint8_t type, const bytes& payload) { dispatch_bytes(frame_of(type, payload)); }

bytes text_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

// The left operand is taken by value, so shared pieces such as record_a or head can be used again
// after they have been joined to something.
bytes concat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A negative index means that no line has been stored yet. The string is built from the stored
// length and keeps the leading colour byte, so expected values have to begin with it, as "\x7f"
// does before "Hello".
std::string newest_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

// The tests work on the client's global variables, so SetUp puts back those that an earlier test
// may have changed. The log is one growing text for the whole run, and each test reads just the
// part added since its own mark.
class DispatcherTest : public ::testing::Test {
 protected:
  // Runs once for each suite, and DispatcherConnectionTest inherits it. The server directory has
  // to exist before the marks test writes its file there, and the strings have to be loaded before
  // tests compare lines with notsup_str or latency_str.
  static void SetUpTestSuite() {
    start_logging("log");
    make_dir_chain(server_config_dir(), 0);
    init_localised_strings();
  }

  void SetUp() override {
    init_text_buffer();
    log_chat = 0;
    // Tests that begin with an unsynchronised clock or with the date "<unset>" depend on this,
    // because other tests dispatch minutes and store dates.
    reset_dispatcher_state();
    item_uid_enabled = 0;
    serverpopup = 1;
    mixed_message_filter = 0;
    // The name shows up in results: the marks file is servermarks_tester.dat, in lower case, and
    // the window title begins with "(Tester on ".
    set_login_name("Tester");
    log_mark = net_test::main_log_text().size();
  }
  void TearDown() override {
    cleanup_text_buffers();
    // A ground-items list opens the "Bag" window; a log-in in a later test would close it.
    const int bags = mwin_get_id(MW_BAGS);
    if (win_get(bags)) win_destroy(bags);
    mwin_set_id(MW_BAGS, -1);
  }

  // What the main log gained since the last call.
  std::string new_log() {
    std::string text = net_test::main_log_text();
    // substr throws when its start lies beyond the end of the text. Capping the mark at the
    // present size yields an empty string if the log has become shorter.
    std::string fresh = text.substr(std::min(log_mark, text.size()));
    log_mark = text.size();
    return fresh;
  }
  // A line of its own between cases, so that a warning repeated by the next case is written
  // again instead of being folded into a repeat count.
  void separate(const std::string& name) {
    LOG_WARNING("---- %s", name.c_str());
    // The result is dropped on purpose: reading moves the mark past the separator, so a following
    // check for an empty log does not find the case's own name.
    new_log();
  }

  // Offset in the main log up to which new_log() has already read.
  size_t log_mark = 0;
};

// ---- the table over every type ----

enum when_short : char { WARN = 'w', SILENT = 's', INVALID = 'i' };

// One row of the table below. The rule applies to the frame that is one byte too short; a type
// whose least payload is 0 has no such frame, and its rule is not used.
struct type_case {
  uint8_t type;
  const char* name;
  size_t least;          // least payload that reaches the handler
  when_short rule;       // what a frame one byte shorter gets
  bytes least_payload;   // the payload at that length; zeros when empty
};

// The numbers missing here are the ones the next test expects to be ignored; the two lists
// together cover the 256 values of the type byte. A new type therefore needs a row here and has to
// leave the ignored list.
const type_case every_type[] = {
    {0, "RAW_TEXT", 2, WARN, {}},
    // 17 fixed bytes and the name's NUL: more than the 15 bytes the type once promised.
    {1, "ADD_NEW_ACTOR", 18, WARN, {}},
    {2, "ADD_ACTOR_COMMAND", 3, SILENT, {}},
    {3, "YOU_ARE", 2, WARN, {}},
    {4, "SYNC_CLOCK", 4, WARN, {}},
    {5, "NEW_MINUTE", 2, WARN, {}},
    {6, "REMOVE_ACTOR", 2, SILENT, {}},
    {7, "CHANGE_MAP", 2, WARN, {}},
    {9, "KILL_ALL_ACTORS", 0, WARN, {}},
    {10, "GET_TELEPORTERS_LIST", 2, WARN, {}},
    {11, "PONG", 4, WARN, {}},
    {12, "TELEPORT_IN", 4, WARN, {}},
    {13, "TELEPORT_OUT", 4, WARN, {}},
    {14, "PLAY_SOUND", 6, WARN, {}},
    {15, "START_RAIN", 1, WARN, {}},
    {16, "STOP_RAIN", 1, WARN, {}},
    {17, "THUNDER", 1, WARN, {}},
    {18, "HERE_YOUR_STATS", 225, WARN, {}},
    {19, "HERE_YOUR_INVENTORY", 1, WARN, {}},
    {20, "INVENTORY_ITEM_TEXT", 1, WARN, {}},
    {21, "GET_NEW_INVENTORY_ITEM", 8, SILENT, {}},
    {22, "REMOVE_ITEM_FROM_INVENTORY", 1, SILENT, {}},
    {23, "HERE_YOUR_GROUND_ITEMS", 1, WARN, {}},
    // Image id, quantity and position: more than the 4 bytes the type once promised.
    {24, "GET_NEW_GROUND_ITEM", 7, WARN, {}},
    {25, "REMOVE_ITEM_FROM_GROUND", 1, WARN, {}},
    {26, "CLOSE_BAG", 0, WARN, {}},
    {27, "GET_NEW_BAG", 5, WARN, {}},
    {28, "GET_BAGS_LIST", 1, WARN, {}},
    {29, "DESTROY_BAG", 1, SILENT, {}},
    {30, "NPC_TEXT", 2, WARN, {}},
    {31, "NPC_OPTIONS_LIST", 0, WARN, {}},
    {33, "SEND_NPC_INFO", 21, WARN, {}},
    {35, "GET_TRADE_OBJECT", 9, WARN, {}},
    {36, "GET_TRADE_ACCEPT", 1, WARN, {}},
    {37, "GET_TRADE_REJECT", 1, WARN, {}},
    {38, "GET_TRADE_EXIT", 0, WARN, {}},
    {39, "REMOVE_TRADE_OBJECT", 6, WARN, {}},
    {40, "GET_YOUR_TRADEOBJECTS", 1, WARN, {}},
    {41, "GET_TRADE_PARTNER_NAME", 1, SILENT, {}},
    {42, "GET_YOUR_SIGILS", 4, WARN, {}},
    {43, "SPELL_ITEM_TEXT", 1, WARN, {}},
    {44, "GET_ACTIVE_SPELL", 2, WARN, {}},
    {45, "GET_ACTIVE_SPELL_LIST", 10, WARN, {}},
    {46, "REMOVE_ACTIVE_SPELL", 1, WARN, {}},
    {47, "GET_ACTOR_DAMAGE", 4, SILENT, {}},
    {48, "GET_ACTOR_HEAL", 4, SILENT, {}},
    {49, "SEND_PARTIAL_STATS", 0, WARN, {}},
    {50, "SPAWN_BAG_PARTICLES", 4, WARN, {}},
    {51, "ADD_NEW_ENHANCED_ACTOR", 30, WARN, {}},
    {52, "ACTOR_WEAR_ITEM", 4, WARN, {}},
    {53, "ACTOR_UNWEAR_ITEM", 3, WARN, {}},
    {54, "PLAY_MUSIC", 2, WARN, {}},
    {55, "GET_KNOWLEDGE_LIST", 0, WARN, {}},
    {56, "GET_NEW_KNOWLEDGE", 2, WARN, {}},
    {57, "GET_KNOWLEDGE_TEXT", 1, WARN, {}},
    {58, "NPC_SAY_OVERTEXT", 3, WARN, {}},
    {59, "BUDDY_EVENT", 3, WARN, {}},
    {60, "PROBE_ECHO", 0, WARN, {}},
    {61, "FIRE_PARTICLES", 6, WARN, {}},
    {62, "REMOVE_FIRE_AT", 4, WARN, {}},
    {63, "DISPLAY_CLIENT_WINDOW", 2, WARN, {}},
    {64, "OPEN_BOOK", 2, WARN, {}},
    {65, "READ_BOOK", 5, WARN, {}},
    {66, "CLOSE_BOOK", 2, WARN, {}},
    {67, "STORAGE_LIST", 2, WARN, {}},
    {68, "STORAGE_ITEMS", 2, WARN, {}},
    {69, "STORAGE_TEXT", 3, WARN, {}},
    {70, "SPELL_CAST", 1, WARN, {2}},  // "cast failed" carries nothing more
    {71, "GET_ACTIVE_CHANNELS", 1, WARN, {}},
    {72, "MAP_FLAGS", 4, WARN, {}},
    {73, "GET_ACTOR_HEALTH", 4, WARN, {}},
    {74, "GET_3D_OBJ_LIST", 1, WARN, {}},
    {75, "GET_3D_OBJ", 0, WARN, {}},
    {76, "REMOVE_3D_OBJ", 2, WARN, {}},
    {77, "GET_ITEMS_COOLDOWN", 1, WARN, {}},
    {78, "SEND_BUFFS", 6, WARN, {}},
    {79, "SEND_SPECIAL_EFFECT", 3, WARN, {3, 0, 0}},  // an effect on the caster alone
    {80, "REMOVE_MINE", 1, SILENT, {}},
    {81, "GET_NEW_MINE", 6, WARN, {}},
    {82, "GET_MINES_LIST", 1, WARN, {}},
    {83, "DISPLAY_POPUP", 6, WARN, {}},
    {84, "MISSILE_AIM_A_AT_B", 4, SILENT, {}},
    {85, "MISSILE_AIM_A_AT_XYZ", 14, SILENT, {}},
    {86, "MISSILE_FIRE_A_TO_B", 4, SILENT, {}},
    {87, "MISSILE_FIRE_A_TO_XYZ", 14, SILENT, {}},
    {88, "MISSILE_FIRE_XYZ_TO_B", 14, SILENT, {}},
    {89, "ACTOR_DO_EMOTE", 4, SILENT, {}},
    {90, "SEND_MAP_MARKER", 8, WARN, {}},
    {91, "REMOVE_MAP_MARKER", 2, WARN, {}},
    {92, "NEXT_NPC_MESSAGE_IS_QUEST", 2, WARN, {}},
    {93, "HERE_IS_QUEST_ID", 1, WARN, {}},
    {94, "QUEST_FINISHED", 2, WARN, {}},
    {95, "SEND_ACHIEVEMENTS", 4, WARN, {}},
    {96, "SEND_BUFF_DURATION", 1, INVALID, {}},
    {220, "MAP_SET_OBJECTS", 2, WARN, {}},
    {221, "MAP_STATE_OBJECTS", 6, WARN, {}},
    {234, "LETS_ENCRYPT", 1, INVALID, {}},
    {240, "CLIENT_UPDATE_AVAILABLE", 0, WARN, {}},
    {241, "CLIENT_VERSION_UNSUPPORTED", 0, WARN, {}},
    {248, "CHARACTER_NEEDS_REDEFINE", 0, WARN, {}},
    {249, "CHARACTER_DOES_NOT_EXIST", 0, WARN, {}},
    {250, "LOG_IN_OK", 0, WARN, {}},
    {251, "LOG_IN_NOT_OK", 2, WARN, {}},
    {252, "CREATE_CHAR_OK", 0, WARN, {}},
    {253, "CREATE_CHAR_NOT_OK", 2, WARN, {}},
};

TEST_F(DispatcherTest, EveryTypeReachesItsHandlerAtItsLeastPayloadAndOneByteLessIsSkipped) {
  for (const type_case& c : every_type) {
    SCOPED_TRACE(c.name);
    separate(c.name);
    // Zeros do for most rows, because a list that starts with a count of 0 needs nothing after it.
    // SPELL_CAST and SEND_SPECIAL_EFFECT choose their content by the first byte and so bring a
    // payload of their own.
    bytes payload = c.least_payload.empty() ? bytes(c.least, 0) : c.least_payload;
    // Catches a row whose written-out payload does not agree with its least length, which would
    // make both halves of the check meaningless.
    ASSERT_EQ(payload.size(), c.least);

    // The counter runs on across dispatches, so the checks compare with its value before the case
    // and not with a fixed number.
    const uint32_t before = server_messages_handled(c.type);
    dispatch(c.type, payload);
    EXPECT_EQ(server_messages_handled(c.type), before + 1);
    EXPECT_EQ(new_log().find("forged"), std::string::npos);

    // There is no shorter payload than an empty one, and pop_back() on an empty vector is
    // undefined.
    if (c.least == 0) continue;
    payload.pop_back();
    dispatch(c.type, payload);
    // Still one more than before: the full frame was counted and the short one was not. For
    // ADD_NEW_ACTOR that means 18 bytes are handled and 17 are not.
    EXPECT_EQ(server_messages_handled(c.type), before + 1);
    const std::string log = new_log();
    const std::string warn = std::string("CAUTION: Possibly forged ") + c.name + " packet received.";
    const std::string invalid = std::string("CAUTION: Possibly forged/invalid ") + c.name + " packet received.";
    switch (c.rule) {
      case WARN:
        EXPECT_NE(log.find(warn), std::string::npos) << log;
        break;
      case INVALID:
        EXPECT_NE(log.find(invalid), std::string::npos) << log;
        break;
      case SILENT:
        // The short frame is skipped here too, as the unchanged counter shows, but without a
        // warning.
        EXPECT_EQ(log.find("forged"), std::string::npos) << log;
        break;
    }
  }
}

TEST_F(DispatcherTest, FramesWithoutPayloadRoomAndUnknownTypesChangeNothing) {
  // Two bytes hold the type and half of the length field. The warning for such a frame carries no
  // type name, unlike those for a payload that is too short.
  dispatch_bytes({0, 1});
  EXPECT_NE(new_log().find("CAUTION: Possibly forged packet received."), std::string::npos);
  // No frame at all, and then a type byte without a length. Neither has a check of its own: the
  // calls have to return, and the one-byte block lets the sanitizer report any read of the missing
  // length.
  dispatch_server_message(nullptr, 0);
  dispatch_bytes({5});

  std::vector<int> ignored = {8, 32, 34, 254, 255};
  for (int t = 97; t <= 219; ++t) ignored.push_back(t);
  for (int t = 222; t <= 233; ++t) ignored.push_back(t);
  for (int t = 235; t <= 239; ++t) ignored.push_back(t);
  for (int t = 242; t <= 247; ++t) ignored.push_back(t);
  separate("ignored types");
  for (int t : ignored) {
    // Each number is tried with and without a payload, so that neither a handler nor a length
    // warning can go unnoticed. Both the counter and the log must stay as they were.
    dispatch(static_cast<uint8_t>(t), {1, 2, 3, 4, 5});
    dispatch(static_cast<uint8_t>(t), {});
    EXPECT_EQ(server_messages_handled(static_cast<uint8_t>(t)), 0u) << t;
  }
  EXPECT_EQ(new_log(), "");
}

// ---- content that needs more than its type's least payload ----

TEST_F(DispatcherTest, ContentThatNeedsMoreBytesIsRefusedWithItsLine) {
  // The refused payloads are long enough for their type's row in the table above, so it is their
  // content that fails. The exception is the ground item, whose 6 bytes are one short of the 7 it
  // needs. Most refusals of the first types are followed by the same message made long enough,
  // which shows that the missing bytes were the reason.
  struct Case {
    const char* name;
    uint8_t type;
    bytes payload;
    const char* line;  // null: handled
  } cases[] = {
      {"a spell name without its spell", SPELL_CAST, {6}, "CAUTION(2): Possibly forged SPELL_CAST"},
      {"a spell name", SPELL_CAST, {6, 7}, nullptr},
      {"an invalid spell", SPELL_CAST, {3}, nullptr},
      {"an accepted cast without its spell", SPELL_CAST, {1, 7}, "CAUTION(2): Possibly forged SPELL_CAST"},
      {"an accepted cast", SPELL_CAST, {1, 7, 3}, nullptr},
      // A target is needed (5): the spell is still noted as the last one, with its picture.
      {"a target request without the spell", SPELL_CAST, {5}, "CAUTION(2): Possibly forged SPELL_CAST"},
      {"a target request", SPELL_CAST, {5, 7, 3}, nullptr},
      {"an effect between two actors without the target", SEND_SPECIAL_EFFECT, {11, 1, 0, 2},
       "CAUTION(2): Possibly forged SEND_SPECIAL_EFFECT"},
      {"an effect between two actors", SEND_SPECIAL_EFFECT, {11, 1, 0, 2, 0}, nullptr},
      {"an effect on the caster", SEND_SPECIAL_EFFECT, {3, 1, 0}, nullptr},
      {"a summon without its tile", SEND_SPECIAL_EFFECT, {30, 1, 0, 5, 0}, "CAUTION(2): Possibly forged SEND_SPECIAL_EFFECT"},
      {"a summon", SEND_SPECIAL_EFFECT, {30, 1, 0, 5, 0, 6, 0}, nullptr},
      {"rules without the countdown and next window", DISPLAY_CLIENT_WINDOW, {2, 15, 0},
       "CAUTION: Possibly forged DISPLAY_CLIENT_WINDOW"},
      {"rules with countdown and next window", DISPLAY_CLIENT_WINDOW, {2, 15, 0, 1}, nullptr},
      {"rules to mark", DISPLAY_CLIENT_WINDOW, {1, 4}, nullptr},
      {"an actor whose name has no end", ADD_NEW_ACTOR, concat(bytes(17, 1), text_bytes("Zed")),
       "CAUTION: Possibly forged ADD_NEW_ACTOR"},
      {"an actor", ADD_NEW_ACTOR, concat(bytes(17, 1), text_bytes(std::string("Zed\0", 4))), nullptr},
      {"an equipped actor whose name has no end", ADD_NEW_ENHANCED_ACTOR, bytes(31, 1),
       "CAUTION: Possibly forged ADD_NEW_ENHANCED_ACTOR"},
      {"a ground item without its position", GET_NEW_GROUND_ITEM, bytes(6, 0), "CAUTION: Possibly forged GET_NEW_GROUND_ITEM"},
      {"teleporters fewer than counted", GET_TELEPORTERS_LIST, {2, 0, 1, 0, 1, 0, 0},
       "CAUTION(2): Possibly forged GET_TELEPORTERS_LIST"},
      {"bags fewer than counted", GET_BAGS_LIST, {1, 1, 0, 1, 0}, "CAUTION(2): Possibly forged GET_BAGS_LIST"},
      {"ground items fewer than counted", HERE_YOUR_GROUND_ITEMS, {1, 1, 0, 1, 0, 0, 0},
       "CAUTION(2): Possibly forged HERE_YOUR_GROUND_ITEMS"},
      {"mines fewer than counted", GET_MINES_LIST, {1, 1, 0, 1, 0, 0}, "CAUTION(2): Possibly forged GET_MINES_LIST"},
      {"trade items fewer than counted", GET_YOUR_TRADEOBJECTS, {1, 1, 0, 1, 0, 0, 0, 0},
       "CAUTION(2): Possibly forged GET_YOUR_TRADEOBJECTS"},
  };
  // The counted lists at the end of the table promise more than they hold. The bag list announces
  // one bag but has 4 bytes left after its count, while a single bag in GET_NEW_BAG takes 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    separate(c.name);
    const uint32_t before = server_messages_handled(c.type);
    dispatch(c.type, c.payload);
    const std::string log = new_log();
    if (c.line) {
      // The counter tells how many messages were handled, not how many arrived: a frame that
      // passes the length check and is refused for its content does not raise it.
      EXPECT_EQ(server_messages_handled(c.type), before);
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
    } else {
      EXPECT_EQ(server_messages_handled(c.type), before + 1);
      EXPECT_EQ(log.find("forged"), std::string::npos) << log;
    }
  }
}

// ---- text ----

TEST_F(DispatcherTest, ServerTextReachesTheBufferUpToItsFirstNul) {
  // The first payload byte is the channel and the text follows. The length 13 is given because a
  // string built from the bare literal would end at its NUL: 1 colour byte, 5 for "Hello", the NUL
  // and 6 for "hidden".
  dispatch(RAW_TEXT, concat({0}, text_bytes(std::string("\x7f" "Hello\0hidden", 13))));
  EXPECT_EQ(newest_line(), "\x7f" "Hello");

  const int lines = last_text_line;
  dispatch(RAW_TEXT, {});
  EXPECT_EQ(last_text_line, lines) << "an empty payload adds no text";

  // Cleared first, so that the 1 found afterwards can come from this line alone.
  invasion_commands_enabled = 0;
  dispatch(RAW_TEXT, concat({4}, text_bytes("\x8a" "Notice")));
  EXPECT_EQ(invasion_commands_enabled, 1) << "a moderator line enables the invasion commands";
}

TEST_F(DispatcherTest, PopupChannelTextIsACandidateForTheQuestLog) {
  // SetUp sets this to 1. At 0, text on channel 255 is expected in the text buffer, where
  // newest_line() can find it.
  serverpopup = 0;
  strcpy(npc_name, "Tom");
  set_next_quest_entry_id(12);
  // The literal is split because F is a hexadecimal digit: written in one piece, the escape would
  // take it in and no longer fit a char.
  dispatch(RAW_TEXT, concat({255}, text_bytes("\x81" "Find the ring")));
  EXPECT_EQ(newest_line(), "\x81" "Find the ring");
  EXPECT_FALSE(waiting_for_questlog_entry()) << "the awaited quest entry was taken";
  EXPECT_STREQ(npc_name, "Tom") << "the speaker's name is put back";
}

TEST_F(DispatcherTest, VersionNoticesPointToTheDownloadPage) {
  dispatch(CLIENT_VERSION_UNSUPPORTED, {});
  // The notice takes two lines, the message and then the address, so the line before the newest
  // one must exist before it is indexed.
  ASSERT_GE(last_text_line, 1);
  // Adding 1 steps over the colour byte, as the substr from 1 does for the address below.
  EXPECT_EQ(std::string(text_buffer[last_text_line - 1].text + 1), notsup_str);
  EXPECT_EQ(newest_line().substr(1, 8), "https://");
}

TEST_F(DispatcherTest, PongPrintsTheLatency) {
  dispatch(PONG, {0, 0, 0, 0});
  const std::string line = newest_line();
  // rfind with position 0 can match at the start of the line alone, which makes it a test for a
  // prefix. The number itself depends on the running time and is not checked; its surroundings
  // are.
  EXPECT_EQ(line.rfind(std::string("\x82") + latency_str + ": ", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 3), " ms");
}

TEST_F(DispatcherTest, InventoryTextIsKeptAndShownUnlessFiltered) {
  // A shown inventory window takes the text instead of the console; a storage list an
  // earlier case dispatched opens it.
  reset_inventory_window();
  const std::string created = "\x85You successfully created 5 Iron bars";
  // The serial goes up by one with each text taken, so a new text can be told from the old one
  // even if the words are the same.
  const uint64_t serial = inventory_text_serial;
  dispatch(INVENTORY_ITEM_TEXT, text_bytes(created));
  EXPECT_STREQ(inventory_text, created.c_str());
  EXPECT_EQ(inventory_text_serial, serial + 1);
  EXPECT_EQ(newest_line(), created);

  // With the filter on, the successful creation and both forms of "Just exp." add no line, whereas
  // the failure that follows still does.
  mixed_message_filter = 1;
  const int lines = last_text_line;
  dispatch(INVENTORY_ITEM_TEXT, text_bytes(created));
  dispatch(INVENTORY_ITEM_TEXT, text_bytes("\x85Just exp."));
  dispatch(INVENTORY_ITEM_TEXT, text_bytes("\x85Just exp. 12 Harvesting"));
  EXPECT_EQ(last_text_line, lines) << "the mixed-message filter keeps them out of the console";
  dispatch(INVENTORY_ITEM_TEXT, text_bytes("\x85You failed to create a[n] Iron bar, and lost the ingredients"));
  EXPECT_EQ(last_text_line, lines + 1);
}

// ---- items, NPCs and trade ----

TEST_F(DispatcherTest, FullInventorySizeDecidesWhetherRecordsCarryItemIds) {
  // Two records: image 7, quantity 3 in slot 5 (usable, stackable) and image 9, quantity 1
  // in slot 40 (an ingredient).
  const bytes record_a = {7, 0, 3, 0, 0, 0, 5, 0x0c};
  // A record is the image id in 2 bytes, the quantity in 4, the slot in 1 and the flags in 1, low
  // bytes first. Flags 0x0c hold the two bits for usable and stackable, 0x02 the one for
  // ingredient. With item ids on, 2 more bytes follow.
  const bytes record_b = {9, 0, 1, 0, 0, 0, 40, 0x02};
  // The record size follows from the payload size less the count byte, divided by the count. Two
  // records in 16 bytes are 8 each, without ids; in 20 bytes they are 10 each, with ids. 17 bytes
  // match neither, and a count of 0 tells nothing about the size. The first two cases start in the
  // opposite mode, so a mode that was merely left alone would fail.
  struct Case {
    const char* name;
    bytes payload;
    int uid_before;
    int uid_after;
    bool refused;
  } cases[] = {
      {"8-byte records switch item ids off", concat(concat({2}, record_a), record_b), 1, 0, false},
      {"10-byte records switch them on", concat(concat(concat(concat({2}, record_a), {0x34, 0x12}), record_b), {1, 0}), 0,
       1, false},
      {"17 bytes fit neither", concat(concat(concat({2}, record_a), record_b), {0}), 1, 1, true},
      {"an empty inventory keeps the mode", {0}, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    separate(c.name);
    item_uid_enabled = c.uid_before;
    // Known values in each slot tell the outcomes apart afterwards: quantity 0 means the slot was
    // emptied, 4 means the message did not touch it.
    for (inventory_item& item : inventory) {
      item.image_id = 99;
      item.quantity = 4;
    }
    dispatch(HERE_YOUR_INVENTORY, c.payload);
    EXPECT_EQ(item_uid_enabled, c.uid_after);
    const std::string log = new_log();
    if (c.refused) {
      EXPECT_NE(log.find("CAUTION(2): Possibly forged HERE_YOUR_INVENTORY packet received."), std::string::npos) << log;
      EXPECT_EQ(inventory[0].quantity, 4) << "the inventory is left as it was";
      continue;
    }
    EXPECT_EQ(inventory[0].quantity, 0) << "slots the list does not name are emptied";
    // The empty inventory has nothing but its count byte, so there are no records to compare.
    if (c.payload.size() > 1) {
      EXPECT_EQ(inventory[5].image_id, 7);
      EXPECT_EQ(inventory[5].quantity, 3);
      EXPECT_EQ(inventory[5].is_usable, 1);
      EXPECT_EQ(inventory[5].is_stackable, 1);
      EXPECT_EQ(inventory[5].is_ingredient, 0);
      EXPECT_EQ(inventory[40].is_ingredient, 1);
      // The id bytes 0x34, 0x12 are read low byte first. Without ids in the records the field is
      // set to -1, so an id from an earlier list does not stay behind.
      EXPECT_EQ(inventory[5].unique_id, c.uid_after ? 0x1234 : -1);
    }
  }
}

TEST_F(DispatcherTest, SingleItemRecordsAreTakenWhileWholeOnesRemain) {
  // 18 bytes with item ids off: two records of 8 for slots 3 and 4, and 2 bytes left over that are
  // not enough for a third and are ignored.
  const bytes two_and_a_bit = {1, 0, 10, 0, 0, 0, 3, 0, 2, 0, 20, 0, 0, 0, 4, 0, 9, 9};
  dispatch(GET_NEW_INVENTORY_ITEM, two_and_a_bit);
  EXPECT_EQ(inventory[3].quantity, 10);
  EXPECT_EQ(inventory[4].quantity, 20);

  separate("item ids on");
  // With ids on a record takes 10 bytes. The frame below has 9, which passes the type's least
  // length of 8 but does not hold one whole record.
  item_uid_enabled = 1;
  inventory[6].quantity = 0;
  dispatch(GET_NEW_INVENTORY_ITEM, {1, 0, 10, 0, 0, 0, 6, 0, 0});
  EXPECT_EQ(inventory[6].quantity, 0) << "a record of 9 bytes is short of its item id";
  EXPECT_EQ(new_log(), "") << "and is dropped without a line";

  // Each byte names a slot to empty, so one message can clear several. Slots 3 and 4 held 10 and
  // 20 from the first dispatch.
  dispatch(REMOVE_ITEM_FROM_INVENTORY, {3, 4, 200});
  EXPECT_EQ(inventory[3].quantity, 0);
  EXPECT_EQ(inventory[4].quantity, 0);
}

TEST_F(DispatcherTest, NpcInfoAndTradeAcceptance) {
  // 6 letters and 14 zeros fill the name field of 20 bytes, and the portrait is the 21st byte.
  dispatch(SEND_NPC_INFO, concat(concat(text_bytes("Gandor"), bytes(14, 0)), {12}));
  EXPECT_STREQ(npc_name, "Gandor");
  EXPECT_EQ(npc_portrait, 12);
  // 26 letters fill the name field without a NUL, so the handler has to end the string itself
  // after the 20th letter, T.
  dispatch(SEND_NPC_INFO, concat(text_bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), {3}));
  EXPECT_STREQ(npc_name, "ABCDEFGHIJKLMNOPQRST") << "the name field is 20 bytes";

  your_accept_state = partner_accept_state = 0;
  // A payload of 1 stands for the partner and 0 for the player. The partner's acceptance goes up
  // in steps, from 0 to 1 and then to 2, while the player's own goes from 0 to 1.
  dispatch(GET_TRADE_ACCEPT, {1});
  dispatch(GET_TRADE_ACCEPT, {0});
  dispatch(GET_TRADE_ACCEPT, {1});
  EXPECT_EQ(partner_accept_state, 2);
  EXPECT_EQ(your_accept_state, 1);
  // A rejection takes the partner from 2 straight back to 0, not one step down, and leaves the
  // player's acceptance alone.
  dispatch(GET_TRADE_REJECT, {1});
  EXPECT_EQ(partner_accept_state, 0);
  EXPECT_EQ(your_accept_state, 1);
}

TEST_F(DispatcherTest, NpcOptionsAreReadToTheEndOfTheirPayloadAndNoFurther) {
  // Builds one option: a 2-byte text length that counts the NUL, the text with its NUL, then the
  // response id and the NPC id in 2 bytes each. "Bye" has length 4 and takes 10 bytes; "Hello"
  // takes 12.
  auto entry = [](const std::string& text, uint16_t response, uint16_t npc) {
    const uint16_t length = static_cast<uint16_t>(text.size() + 1);
    bytes out = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    const bytes ids = {static_cast<uint8_t>(response), static_cast<uint8_t>(response >> 8), static_cast<uint8_t>(npc),
                       static_cast<uint8_t>(npc >> 8)};
    return concat(out, ids);
  };
  const bytes both = concat(entry("Hello", 4, 77), entry("Bye", 5, 77));
  dispatch(NPC_OPTIONS_LIST, both);
  EXPECT_TRUE(npc_responses[0].used && npc_responses[1].used) << "an entry ending at the payload's end is taken";
  EXPECT_STREQ(npc_responses[1].text, "Bye");
  EXPECT_EQ(npc_responses[1].response_id, 5);
  EXPECT_EQ(npc_responses[1].npc_id, 77);
  EXPECT_FALSE(npc_responses[2].used);

  // 21 of the 22 bytes: the second option needs 10 and finds 9. Its slot still held "Bye" from the
  // dispatch before, so this also shows that a new list clears the old options.
  dispatch(NPC_OPTIONS_LIST, bytes(both.begin(), both.end() - 1));
  EXPECT_TRUE(npc_responses[0].used);
  EXPECT_FALSE(npc_responses[1].used) << "an entry one byte short of its end is not";
}

// ---- the game clock and date ----

TEST_F(DispatcherTest, NewMinuteSetsTheClock) {
  // The next second is due 1000 ms after the loop time at which the minute arrived, hence the 6000
  // below. Second 40 is set so that its return to 0 can be seen.
  loop_time_ms = 5000;
  game_second = 40;
  EXPECT_FALSE(game_clock_synchronised());
  // A game day has 360 minutes, so 365 is taken as minute 5 of the next day.
  dispatch(NEW_MINUTE, {0x6d, 0x01});  // 365
  EXPECT_EQ(game_minute, 5);
  EXPECT_EQ(game_second, 0);
  EXPECT_EQ(next_second_tick, 6000u);
  EXPECT_TRUE(game_clock_synchronised());

  // The value is read as a signed 16-bit number, and a negative one is brought into the day by
  // adding 360: -5 becomes 355.
  dispatch(NEW_MINUTE, {0xfb, 0xff});  // -5
  EXPECT_EQ(game_minute, 355);

  game_minute = 10;
  game_second = 30;
  // 10 minutes of 60 seconds and 30 more.
  EXPECT_EQ(game_time_in_seconds(), 630);
  EXPECT_EQ(game_seconds_since(600), 30);
  // 630 - 21000 is -20370; a day of 21600 seconds added to it gives 1230.
  EXPECT_EQ(game_seconds_since(21000), 1230) << "the clock wrapped past midnight";
}

TEST_F(DispatcherTest, MinuteWarningsBeforeHourSunAndDay) {
  // The warning times are minutes ahead of the event. At minute 50 the hour is 10 minutes away, at
  // 170 the sunset at 210 is 40 away, and at 330 the day's end at 360 is 30 away. At 350, 40
  // minutes ahead is 390, which is minute 30 of the next day.
  time_warning_hour = 10;
  time_warning_sun = 40;
  time_warning_day = 30;
  struct Case {
    int minute;
    const char* line;  // null: none
  } cases[] = {
      {50, "This is your 10 minute warning for the coming hour."},
      {170, "This is your 40 minute warning for the coming sunset."},
      {330, "This is your 30 minute warning for the coming day."},
      // Past midnight: the next day's sunrise.
      {350, "This is your 40 minute warning for the coming sunrise."},
      {51, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minute);
    const int lines = last_text_line;
    // The minute goes out low byte first: 330 becomes 0x4a, 0x01.
    dispatch(NEW_MINUTE, {static_cast<uint8_t>(c.minute & 0xff), static_cast<uint8_t>(c.minute >> 8)});
    if (!c.line) {
      EXPECT_EQ(last_text_line, lines);
      continue;
    }
    bool found = false;
    // One minute can bring more than one warning: 170 and 350 also lie 10 minutes before a full
    // hour. The expected line is therefore looked for among all the lines added, not just in the
    // newest.
    for (int i = lines + 1; i <= last_text_line; ++i) found = found || std::string(text_buffer[i].text + 1) == c.line;
    EXPECT_TRUE(found) << newest_line();
  }
  // These settings are global, so the values chosen above must not carry over into later tests.
  time_warning_hour = time_warning_sun = time_warning_day = -1;
}

TEST_F(DispatcherTest, DateCacheAnswersAtOnceUntilANewDayBegins) {
  // Being static, the string can be written by a lambda without a capture, and such a lambda
  // converts to a plain function pointer.
  static std::string seen;
  auto remember = [](const char* date) { seen = date; };
  EXPECT_STREQ(request_game_date(nullptr), "<unset>");
  // The return value tells whether the date answered a refresh: 0 here, and 1 in the test of a new
  // game day below.
  EXPECT_EQ(store_game_date("3/7/12"), 0) << "no refresh was due";
  // With a date in the cache the callback runs before the call returns, and the same date is the
  // return value as well.
  EXPECT_STREQ(request_game_date(remember), "3/7/12");
  EXPECT_EQ(seen, "3/7/12");
}

TEST_F(DispatcherTest, ClientVersionText) {
  char text[80];
  format_client_version(text, sizeof(text));
  // The date is the library's build date, which is not the test's own when the two were
  // compiled on either side of a midnight: only its form is known here.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(Orvane Version 1\.9\.7 \([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\))")))
      << text;
}

// ---- server marks ----

TEST_F(DispatcherTest, ServerMarksAreKeptInTheTableAndTheFile) {
  const std::string path = std::string(server_config_dir()) + "servermarks_tester.dat";
  // Mark id 7 at x 10, y 20, each in 2 bytes, low byte first. The map name follows, then a NUL and
  // the text.
  const bytes head = {7, 0, 10, 0, 20, 0};
  dispatch(SEND_MAP_MARKER, concat(head, text_bytes(std::string("./maps/a.ovm\0Bank\0vault", 23))));
  hash_entry* entry = hash_table_find(server_marks, 7);
  ASSERT_NE(entry, nullptr);
  const auto* mark = static_cast<const server_mark*>(entry->value);
  EXPECT_EQ(mark->x, 10);
  EXPECT_EQ(mark->y, 20);
  EXPECT_STREQ(mark->map_name, "./maps/a.ovm");
  EXPECT_STREQ(mark->text, "vault") << "a later NUL starts the text again";
  save_server_marks_if_changed();  // later, at a map change or a disconnect
  EXPECT_EQ(orvane_test::read_file(path), "7 10 20 ./maps/a.ovm vault\n");

  // The map name is cut to 49 characters, and the text after it must still be found behind the NUL
  // of the full 60.
  const std::string long_name(60, 'm');
  dispatch(SEND_MAP_MARKER, concat(head, text_bytes(long_name + std::string("\0Two words", 10))));
  EXPECT_EQ(server_marks->entry_count, 1) << "a mark of the same id is replaced";
  const std::string replaced = "7 10 20 " + std::string(49, 'm') + " Two words\n";
  save_server_marks_if_changed();
  EXPECT_EQ(orvane_test::read_file(path), replaced);
  // A line break would split the mark over two lines of the file: the mark is refused.
  separate("line break");
  dispatch(SEND_MAP_MARKER, concat(head, text_bytes(std::string("./maps/a.ovm\0Two\nlines", 22))));
  EXPECT_NE(new_log().find("Refused server map mark 7: a line end in its text"), std::string::npos);
  // The refused mark had the id of a stored one. The file keeps the earlier text, so the refusal
  // came before anything was replaced.
  save_server_marks_if_changed();
  EXPECT_EQ(orvane_test::read_file(path), replaced);

  // Without a NUL the whole rest of the payload is the map name, and the text is empty. No save is
  // called between this and the load, yet mark 8 must be there afterwards.
  dispatch(SEND_MAP_MARKER, concat({8, 0, 1, 0, 2, 0}, text_bytes("./maps/b.ovm")));
  load_server_marks();
  ASSERT_NE(hash_table_find(server_marks, 8), nullptr) << "a mark without a text is read back";
  ASSERT_NE(hash_table_find(server_marks, 7), nullptr);

  dispatch(REMOVE_MAP_MARKER, {7, 0});
  EXPECT_EQ(hash_table_find(server_marks, 7), nullptr);
  save_server_marks_if_changed();
  // The space before the line end separates the map name from the empty text.
  EXPECT_EQ(orvane_test::read_file(path), "8 1 2 ./maps/b.ovm \n");
}

// ---- over the connection: echo, log-in answers, date requests ----

class DispatcherConnectionTest : public DispatcherTest {
 protected:
  // The server has to be listening before the connection is attached to it. A failed assertion in
  // SetUp keeps the test body from running.
  void SetUp() override {
    DispatcherTest::SetUp();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
  }
  void TearDown() override {
    // The connection is shut down before the queue is freed, and the base class cleans up last.
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    DispatcherTest::TearDown();
  }

  // Lets the connection read what the server sent and dispatches it, as the main loop does.
  void receive_and_dispatch(size_t frames) {
    // A failed ASSERT leaves this helper but not the test that called it, so the checks after the
    // call still run and may fail as well.
    ASSERT_EQ(orvane_test::receive_frames(queue, frames), frames);
    dispatch_queued_messages(queue);
    // Answers written by the handlers wait in the send buffer. Without the flush the server would
    // not get them, and next_frame() would find nothing.
    flush_send_buffer();
  }

  static test_server::Server::Options quiet() {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }

  test_server::Server server{quiet()};
  sync_queue* queue = nullptr;
};

TEST_F(DispatcherConnectionTest, ProbeEchoIsAnsweredByteForByte) {
  server.send(PROBE_ECHO, {'a', 'b'});
  server.send(PROBE_ECHO, {});
  receive_and_dispatch(2);
  auto reply = server.next_frame(5000);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, PROBE_ECHO);
  // The answer repeats the received frame from its length field on: length 3 for the type byte and
  // two letters, then the letters. The empty probe comes back as its length alone, 1.
  EXPECT_EQ(reply->payload, (bytes{3, 0, 'a', 'b'}));
  reply = server.next_frame(5000);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload, (bytes{1, 0}));
}

TEST_F(DispatcherConnectionTest, LogInAcceptedSetsTheTitleAndAsksForDateTimeAndInventory) {
  server.send(LOG_IN_OK);
  receive_and_dispatch(1);
  EXPECT_EQ(std::string(game_window_title()), std::string("(Tester on ") + get_server_profile_id() + ") " + w_principal_str);
  // The frames are compared in the order in which they arrive, so the order of the requests is
  // part of what is tested.
  const uint8_t expected_types[] = {ASK_GAME_DATE, ASK_GAME_TIME, RAW_TEXT};
  for (uint8_t type : expected_types) {
    auto frame = server.next_frame(5000);
    ASSERT_TRUE(frame) << int(type);
    EXPECT_EQ(frame->type, type);
    // The inventory is asked for by sending the command "#il" as ordinary text; the date and time
    // requests have no payload.
    if (type == RAW_TEXT) EXPECT_EQ(frame->payload, text_bytes("#il"));
    else EXPECT_TRUE(frame->payload.empty());
  }
  EXPECT_FALSE(server.next_frame(100)) << "nothing else went out";
}

TEST_F(DispatcherConnectionTest, LogInRefusalsBecomeTheLoginErrorLine) {
  // The server's reason and the missing character are set behind the general error word, whereas
  // the redefine text stands alone. Each case replaces the error line of the one before.
  struct Case {
    uint8_t type;
    bytes payload;
    std::string error;
  } cases[] = {
      {LOG_IN_NOT_OK, text_bytes("Wrong password!"), std::string(error_str) + ": Wrong password!"},
      {CHARACTER_DOES_NOT_EXIST, {}, std::string(error_str) + ": " + noexist_str},
      {CHARACTER_NEEDS_REDEFINE, {}, redefine_str},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    server.send(c.type, c.payload);
    receive_and_dispatch(1);
    EXPECT_EQ(std::string(get_login_error()), c.error);
  }
}

TEST_F(DispatcherConnectionTest, ANewGameDayAsksForTheDateOnce) {
  // 359 is the last minute of a 360-minute day. The date is not out of date until minute 0 arrives
  // below.
  dispatch(NEW_MINUTE, {0x67, 0x01});  // 359
  EXPECT_STREQ(request_game_date(nullptr), "<unset>") << "no new day yet";
  dispatch(NEW_MINUTE, {0, 0});

  static int calls = 0;
  static std::string seen;
  // Statics keep their values when the test is repeated in the same process, so the count is set
  // to 0 here.
  calls = 0;
  auto waiting = [](const char* date) {
    ++calls;
    seen = date;
  };
  // Null means that the date is on its way and the caller has to wait for its callback. The two
  // further requests also get null but must not send a second question.
  EXPECT_EQ(request_game_date(waiting), nullptr);
  EXPECT_EQ(request_game_date(nullptr), nullptr);
  EXPECT_EQ(request_game_date(nullptr), nullptr);
  flush_send_buffer();
  auto ask = server.next_frame(5000);
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->type, ASK_GAME_DATE);
  EXPECT_FALSE(server.next_frame(100)) << "asked once, however often the date was wanted";

  // Returns 1 because a refresh was pending, and runs the waiting callback. The second date below
  // finds no refresh due: it returns 0, and the callback is no longer registered.
  EXPECT_EQ(store_game_date("1/2/3"), 1) << "the answer to a refresh is not shown";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, "1/2/3");
  EXPECT_STREQ(request_game_date(nullptr), "1/2/3");
  EXPECT_EQ(store_game_date("2/2/3"), 0);
  EXPECT_EQ(calls, 1) << "a callback is called once";
}

TEST_F(DispatcherConnectionTest, AnAcceptedCastAsksForItsSpellsName) {
  // The first byte, 1, marks an accepted cast, and the second is the spell. That same 23 is the
  // whole payload of the name request.
  dispatch(SPELL_CAST, {1, 23, 4});
  flush_send_buffer();
  auto query = server.next_frame(5000);
  ASSERT_TRUE(query);
  EXPECT_EQ(query->type, QUERY_SPELL_TITLE);
  EXPECT_EQ(query->payload, (bytes{23}));
}

// 3D objects from the server on the generated 4 x 4-tile test map: a list of two, one more,
// hiding one, then removing one.
TEST_F(DispatcherConnectionTest, ServerObjectsAreAddedHiddenAndRemoved) {
  // data_dir is global. It is pointed at the test bundle before the map and the object files are
  // looked up, and put back at the end.
  char saved_data_dir[DATA_DIR_SIZE];
  strcpy_capped(saved_data_dir, data_dir, sizeof(saved_data_dir));
  strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
  init_zip_table();
  main_bbox_tree = alloc_empty_bbox_tree();
  init_o3d_cache();
  ASSERT_EQ(load_map_file("./maps/testmap.ovm", nullptr), 1);

  // Builds one object record: x and y, four zero bytes, the rotation 45, then the id, with the
  // two-byte values low byte first. That makes 12 fixed bytes before the name and its NUL.
  auto record = [](uint16_t x, uint16_t y, uint16_t id, const std::string& name) {
    bytes b = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
               static_cast<uint8_t>(y >> 8), 0, 0, 0, 0, 45, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    return concat(concat(b, text_bytes(name)), {0});
  };
  // The records in the list carry no length of their own: the NUL of the first name marks where
  // the second record begins.
  server.send(GET_3D_OBJ_LIST, concat(concat({2}, record(4, 4, 300, "./3dobjects/mine1.o3d")),
                                      record(10, 4, 301, "./3dobjects/bag1.o3d")));
  server.send(GET_3D_OBJ, record(20, 20, 302, "./3dobjects/portal1.o3d"));
  const bytes hide = {1, 0, 0x2D, 0x01, 0, 0};  // kind 1, value 0, id 301
  server.send(MAP_SET_OBJECTS, hide);
  server.send(REMOVE_3D_OBJ, {0x2C, 0x01});  // 300
  // The four frames are dispatched in the order sent. Hiding 301 and removing 300 depend on the
  // list having added both before.
  receive_and_dispatch(4);

  EXPECT_EQ(object3d_table[300], nullptr);
  ASSERT_NE(object3d_table[301], nullptr);
  EXPECT_EQ(object3d_table[301]->display, 0);
  // A tile coordinate becomes a position at half a unit per tile plus a quarter to reach the
  // tile's middle: 10 / 2 + 0.25.
  EXPECT_FLOAT_EQ(object3d_table[301]->x, 5.25f);
  EXPECT_FLOAT_EQ(object3d_table[301]->rot_z, 45.0f);
  EXPECT_EQ(object3d_table[301]->kind_flags, OBJECT3D_BAG);
  ASSERT_NE(object3d_table[302], nullptr);
  EXPECT_EQ(object3d_table[302]->display, 1);
  EXPECT_STREQ(object3d_table[302]->file_name, "./3dobjects/portal1.o3d");
  // One above the highest id the server used, 302. Removing 300 does not make its number the next
  // one.
  EXPECT_EQ(next_object3d_id, 303);

  // The map goes first, while the cache and the bounding-box tree it was loaded with still exist;
  // these are freed after it.
  destroy_map();
  delete_o3d_cache();
  free_bbox_tree(main_bbox_tree);
  main_bbox_tree = nullptr;
  clear_zip_archives();
  strcpy_capped(data_dir, saved_data_dir, sizeof(data_dir));
}

}  // namespace
