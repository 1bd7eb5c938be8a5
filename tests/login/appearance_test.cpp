// The look of a new character: the race records' value lists, the random start, stepping
// through values, race and sex changes, and the creation request's bytes as the server gets
// them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/translations.h"
#include "login/appearance.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"

namespace {

// A random source that plays a fixed sequence.
std::vector<int> rand_sequence;
size_t rand_next = 0;
int sequence_rand() { return rand_sequence[rand_next++ % rand_sequence.size()]; }

class Appearance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_localised_strings(); }
  void SetUp() override {
    newchar_appearance = {};
    rand_next = 0;
  }
  void TearDown() override {
    appearance_rand = rand;
    newchar_appearance = {};
  }
  // Starts at a record with the given values (skin, hair, eyes, shirt, pants, boots, head).
  static void start_at(int record, std::vector<int> values) {
    newchar_appearance.record_index = record;
    newchar_appearance.actor_type = get_race_record(record).actor_type;
    newchar_appearance.sex = sex_of_actor_type(newchar_appearance.actor_type);
    for (int a = 0; a < APPEARANCE_ATTRIBUTE_COUNT; ++a) newchar_appearance.values[a] = values[static_cast<size_t>(a)];
  }
};

}  // namespace

TEST_F(Appearance, RaceAndSexChangesKeepOnlyAllowedValues) {
  struct Case {
    const char* what;
    int from;
    std::vector<int> values;
    int to;
    std::vector<int> expected;
  } cases[] = {
      {"a male never wears shirt 7", 0, {1, 2, 3, 7, 4, 5, 2}, 1, {1, 2, 3, 0, 4, 5, 2}},
      {"shirt 3 stays for a male", 0, {1, 2, 3, 3, 4, 5, 2}, 1, {1, 2, 3, 3, 4, 5, 2}},
      {"a Skarven's skin 5 is no human skin", 10, {5, 15, 0, 0, 0, 0, 0}, 0, {0, 15, 0, 0, 0, 0, 0}},
      {"Skarven hair 7 is no human hair", 11, {0, 7, 0, 0, 0, 0, 0}, 1, {0, 0, 0, 0, 0, 0, 0}},
      {"human head 4 is no elf head", 0, {0, 0, 0, 0, 0, 0, 4}, 2, {0, 0, 0, 0, 0, 0, 0}},
      {"the elf's skin 4 reaches no dwarf", 3, {4, 1, 11, 11, 8, 5, 3}, 5, {0, 1, 11, 11, 8, 5, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_at(c.from, c.values);
    set_newchar_race_record(c.to);
    EXPECT_EQ(newchar_appearance.record_index, c.to);
    EXPECT_EQ(newchar_appearance.actor_type, get_race_record(c.to).actor_type);
    EXPECT_EQ(newchar_appearance.sex, c.to % 2);
    for (int a = 0; a < APPEARANCE_ATTRIBUTE_COUNT; ++a)
      EXPECT_EQ(newchar_appearance.values[a], c.expected[static_cast<size_t>(a)]) << "attribute " << a;
  }
  // The same record again changes nothing, not even a value the record would not allow.
  start_at(1, {0, 0, 0, 7, 0, 0, 0});
  set_newchar_race_record(1);
  EXPECT_EQ(newchar_appearance.values[APPEARANCE_SHIRT], 7);
  set_newchar_race_record(12);
  EXPECT_EQ(newchar_appearance.record_index, 1) << "an index outside the table is refused";
}

TEST_F(Appearance, StepsFollowEachRecordsList) {
  struct Case {
    const char* what;
    int record;
    int attribute;
    int start;
    int previous;
    std::vector<int> steps;
  } cases[] = {
      {"Skarven hair after 15", 10, APPEARANCE_HAIR, 15, 0, {6, 7, 8, 0}},
      {"human hair after 15 wraps", 0, APPEARANCE_HAIR, 15, 0, {0, 1}},
      {"human hair skips 6 to 8", 1, APPEARANCE_HAIR, 5, 0, {9}},
      {"elf skin before 0", 2, APPEARANCE_SKIN, 0, 1, {4, 3}},
      {"Skarven skin before 0", 11, APPEARANCE_SKIN, 0, 1, {5, 3}},
      {"human skin before 0", 0, APPEARANCE_SKIN, 0, 1, {3}},
      {"male shirt steps over 7", 1, APPEARANCE_SHIRT, 6, 0, {8}},
      {"male shirt back over 7", 1, APPEARANCE_SHIRT, 8, 1, {6}},
      {"a value the list lacks goes forward to the second entry", 1, APPEARANCE_SHIRT, 7, 0, {1}},
      {"a value the list lacks goes back to the last entry", 1, APPEARANCE_SHIRT, 7, 1, {11}},
      {"eyes wrap forward", 4, APPEARANCE_EYES, 11, 0, {0}},
      {"boots wrap back", 4, APPEARANCE_BOOTS, 0, 1, {5}},
      {"human heads are five", 0, APPEARANCE_HEAD, 3, 0, {4, 0}},
      {"other heads are four", 6, APPEARANCE_HEAD, 3, 0, {0}},
      {"pants", 8, APPEARANCE_PANTS, 7, 0, {8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_at(c.record, {0, 0, 0, 0, 0, 0, 0});
    newchar_appearance.values[c.attribute] = c.start;
    for (int expected : c.steps) {
      appearance_step(c.attribute, c.previous);
      EXPECT_EQ(newchar_appearance.values[c.attribute], expected);
    }
  }
  // A one-entry list stays where it is, whichever way.
  const int single[] = {4, 4};
  EXPECT_EQ(appearance_list_step(single, 4, 0), 4);
  EXPECT_EQ(appearance_list_step(single, 9, 1), 4);
}

TEST_F(Appearance, TheRandomStartIsHumanElfOrDwarf) {
  // Each draw in its order: record, skin, hair, eyes, shirt, pants, boots, head.
  struct Case {
    std::vector<int> draws;
    int record;
    std::vector<int> values;  // skin, hair, eyes, shirt, pants, boots, head
  } cases[] = {
      // An elf male: skin 6 % 4 = 2, hair 7 % 6 = 1, shirt 7 % 12 = 7 is entry 7 of the male
      // list, which is 8.
      {{3, 6, 7, 23, 7, 10, 5, 9}, 3, {2, 1, 11, 8, 1, 5, 1}},
      // Draws far above the range: 1009 % 6 = 1, a human male; shirt draw 11 counts past the
      // male list's eleven entries back to its first.
      {{1009, 3, 5, 0, 11, 8, 0, 3}, 1, {3, 5, 0, 0, 8, 0, 3}},
      // 11 % 6 = 5, a dwarf male; the hair draw stays within the first six values.
      {{11, 0, 11, 1, 2, 3, 4, 2}, 5, {0, 5, 1, 2, 3, 4, 2}},
      {{6, 1, 0, 0, 0, 0, 0, 0}, 0, {1, 0, 0, 0, 0, 0, 0}},
  };
  appearance_rand = sequence_rand;
  for (const Case& c : cases) {
    rand_sequence = c.draws;
    rand_next = 0;
    pick_random_appearance();
    EXPECT_EQ(newchar_appearance.record_index, c.record);
    EXPECT_EQ(newchar_appearance.actor_type, get_race_record(c.record).actor_type);
    for (int a = 0; a < APPEARANCE_ATTRIBUTE_COUNT; ++a)
      EXPECT_EQ(newchar_appearance.values[a], c.values[static_cast<size_t>(a)]) << "attribute " << a;
    EXPECT_EQ(rand_next, 8u) << "one draw per value";
  }
  // Whatever the draws, never a gnome, Morrek or Skarven.
  for (int first = 0; first < 60; ++first) {
    rand_sequence = {first, first + 1, first + 2, first + 3};
    rand_next = 0;
    pick_random_appearance();
    EXPECT_LT(newchar_appearance.record_index, 6);
    EXPECT_LE(newchar_appearance.actor_type, 5);
  }
}

TEST_F(Appearance, GenderAndRaceChoicesMoveBetweenRecords) {
  struct Case {
    int from;
    const char* choice;
    int value;
    int to;
  } cases[] = {
      {4, "sex", 1, 5}, {5, "sex", 0, 4}, {5, "sex", 1, 5}, {0, "sex", 0, 0},
      {5, "race", RACE_SKARVEN, 11}, {10, "race", RACE_HUMAN, 0}, {3, "race", RACE_GNOME, 7},
      {3, "race", 6, 3},
  };
  for (const Case& c : cases) {
    start_at(c.from, {0, 0, 0, 0, 0, 0, 0});
    if (std::string(c.choice) == "sex")
      choose_newchar_sex(c.value);
    else
      choose_newchar_race(c.value);
    EXPECT_EQ(newchar_appearance.record_index, c.to) << c.choice << " " << c.value << " from " << c.from;
  }
  // The sex of every record's actor type is the record's own.
  for (int index = 0; index < RACE_RECORD_COUNT; ++index)
    EXPECT_EQ(sex_of_actor_type(get_race_record(index).actor_type), index % 2) << index;
}

TEST_F(Appearance, TheCreationRequestCarriesNamePasswordAndLooks) {
  test_server::Server server;
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(orvane_test::attach_connection_to(server));
  start_at(11, {5, 8, 10, 9, 7, 4, 3});
  send_newchar_creation("Newbie", "pass_w0rd");
  const std::optional<test_server::Frame> frame = server.wait_for(CREATE_CHARACTER_REQUEST, 5000);
  cleanup_tcp();
  ASSERT_TRUE(frame.has_value());
  const std::vector<uint8_t> payload = frame->payload;
  const std::string text = "Newbie pass_w0rd";
  std::vector<uint8_t> expected(text.begin(), text.end());
  expected.push_back(0);
  // skin, hair, shirt, pants, boots, actor type, head, eyes
  for (int b : {5, 8, 9, 7, 4, 42, 3, 10}) expected.push_back(static_cast<uint8_t>(b));
  EXPECT_EQ(payload, expected);
  server.stop();
}
