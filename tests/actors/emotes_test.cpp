// Emotes: the reader of "emotes.xml" (fields, words, steps, the cells a pose element fills,
// frames for actor types, every error), the emote queue with its limits, and the playing of
// an emote on a real model: it waits for free hands and for steps that fit the pose, then
// plays its steps one after another; a stop ends it with its cycle.
#include "actors/emotes.h"

#include <unistd.h>

#include <set>
#include <string>
#include <tuple>

#include "actor_test_support.h"
#include "actors/actor_animation.h"
#include "actors/actor_command_step.h"
#include "core/hash_table.h"
#include "core/main_loop.h"

using namespace actor_test;

namespace {

// Types 0 and 1 are the two human categories 0 and 1; 60 is a creature that carries type 1.
// Frames: idle and walk as their own, sitting on the die animation, no run.
const char* const ACTOR_DEFS =
    "<?xml version=\"1.0\"?><actors>"
    "<actor type=\"human_female\" id=\"0\"><skeleton>actors/human/medium.csf</skeleton>"
    "<mesh>actors/human/human.cmf</mesh></actor>"
    "<actor type=\"human_male\" id=\"1\"><skeleton>actors/human/medium.csf</skeleton>"
    "<mesh>actors/human/human.cmf</mesh><frames>"
    "<CAL_idle>actors/human/idle.caf 0</CAL_idle><CAL_walk>actors/human/walk.caf 0</CAL_walk>"
    "<CAL_idle_sit>actors/human/die.caf 0</CAL_idle_sit></frames></actor>"
    "<actor type=\"wolf\" id=\"60\"><skeleton>actors/wolf/canine.csf</skeleton>"
    "<mesh>actors/wolf/wolf.cmf</mesh></actor>"
    "</actors>";

// Emote frames of type 1: 1 and 2 actions of 0.9 and 0.6 s, 3 a cycle, 5 and 6 actions made
// to last 1.5 and 2.5 s.
const char* const HUMAN_EMOTE_FRAMES =
    "<frames actor_type=\"1\">"
    "<CAL_emote index=\"1\">actors/human/attack.caf 1</CAL_emote>"
    "<CAL_emote index=\"2\">actors/human/run.caf 1</CAL_emote>"
    "<CAL_emote index=\"3\">actors/human/run.caf 0</CAL_emote>"
    "<CAL_emote index=\"5\" duration=\"1500\">actors/human/attack.caf 1</CAL_emote>"
    "<CAL_emote index=\"6\" duration=\"2500\">actors/human/run.caf 1</CAL_emote>"
    "</frames>";

constexpr int ACTOR_ID = 7;

class EmotesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_localised_strings(); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(make_actor_data_folder("emotes", &folder_));
    orvane_test::write_file(folder_ + "/actor_defs/actor_defs.xml", ACTOR_DEFS);
    ASSERT_EQ(load_actor_definitions(), 1);
    loop_time_ms = 100000;
  }
  void TearDown() override {
    destroy_all_actors();
    free_emotes();
    clear_actor_definitions();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }

  int load(const std::string& body) {
    orvane_test::write_file(folder_ + "/emotes.xml", "<?xml version=\"1.0\"?>\n<emotes>" + body + "</emotes>\n");
    return read_emotes_file("emotes.xml");
  }

  // An actor of type 1 in the registry with its model, standing in its idle cycle. With a
  // mount of type 60 that carries it when mount is set. The registry owns it; use it only
  // while no other actor is added or removed.
  actor_record* add_actor(bool mount = false) {
    actor_record* actor = create_actor_record(ACTOR_ID, 1, 5, 5, 0, 0, 1.0f);
    actor->cal_model = cal_model_new(actors_defs[1].core_model);
    strcpy(actor->name, "Tester");
    actor_record* carrier = nullptr;
    if (mount) {
      carrier = create_actor_record(ACTOR_ID + MOUNT_ID_OFFSET, 60, 5, 5, 0, 0, 1.0f);
      attachment_defs[60][1].is_holder = 1;
      attachment_defs[60][1].held_idle = actors_defs[1].frames[FRAME_IDLE];
    }
    add_actor_to_registry(actor, carrier);
    cal_actor_set_anim(actor, carrier, actors_defs[1].frames[FRAME_IDLE]);
    return actor;
  }

  int queued(const actor_record* actor) {
    int n = 0;
    while (n < MAX_EMOTE_QUEUE && actor->emote_queue[n].active) ++n;
    return n;
  }

  std::string folder_;
};

using cell = std::tuple<int, int, int>;  // category, pose, held

std::set<cell> filled_cells(const emote_def* emote) {
  std::set<cell> cells;
  for (int c = 0; c < EMOTE_CATEGORIES; ++c)
    for (int p = 0; p < EMOTE_POSES; ++p)
      for (int h = 0; h < 2; ++h)
        if (emote->anims[c][p][h]) cells.insert({c, p, h});
  return cells;
}

std::set<cell> cells_of(std::initializer_list<int> categories, std::initializer_list<int> poses,
                        std::initializer_list<int> held) {
  std::set<cell> cells;
  for (int c : categories)
    for (int p : poses)
      for (int h : held) cells.insert({c, p, h});
  return cells;
}

TEST_F(EmotesTest, TheFileGivesEmotesTheirWordsStepsAndFrames) {
  LogWatch log;
  ASSERT_EQ(load(std::string(HUMAN_EMOTE_FRAMES) +
                 "<frames><CAL_emote index=\"9\">actors/human/walk.caf 1</CAL_emote></frames>"
                 "<emote id=\"105\" barehanded=\"R\" pose=\"Standing\">"
                 "<command>wave</command><command>averyveryverylongwordthatgoeson</command>"
                 "<name>Wave</name><desc>Waves a hand</desc><timeout>3500</timeout>"
                 "<default><anim>3|7|12</anim><anim>1|2|3|4|5|6|7|8|9</anim></default></emote>"
                 "<emote id=\"106\"><sitting><anim>1</anim></sitting></emote>"),
            1)
      << log.text();

  const emote_def* wave = find_emote(105);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->barehanded, EMOTE_RIGHT_HAND_FREE);
  EXPECT_EQ(wave->pose, EMOTE_STANDING);
  EXPECT_EQ(wave->timeout, 3500);
  EXPECT_STREQ(wave->name, "Wave");
  EXPECT_STREQ(wave->desc, "Waves a hand");
  const emote_anim_list* first = wave->anims[0][0][0];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->count, 3);
  EXPECT_EQ(first->frames[2], 12);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->count, 8) << "numbers after the eighth are left out";
  EXPECT_EQ(first->next->frames[7], 8);
  EXPECT_EQ(first->next->next, nullptr);
  EXPECT_EQ(filled_cells(wave).size(), 13u * 4 * 2) << "default: every category, pose and held state";
  EXPECT_EQ(wave->anims[12][3][1], first) << "the cells share one list";

  const emote_def* other = find_emote(106);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->timeout, EMOTE_DEFAULT_TIMEOUT_MS);
  EXPECT_EQ(other->pose, EMOTE_NO_POSE);
  EXPECT_EQ(find_emote(107), nullptr);

  const emote_command* word = find_emote_command("wave");
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->emote, wave);
  EXPECT_NE(find_emote_command("averyveryverylongwor"), nullptr) << "words are cut to 20 characters";

  // Frames for one type, and frames for every playable type that is defined.
  const anim_slot* cycle = find_emote_frame(&actors_defs[1], 3);
  ASSERT_NE(cycle, nullptr);
  EXPECT_EQ(cycle->kind, 0);
  EXPECT_EQ(find_emote_frame(&actors_defs[0], 3), nullptr);
  EXPECT_NE(find_emote_frame(&actors_defs[0], 9), nullptr);
  EXPECT_NE(find_emote_frame(&actors_defs[1], 9), nullptr);
  EXPECT_EQ(find_emote_frame(&actors_defs[60], 9), nullptr) << "a creature is no playable type";
}

// The demo data's file after its actor definitions, as start-up reads them.
TEST_F(EmotesTest, TheDemoDataEmotesLoadWhole) {
  strcpy_capped(data_dir, demo_data_dir().c_str(), sizeof(data_dir));
  ASSERT_EQ(load_actor_definitions(), 1);
  LogWatch log;
  ASSERT_EQ(load_emote_definitions(), 1) << log.text();
  EXPECT_FALSE(log.has("rror")) << log.text();
  for (const char* word : {"wave", "bow"}) EXPECT_NE(find_emote_command(word), nullptr) << word;
  EXPECT_EQ(find_emote(102)->pose, EMOTE_SITTING);
  for (int type : {0, 1, 2, 3, 4, 5, 37, 38, 39, 40, 41, 42})
    for (int frame : {1, 2, 3}) EXPECT_NE(find_emote_frame(&actors_defs[type], frame), nullptr) << type;
}

TEST_F(EmotesTest, APoseElementFillsTheCellsItsAttributesSelect) {
  const std::set<cell> male_in_every_race = cells_of({1, 3, 5, 7, 9, 11, 12}, {0}, {0, 1});
  struct Case {
    std::string element;
    std::set<cell> cells;
  } cases[] = {
      {"<sitting sex=\"m\">", male_in_every_race},
      {"<sitting sex=\"M\" race=\"\">", male_in_every_race},
      {"<walking race=\"elf\">", cells_of({2, 3}, {1}, {0, 1})},
      {"<running race=\"Gnome\" sex=\"f\">", cells_of({8}, {2}, {0, 1})},
      {"<standing race=\"monster\" sex=\"m\">", cells_of({12}, {3}, {0, 1})},
      {"<standing held=\"true\">", cells_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3}, {1})},
      {"<default held=\"0\" race=\"skarven\">", cells_of({10, 11}, {0, 1, 2, 3}, {0})},
      {"<default held=\"maybe\" race=\"ogre\" sex=\"x\">", cells_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                                                    {0, 1, 2, 3}, {0, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const std::string name = c.element.substr(1, c.element.find_first_of(" >") - 1);
    ASSERT_EQ(load("<emote id=\"110\">" + c.element + "<anim>1</anim></" + name + "></emote>"), 1);
    EXPECT_EQ(filled_cells(find_emote(110)), c.cells);
    free_emotes();
  }

  // Hands and pose attributes; capital letters only for the hands.
  struct Attribute {
    const char* attributes;
    uint8_t barehanded;
    uint8_t pose;
  } attributes[] = {
      {"barehanded=\"B\" pose=\"sitting\"", 6, EMOTE_SITTING},
      {"barehanded=\"Left\" pose=\"WALKING\"", 2, EMOTE_WALKING},
      {"barehanded=\"R\" pose=\"running\"", 4, EMOTE_RUNNING},
      {"barehanded=\"b\" pose=\"lying\"", 0, EMOTE_NO_POSE},
  };
  for (const Attribute& a : attributes) {
    SCOPED_TRACE(a.attributes);
    ASSERT_EQ(load("<emote id=\"111\" " + std::string(a.attributes) + "/>"), 1);
    EXPECT_EQ(find_emote(111)->barehanded, a.barehanded);
    EXPECT_EQ(find_emote(111)->pose, a.pose);
    free_emotes();
  }

  // A later element for the same cells takes them over; the list it replaced is freed once no
  // cell holds it (the leak checker watches).
  ASSERT_EQ(load("<emote id=\"112\"><default><anim>1</anim></default><sitting><anim>2</anim></sitting>"
                 "<sitting><anim>3</anim><stop/></sitting></emote>"),
            1);
  EXPECT_EQ(find_emote(112)->anims[4][0][1]->frames[0], 3);
  EXPECT_EQ(find_emote(112)->anims[4][1][1]->frames[0], 1);

  // Categories of the actor types.
  const int types[][2] = {{0, 0}, {5, 5}, {39, 6}, {40, 7}, {37, 8}, {38, 9}, {41, 10}, {42, 11}, {6, 12}, {60, 12}};
  for (const auto& t : types) EXPECT_EQ(emote_actor_category(t[0]), t[1]) << t[0];
}

TEST_F(EmotesTest, EveryProblemOfTheFileIsLogged) {
  struct Case {
    std::string body;
    const char* logged;
  } cases[] = {  // neighbours log different lines, so none is folded into a repeat
      {"<emote><sitting><anim>1</anim></sitting></emote>", "Unable to find id property emote"},
      {"<gesture id=\"1\"/>", "parse error: emote or include expected"},
      {"<emote id=\"-4\"/>", "Unable to find id property emote"},
      {"<emote id=\"4\"><sound>x</sound></emote>", "unknown emote property \"sound\""},
      {"<frames actor_type=\"256\"><CAL_emote index=\"1\">actors/human/attack.caf 1</CAL_emote></frames>",
       "Emote frames for actor type \"256\" refused"},
      {"<frames actor_type=\"1\"><CAL_jump>actors/human/attack.caf 1</CAL_jump></frames>",
       "unknown frame property \"CAL_jump\""},
      {"<frames actor_type=\"one\"><CAL_emote index=\"1\">actors/human/attack.caf 1</CAL_emote></frames>",
       "Emote frames for actor type \"one\" refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    LogWatch log;
    EXPECT_EQ(load(c.body), 0);
    EXPECT_TRUE(log.has(c.logged)) << log.text();
    free_emotes();
  }
  // A stray element inside a pose element is skipped with a line; the rest is read.
  LogWatch log;
  EXPECT_EQ(load("<emote id=\"5\"><walking><wave/><anim>2</anim></walking></emote>"), 1);
  EXPECT_TRUE(log.has("unknown emote property \"wave\""));
  EXPECT_EQ(find_emote(5)->anims[0][1][0]->frames[0], 2);
  free_emotes();

  unlink((folder_ + "/emotes.xml").c_str());
  EXPECT_EQ(load_emote_definitions(), 0);
  EXPECT_TRUE(log.has("Unable to read emotes definition file emotes.xml"));
  orvane_test::write_file(folder_ + "/emotes.xml", "<?xml version=\"1.0\"?><gestures/>");
  EXPECT_EQ(load_emote_definitions(), 0);
  EXPECT_TRUE(log.has("Unknown key \"gestures\" (\"emotes\" expected)."));
  orvane_test::write_file(folder_ + "/emotes.xml", "<?xml version=\"1.0\"?><EMOTES><emote id=\"3\"/></EMOTES>");
  EXPECT_EQ(load_emote_definitions(), 1) << "the root in any case";
}

TEST_F(EmotesTest, TheEmoteQueueRefusesWhatItCannotHold) {
  ASSERT_EQ(load("<emote id=\"105\"/>"), 1);
  actor_record* actor = add_actor();
  LogWatch log;
  queue_actor_emote(ACTOR_ID, 999);
  EXPECT_TRUE(log.has(std::string(addcommand_str) + " (Emote) 999- NULL emote passed")) << log.text();
  queue_actor_emote(8, 105);
  EXPECT_TRUE(log.has(std::string(addcommand_str) + " (Emote) 105 - NULL actor passed")) << log.text();
  EXPECT_EQ(queued(actor), 0);

  queue_actor_emote(ACTOR_ID, 0);
  EXPECT_EQ(actor->emote_queue[0].emote, nullptr) << "0 queues a stop";
  EXPECT_EQ(actor->emote_queue[0].queued_ms, loop_time_ms);
  for (int i = 1; i < MAX_EMOTE_QUEUE - 1; ++i) queue_actor_emote(ACTOR_ID, 105);
  EXPECT_EQ(queued(actor), MAX_EMOTE_QUEUE - 1);
  EXPECT_FALSE(log.has("Too many commands in the emote queue"));
  queue_actor_emote(ACTOR_ID, 105);
  EXPECT_TRUE(log.has("Too many commands in the emote queue for actor 7 (Tester)"));
  EXPECT_EQ(queued(actor), MAX_EMOTE_QUEUE - 1) << "the last entry stays empty";
}

// Hands first, then steps for the pose: a standing actor with a sword waits; free hands
// but steps only for sitting still wait; once it sits, the steps play in turn.
TEST_F(EmotesTest, AnEmoteWaitsUntilHandsAndPoseAllowItAndPlaysItsSteps) {
  ASSERT_EQ(load(std::string(HUMAN_EMOTE_FRAMES) +
                 "<emote id=\"105\" barehanded=\"R\"><sitting><anim>5|6</anim><anim>1</anim></sitting></emote>"),
            1);
  actor_record* actor = add_actor();
  CalMixer* mixer = actor->cal_model->getMixer();
  actor->is_enhanced = 1;
  actor->cur_weapon = 12;
  queue_actor_emote(ACTOR_ID, 105);
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(queued(actor), 1) << "a sword in hand";
  actor->cur_weapon = 0;
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(queued(actor), 1) << "no steps for standing";
  EXPECT_EQ(actor->emote_playing, 0);

  cal_actor_set_anim(actor, nullptr, actors_defs[1].frames[10]);
  loop_time_ms += 500;
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(queued(actor), 0);
  ASSERT_EQ(actor->emote_playing, 1);
  const emote_anim_list* steps = find_emote(105)->anims[1][EMOTE_SITTING][0];
  EXPECT_EQ(actor->emote_step, steps);
  EXPECT_EQ(actor->emote_anim_count, 2);
  EXPECT_EQ(actor->emote_start_ms, loop_time_ms);
  EXPECT_NEAR(actor->emote_length_ms, 2500, 1) << "the longer of 1.5 and 2.5 s";
  EXPECT_EQ(mixer->getAnimationActionList().size(), 2u);

  const uint32_t started = loop_time_ms;
  loop_time_ms = started + static_cast<uint32_t>(actor->emote_length_ms);
  advance_emote(actor);
  EXPECT_EQ(actor->emote_step, steps) << "not before its length has passed";
  loop_time_ms += 1;
  advance_emote(actor);
  EXPECT_EQ(actor->emote_step, steps->next);
  EXPECT_EQ(actor->emote_anim_count, 1);
  EXPECT_EQ(actor->emote_anims[0].anim_index, find_emote_frame(&actors_defs[1], 1)->anim_index);
  EXPECT_NEAR(actor->emote_length_ms, 900, 1);
  EXPECT_EQ(mixer->getAnimationActionList().size(), 1u) << "the first step's actions are gone";

  loop_time_ms += 901;
  advance_emote(actor);
  EXPECT_EQ(actor->emote_playing, 0);
  EXPECT_EQ(actor->emote_step, nullptr);
  EXPECT_TRUE(mixer->getAnimationActionList().empty());
}

// An emote code from the server goes through the command queue: the command step hands it to
// the emote queue and starts it, and the frames play its steps.
TEST_F(EmotesTest, TheCommandAndFrameStepsPlayAnEmoteCodeFromTheQueue) {
  ASSERT_EQ(
      load(std::string(HUMAN_EMOTE_FRAMES) + "<emote id=\"105\"><default><anim>1</anim><anim>2</anim></default></emote>"),
      1);
  actor_record* actor = add_actor();
  queue_command_for_actor_id(ACTOR_ID, 105);
  ASSERT_EQ(actor->queued_commands[0], 105);
  advance_all_actor_animations();  // the frame step's clock starts here
  actor_registry_token token = acquire_actor_registry();
  step_all_actor_commands(token);
  release_actor_registry(token);
  EXPECT_EQ(actor->queued_commands[0], 0);
  EXPECT_EQ(queued(actor), 0);
  ASSERT_EQ(actor->emote_playing, 1);
  const emote_anim_list* steps = find_emote(105)->anims[1][EMOTE_STANDING][0];
  EXPECT_EQ(actor->emote_step, steps);

  loop_time_ms += static_cast<uint32_t>(actor->emote_length_ms) + 1;
  advance_all_actor_animations();
  EXPECT_EQ(actor->emote_step, steps->next);
  EXPECT_EQ(actor->emote_anims[0].anim_index, find_emote_frame(&actors_defs[1], 2)->anim_index);
}

TEST_F(EmotesTest, AnEmoteThatCannotStartTimesOutOrMakesWayForTheNext) {
  ASSERT_EQ(load(std::string(HUMAN_EMOTE_FRAMES) +
                 "<emote id=\"105\" barehanded=\"B\"><default><anim>1</anim></default></emote>"
                 "<emote id=\"106\"><default><anim>2</anim></default></emote>"),
            1);
  actor_record* actor = add_actor();
  actor->is_enhanced = 1;
  actor->cur_shield = 3;
  queue_actor_emote(ACTOR_ID, 105);
  loop_time_ms += EMOTE_DEFAULT_TIMEOUT_MS;
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(queued(actor), 1) << "a shield in hand; not timed out yet";
  loop_time_ms += 1;
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(queued(actor), 0);
  EXPECT_EQ(actor->emote_playing, 0) << "dropped without playing";

  // A shield that leaves the hand free, on an actor whose animation shows no pose: the
  // emotes go one after another.
  actor->cur_shield = 11;
  cal_actor_set_anim(actor, nullptr, *find_emote_frame(&actors_defs[1], 1));
  queue_actor_emote(ACTOR_ID, 105);
  queue_actor_emote(ACTOR_ID, 106);
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(queued(actor), 0);
  EXPECT_EQ(actor->emote_playing, 0);

  // With nothing running at all the actor is stood up and the emote waits for its turn.
  stop_emote(actor, 1);
  actor->cal_model->getMixer()->removeAction(actor->cur_anim.anim_index);
  actor->cur_anim.anim_index = -1;
  queue_actor_emote(ACTOR_ID, 106);
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(queued(actor), 1);
  EXPECT_EQ(actor->cur_anim.anim_index, actors_defs[1].frames[FRAME_IDLE].anim_index);
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(actor->emote_playing, 1);
}

// A standing actor shows its idle, its second idle or its idle-group blend: each is standing,
// whichever idle the random choice names.
TEST_F(EmotesTest, EveryStandingIdleAllowsAStandingEmote) {
  ASSERT_EQ(load(std::string(HUMAN_EMOTE_FRAMES) + "<emote id=\"105\"><standing><anim>2</anim></standing></emote>"), 1);
  // The second idle gets the sitting animation, and the type no longer sits.
  actors_defs[1].frames[9] = actors_defs[1].frames[10];
  actors_defs[1].frames[10] = actors_defs[1].frames[FRAME_RUN];
  ASSERT_EQ(actors_defs[1].frames[10].anim_index, -1);
  actor_record* actor = add_actor();
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    for (int idle : {static_cast<int>(FRAME_IDLE), 9, -1}) {
      stop_emote(actor, 1);
      if (idle < 0) {
        actor->cur_anim.anim_index = -1;
        actor->in_idle_group = 1;
      } else {
        cal_actor_set_anim(actor, nullptr, actors_defs[1].frames[idle]);
      }
      loop_time_ms += 10;
      queue_actor_emote(ACTOR_ID, 105);
      start_next_queued_emote(actor, nullptr);
      EXPECT_EQ(actor->emote_playing, 1) << idle;
      EXPECT_EQ(queued(actor), 0);
    }
  }
}

TEST_F(EmotesTest, AStopEndsTheRunningEmoteAndItsCycle) {
  ASSERT_EQ(load(std::string(HUMAN_EMOTE_FRAMES) + "<emote id=\"105\"><default><anim>3|1</anim></default></emote>"), 1);
  actor_record* actor = add_actor();
  CalMixer* mixer = actor->cal_model->getMixer();
  const int cycle = find_emote_frame(&actors_defs[1], 3)->anim_index;
  queue_actor_emote(ACTOR_ID, 105);
  start_next_queued_emote(actor, nullptr);
  ASSERT_EQ(actor->emote_playing, 1);
  EXPECT_EQ(actor->emote_cycle.anim_index, cycle);
  EXPECT_EQ(actor->cur_anim.anim_index, -1) << "the idle cycle gave way";
  EXPECT_NEAR(actor->emote_length_ms, 900, 1) << "only actions count";

  queue_actor_emote(ACTOR_ID, 0);
  start_next_queued_emote(actor, nullptr);
  EXPECT_EQ(actor->emote_playing, 0);
  EXPECT_EQ(actor->emote_cycle.anim_index, -1);
  EXPECT_TRUE(mixer->getAnimationActionList().empty());
  EXPECT_EQ(queued(actor), 0);
}

// A rider carried by its mount plays the held steps, and the mount holds still meanwhile.
TEST_F(EmotesTest, ARiderPlaysItsHeldStepsAndItsMountWaits) {
  ASSERT_EQ(load(std::string(HUMAN_EMOTE_FRAMES) +
                 "<emote id=\"105\"><standing held=\"1\"><anim>1</anim></standing></emote>"),
            1);
  actor_record* rider = add_actor(true);
  actor_record* mount = nullptr;
  actor_registry_token token = acquire_registry_actor_and_attachment(ACTOR_ID, &rider, &mount);
  ASSERT_NE(mount, nullptr);
  queue_actor_emote(ACTOR_ID, 105);
  start_next_queued_emote(rider, mount);
  EXPECT_EQ(rider->emote_playing, 1);
  EXPECT_EQ(mount->emote_playing, 1);
  EXPECT_EQ(mount->emote_length_ms, rider->emote_length_ms);
  loop_time_ms += static_cast<uint32_t>(rider->emote_length_ms) + 1;
  advance_emote(mount);
  EXPECT_EQ(mount->emote_playing, 0);
  release_actor_registry(token);
}

}  // namespace
