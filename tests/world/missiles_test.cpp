// Missiles: the type file as the reader takes it (every error line), the flight with its end
// and its stuck arrows (the ring of 512, the 120 s), the aim geometry, the shot of an actor
// (its type from the shield, the miss text, your statistics) and the five aim and fire
// messages through the dispatcher and from a scripted server on loopback.
#include "world/missiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actor_test_support.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "actors/skeletons.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "net/message_types.h"
#include "windows/floating_texts.h"
#include "windows/range_stats.h"
#include "windows/stats.h"
#include "world/objects.h"
#include "world/tile_map.h"
#include "world/world_test_support.h"

namespace {

using orvane_test::LogWatch;

constexpr int MAP_TILES = 64;
constexpr int SHOOTER_ID = 21;
constexpr int TARGET_ID = 22;
// A target of this actor type gets command 5 queued when a shot is fired at it; a target of type 0
// gets none.
constexpr int ANSWERING_TYPE = 97;

// The clock the missile code reads during these tests. It moves when a test adds to it, so flight
// times are exact and do not depend on how fast the machine runs.
uint32_t test_now = 1000;
uint32_t test_clock() { return test_now; }

// Ids 1 and 2 are left out, which gives the tests a type with no speed. Type 0 has no effect and
// type 3 has one, its name in capitals to show that case does not matter.
const char* const TWO_TYPES =
    "<missiles>"
    "<missile id=\"0\" type=\"arrow\"><mesh>3dobjects/arrow1.o3d</mesh><mesh_length>0.8</mesh_length>"
    "<trace_length>2</trace_length><speed>20</speed><effect>none</effect></missile>"
    "<missile id=\"3\" type=\"bolt\"><mesh>3dobjects/arrow1.o3d</mesh><mesh_length>0.5</mesh_length>"
    "<trace_length>1</trace_length><speed>40</speed><effect>FIRE</effect></missile>"
    "</missiles>";

class Missiles : public world_test::MapFixture {
 protected:
  // The clock is replaced before the first advance, so the flight time starts at 1000 and each
  // later pass_ms is measured from there. The map size must be set too, because the messages
  // compare points against it.
  void SetUp() override {
    MapFixture::SetUp();
    orvane_test::init_data_reading();
    map_width = map_height = MAP_TILES;
    missiles_clock = test_clock;
    test_now = 1000;
    use_eye_candy = 1;
    reset_missiles();
    write_types(TWO_TYPES);
    ASSERT_EQ(load_missile_definitions(), 1);
    advance_missiles();  // the first advance only starts the clock
  }
  // The stuck arrows live in the global object table and the shooters in the global actor
  // registry, so both are emptied here before the base fixture goes.
  void TearDown() override {
    reset_missiles();
    destroy_all_3d_objects();
    destroy_all_actors();
    // missiles_clock is global: left on test_clock, it would hand a standing time to whatever runs
    // next in this process.
    missiles_clock = [] { return static_cast<uint32_t>(SDL_GetTicks()); };
    map_width = map_height = 0;
    MapFixture::TearDown();
  }
  // Replaces the definition file in the scratch data folder. The types in memory stay as they are
  // until load_missile_definitions is called again.
  void write_types(const std::string& xml) {
    gfx_test::run("mkdir -p '" + data + "actor_defs'");
    orvane_test::write_file(data + "actor_defs/missile_defs.xml", "<?xml version=\"1.0\"?>\n" + xml);
  }
  // The whole time passes in a single advance, so a missile makes one long step rather than many
  // small ones.
  static void pass_ms(uint32_t ms) {
    test_now += ms;
    advance_missiles();
  }
};

// ---- the type file ----

struct FileCase {
  const char* name;
  const char* xml;  // null: no file
  // The return value of the load. A bad id or an unknown effect is logged and still gives 1, while
  // an unknown element, an unknown child or an unusable speed gives 0.
  int result;
  // Empty means the log is not checked, not that it has to be silent.
  const char* logged;
  // SetUp has already loaded type 0 with speed 20, so an expected 0 also shows that a load clears
  // the old types, even when the file cannot be read.
  int speed_of_0;  // type 0's speed after reading
};

class MissileFiles : public Missiles, public testing::WithParamInterface<FileCase> {};

// The error cases check the speed as well as the result: in OtherElement the load returns 0, yet
// the missile after the bad element is still read and has speed 5.
TEST_P(MissileFiles, ReadsWhatItCanAndLogsTheRest) {
  const FileCase& c = GetParam();
  if (c.xml)
    write_types(c.xml);
  else
    gfx_test::run("rm -f '" + data + "actor_defs/missile_defs.xml'");
  // The log drops a line that repeats the one before: cases that log alike stay apart.
  LOG_ERROR("missile file case %s", c.name);
  LogWatch log;
  EXPECT_EQ(load_missile_definitions(), c.result);
  if (c.logged[0]) EXPECT_TRUE(log.has(c.logged)) << log.text();
  EXPECT_EQ(missile_types[0].speed, static_cast<float>(c.speed_of_0));
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissileFiles,
    testing::Values(
        FileCase{"TwoTypes", TWO_TYPES, 1, "", 20},
        FileCase{"NoFile", nullptr, 0, "Unable to read missiles definition file actor_defs/missile_defs.xml", 0},
        FileCase{"NotXml", "<missiles><missile", 0, "Unable to read missiles definition file", 0},
        FileCase{"WrongRoot", "<arrows/>", 0, "Unknown key \"arrows\" (\"missiles\" expected).", 0},
        FileCase{"OtherElement", "<missiles><arrow/><missile id=\"0\"><speed>5</speed></missile></missiles>", 0,
                 "parse error: missile or include expected", 5},
        FileCase{"IdOutOfRange", "<missiles><missile id=\"16\" type=\"big\"><speed>5</speed></missile></missiles>", 1,
                 "missiles_parse_node: no ID found for node big or ID out of range: id=16", 0},
        FileCase{"NoId", "<missiles><missile type=\"lost\"><speed>5</speed></missile></missiles>", 1,
                 "no ID found for node lost or ID out of range: id=-1", 0},
        FileCase{"UnknownChild",
                 "<missiles><missile id=\"0\"><speed>5</speed><colour>red</colour></missile></missiles>", 0,
                 "missiles_parse_node: unknown attribute \"colour\"", 5},
        FileCase{"UnknownEffect", "<missiles><missile id=\"0\"><speed>5</speed><effect>acid</effect></missile></missiles>",
                 1, "missiles_parse_node: \"acid\" is an unknown effect", 5},
        FileCase{"NoSpeed", "<missiles><missile id=\"0\"><speed>0</speed></missile></missiles>", 0,
                 "missile 0 has no usable speed", 0},
        FileCase{"NegativeSpeed", "<missiles><missile id=\"0\"><speed>-3</speed></missile></missiles>", 0,
                 "missile 0 has no usable speed", 0}),
    [](const testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

// Uses the types loaded by SetUp. Type 1 is not in the file and must have speed 0, the value by
// which add_missile refuses it.
TEST_F(Missiles, FileGivesEveryFieldAndEffectsInAnyCase) {
  EXPECT_STREQ(missile_types[3].mesh, "3dobjects/arrow1.o3d");
  EXPECT_FLOAT_EQ(missile_types[3].mesh_length, 0.5f);
  EXPECT_FLOAT_EQ(missile_types[3].trace_length, 1.0f);
  EXPECT_FLOAT_EQ(missile_types[3].speed, 40.0f);
  EXPECT_EQ(missile_types[3].effect, MISSILE_EFFECT_FIRE);
  EXPECT_EQ(missile_types[1].speed, 0.0f);
}

// ---- flight and stuck arrows ----

struct FlightCase {
  const char* name;
  // 0 is a miss, 1 a hit and 2 a critical hit.
  int shot_kind;
  float distance;
  // Whether an arrow object is left at the target. That takes a miss, and a short enough one:
  // distance 10 sticks, 17.5 does not.
  bool sticks;
};

class MissileFlights : public Missiles, public testing::WithParamInterface<FlightCase> {};

// For distance 10 the flight lasts (10 + 2) / 20 s = 600 ms. At 590 ms the missile is 11.8 from
// the start, past the target but still counted; at 610 ms it is gone.
TEST_P(MissileFlights, FliesUntilTheTracePassedTheTarget) {
  const FlightCase& c = GetParam();
  const float start[3] = {10.0f, 10.0f, 1.0f};
  const float target[3] = {10.0f + c.distance, 10.0f, 1.0f};
  ASSERT_EQ(add_missile(0, start, target, c.shot_kind), 0);
  // Speed 20, trace 2: the trace passes the target after (distance + 2) / 20 s.
  const uint32_t flight_ms = static_cast<uint32_t>((c.distance + 2.0f) / 20.0f * 1000.0f);
  pass_ms(flight_ms - 10);
  ASSERT_EQ(missile_count(), 1);
  EXPECT_GT(missile_at(0)->position[0], target[0]);  // past the target, its trace still going
  pass_ms(20);
  EXPECT_EQ(missile_count(), 0);
  ASSERT_EQ(stuck_missile_count(), c.sticks ? 1 : 0);
  if (!c.sticks) return;
  const object3d_instance* arrow = object3d_table[stuck_missile_object(0)];
  ASSERT_NE(arrow, nullptr);
  // The arrow stands at the target itself, not where the missile was when it ended, which was
  // about the trace length of 2 further on.
  EXPECT_NEAR(arrow->x, target[0], 1e-3);
  EXPECT_NEAR(arrow->y, target[1], 1e-3);
  // The two steps put the arrow's age 100 ms below its lifetime and then 100 ms above it.
  pass_ms(STUCK_MISSILE_LIFETIME_MS - 100);
  EXPECT_EQ(stuck_missile_count(), 1);
  pass_ms(200);
  EXPECT_EQ(stuck_missile_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Flights, MissileFlights,
                         testing::Values(FlightCase{"HitLeavesNothing", 1, 10.0f, false},
                                         FlightCase{"CriticalLeavesNothing", 2, 5.0f, false},
                                         FlightCase{"ShortMissSticks", 0, 10.0f, true},
                                         FlightCase{"LongMissFallsAway", 0, 17.5f, false}),
                         [](const testing::TestParamInfo<FlightCase>& i) { return std::string(i.param.name); });

// The loop runs MAX_STUCK_MISSILES + 1 times, one arrow more than the ring holds. The first
// arrow's object must then be destroyed and the second must have become number 0.
TEST_F(Missiles, TheStuckArrowAfterTheFullRingPushesTheOldestOut) {
  const float start[3] = {10.0f, 10.0f, 1.0f};
  const float target[3] = {12.0f, 10.0f, 1.0f};
  int first = -1, second = -1;
  for (int i = 0; i <= MAX_STUCK_MISSILES; ++i) {
    ASSERT_EQ(add_missile(0, start, target, 0), 0);
    // Removing a short miss leaves its arrow at once, without a flight. It also empties the
    // missile list again, so the next add_missile returns 0.
    remove_missile(0);
    if (i == 0) first = stuck_missile_object(0);
    if (i == 1) second = stuck_missile_object(1);
  }
  EXPECT_EQ(stuck_missile_count(), MAX_STUCK_MISSILES);
  EXPECT_EQ(object3d_table[first], nullptr);
  EXPECT_EQ(stuck_missile_object(0), second);
}

// Missiles and their effects are kept in parallel by index, so when the last missile fills a gap
// its effect has to move with it. Otherwise the fire would follow the wrong missile or none.
TEST_F(Missiles, RemovalMovesTheLastMissileAndItsEffectIntoTheGap) {
  const float start[3] = {10.0f, 10.0f, 1.0f};
  const float near[3] = {11.0f, 10.0f, 1.0f};
  const float far[3] = {30.0f, 10.0f, 1.0f};
  ASSERT_EQ(add_missile(3, start, near, 1), 0);
  ASSERT_EQ(add_missile(0, start, far, 1), 1);
  ASSERT_EQ(add_missile(3, start, far, 2), 2);
  EXPECT_EQ(ec_missile_effect_shot_kind(0), 1);
  EXPECT_EQ(ec_missile_effect_shot_kind(1), -1);  // type 0 flies without an effect
  // The near missile needs (1 + 1) / 40 s = 50 ms. The far ones need (20 + 2) / 20 s = 1100 ms and
  // (20 + 1) / 40 s = 525 ms, so after 200 ms both still fly.
  pass_ms(200);  // the near one ends
  ASSERT_EQ(missile_count(), 2);
  EXPECT_EQ(missile_at(0)->type, 3);
  EXPECT_EQ(missile_at(0)->shot_kind, 2);
  EXPECT_EQ(ec_missile_effect_shot_kind(0), 2);
  EXPECT_EQ(ec_missile_effect_shot_kind(2), -1);
  LogWatch log;
  // Two missiles are left, so index 5 is invalid: it is logged.
  remove_missile(5);
  EXPECT_TRUE(log.has("missile id 5 is out of range!"));
}

TEST_F(Missiles, ShotsThatCannotFlyAreRefused) {
  const float start[3] = {10.0f, 10.0f, 1.0f};
  // Only 0.00001 above the start: the length is compared with a small tolerance, not with exact
  // zero.
  const float same[3] = {10.0f, 10.0f, 1.00001f};
  const float nowhere[3] = {NAN, 10.0f, 1.0f};
  const float target[3] = {20.0f, 10.0f, 1.0f};
  LogWatch log;
  // MAX_MISSILES is the refusal value. It is one past the last valid index, so a caller must
  // compare the result with it before using it as an index.
  EXPECT_EQ(add_missile(0, start, same, 1), MAX_MISSILES);
  EXPECT_TRUE(log.has("null length shot detected between (10.000000,10.000000,1.000000)"));
  EXPECT_EQ(add_missile(0, start, nowhere, 1), MAX_MISSILES);
  EXPECT_EQ(add_missile(1, start, target, 1), MAX_MISSILES);  // never defined: no speed
  EXPECT_TRUE(log.has("missile type 1 has no speed"));
  EXPECT_EQ(missile_count(), 0);
  // The earlier refusals took no slot, so the indices run from 0 without a gap until the list is
  // full.
  for (int i = 0; i < MAX_MISSILES; ++i) ASSERT_EQ(add_missile(0, start, target, 1), i);
  EXPECT_EQ(add_missile(0, start, target, 1), MAX_MISSILES);
  EXPECT_TRUE(log.has("too many missiles, can't add the last one!"));
}

// ---- aiming ----

struct AimCase {
  const char* name;
  float heading;     // rot_z, degrees
  float dx, dy;      // target from the actor's centre
  float turn;        // expected body turn
};

class AimAngles : public Missiles, public testing::WithParamInterface<AimCase> {};

// The function returns the body turn in degrees, in steps of 45, and leaves the rest to the bones
// as angles in radians. A target 30 degrees to the right gives a turn of 45 and a remainder of 15
// degrees, within the 22.5 allowed.
TEST_P(AimAngles, TurnsToTheNearestEighth) {
  const AimCase& c = GetParam();
  actor_record* a = create_actor_record(SHOOTER_ID, 0, 20.0, 20.0, 0.0, c.heading, 1.0f);
  ASSERT_NE(a, nullptr);
  add_actor_to_registry(a, nullptr);
  // The actor stands at 20.0 and is aimed from 20.25, so the offsets are added to that centre.
  const float point[3] = {20.25f + c.dx, 20.25f + c.dy, 1.0f};
  // The start value 9 lies far outside the bound checked below, so a horizontal angle that was
  // left unwritten would fail the test.
  float h = 9.0f, v = 9.0f;
  EXPECT_FLOAT_EQ(aim_angles_towards_point(&h, &v, a, point), c.turn);
  EXPECT_TRUE(std::isfinite(h) && std::isfinite(v));
  // After the turn the target lies within half a step of straight ahead.
  EXPECT_LE(std::fabs(h), 22.5f * 3.14159265f / 180.0f + 1e-4f);
}

// At heading 0 the actor looks along +y with +x on its right; at 90 it looks along +x, so a target
// at -y is to its right. BehindLeft lies about 149 degrees to the left, which is nearer to 135
// than to 180.
INSTANTIATE_TEST_SUITE_P(
    Targets, AimAngles,
    testing::Values(AimCase{"Ahead", 0.0f, 0.0f, 5.0f, 0.0f}, AimCase{"Behind", 0.0f, 0.0f, -5.0f, 180.0f},
                    AimCase{"ThirtyRight", 0.0f, 5.0f * 0.5f, 5.0f * 0.8660254f, 45.0f},
                    AimCase{"ThirtyLeft", 0.0f, -5.0f * 0.5f, 5.0f * 0.8660254f, -45.0f},
                    AimCase{"RightWhileFacingEast", 90.0f, 0.0f, -5.0f, 90.0f},
                    AimCase{"BehindLeft", 0.0f, -3.0f, -5.0f, -135.0f}),
    [](const testing::TestParamInfo<AimCase>& i) { return std::string(i.param.name); });

// The point is straight above the shooter, so there is no horizontal direction to turn to. Both
// angles must be written as 0, the vertical one too although the point is higher, and the heading
// of 30 must not show up in the turn.
TEST_F(Missiles, ATargetAtTheShootersOwnPlaceGivesNoAngles) {
  actor_record* a = create_actor_record(SHOOTER_ID, 0, 20.0, 20.0, 0.0, 30.0f, 1.0f);
  ASSERT_NE(a, nullptr);
  add_actor_to_registry(a, nullptr);
  const float point[3] = {20.25f, 20.25f, 5.0f};
  float h = 9.0f, v = 9.0f;
  EXPECT_EQ(aim_angles_towards_point(&h, &v, a, point), 0.0f);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(v, 0.0f);
}

TEST_F(Missiles, TheVerticalAngleLooksUpOrDownFromTheShoulder) {
  actor_record* a = create_actor_record(SHOOTER_ID, 0, 20.0, 20.0, 0.0, 0.0f, 1.0f);
  ASSERT_NE(a, nullptr);
  add_actor_to_registry(a, nullptr);
  // The vertical angle is measured from 1.4 above the ground of the actor's tile. The targets are
  // 4 away and 4 above or below that height, which gives 45 degrees up or down.
  const float shoulder = 1.4f + terrain_height_at(static_cast<float>(a->tile_x), static_cast<float>(a->tile_y));
  const float up[3] = {20.25f, 24.25f, shoulder + 4.0f};
  const float down[3] = {20.25f, 24.25f, shoulder - 4.0f};
  float h, v;
  aim_angles_towards_point(&h, &v, a, up);
  EXPECT_NEAR(v, 3.14159265f / 4.0f, 1e-4f);
  aim_angles_towards_point(&h, &v, a, down);
  EXPECT_NEAR(v, -3.14159265f / 4.0f, 1e-4f);
}

// ---- messages ----

class MissileMessages : public Missiles {
 protected:
  // The registry is emptied first, so the two ids used in the messages can only mean these two
  // actors.
  void SetUp() override {
    Missiles::SetUp();
    destroy_all_actors();
    shooter = create_actor_record(SHOOTER_ID, 0, 20.0, 20.0, 0.0, 0.0f, 1.0f);
    target = create_actor_record(TARGET_ID, 0, 24.0, 20.0, 0.0, 0.0f, 1.0f);
    ASSERT_NE(shooter, nullptr);
    ASSERT_NE(target, nullptr);
    add_actor_to_registry(shooter, nullptr);
    add_actor_to_registry(target, nullptr);
  }
  // The payload of the actor-to-actor messages: shooter first, then target.
  static actor_test::bytes ids(int a, int b) {
    actor_test::bytes p;
    actor_test::put16(p, a);
    actor_test::put16(p, b);
    return p;
  }
  // Writes the float's bits lowest byte first. The shifts give this order whatever the byte order
  // of the machine.
  static void put_float(actor_test::bytes& p, float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  // The payload of the messages with a point. The id is the shooter's in the aim and fire messages
  // towards a point, but the target's in MISSILE_FIRE_XYZ_TO_B.
  static actor_test::bytes id_and_point(int id, float x, float y, float z) {
    actor_test::bytes p;
    actor_test::put16(p, id);
    put_float(p, x);
    put_float(p, y);
    put_float(p, z);
    return p;
  }
  static int queued(const actor_record* a, int code) {
    int n = 0;
    for (int c : a->queued_commands) n += c == code;
    return n;
  }
  actor_record* shooter = nullptr;
  actor_record* target = nullptr;
};

// An aim message adds an entry in state 0 and queues command 52. The fire message adds no entry of
// its own: it fills in the aimed one, moves it to state 2 and queues command 55.
TEST_F(MissileMessages, AimThenFireFillsTheQueueAndTheCommands) {
  actor_test::dispatch(MISSILE_AIM_A_AT_B, ids(SHOOTER_ID, TARGET_ID));
  ASSERT_EQ(shooter->range_action_count, 1);
  const range_action& action = shooter->range_actions[0];
  EXPECT_EQ(action.aim_actor_id, TARGET_ID);
  // -1 stands for no actor, here because nothing has been fired yet and below because the aim is
  // at a point.
  EXPECT_EQ(action.fire_actor_id, -1);
  EXPECT_EQ(action.shot_type, 1) << "a hit unless marked otherwise";
  EXPECT_EQ(action.state, 0);
  EXPECT_EQ(queued(shooter, 52), 1);
  actor_test::dispatch(MISSILE_FIRE_A_TO_B, ids(SHOOTER_ID, TARGET_ID));
  EXPECT_EQ(action.state, 2);
  EXPECT_EQ(action.fire_actor_id, TARGET_ID);
  EXPECT_EQ(queued(shooter, 55), 1);
  EXPECT_EQ(target->last_range_attacker_id, SHOOTER_ID);
  EXPECT_EQ(queued(target, 5), 0);
  // A point: the newest action fires there.
  actor_test::dispatch(MISSILE_AIM_A_AT_XYZ, id_and_point(SHOOTER_ID, 30.0f, 31.0f, 2.0f));
  actor_test::dispatch(MISSILE_FIRE_A_TO_XYZ, id_and_point(SHOOTER_ID, 30.5f, 31.5f, 2.5f));
  ASSERT_EQ(shooter->range_action_count, 2);
  EXPECT_EQ(shooter->range_actions[1].aim_actor_id, -1);
  EXPECT_FLOAT_EQ(shooter->range_actions[1].aim_point[1], 31.0f);
  EXPECT_FLOAT_EQ(shooter->range_actions[1].fire_point[2], 2.5f);
  EXPECT_EQ(shooter->range_actions[1].state, 2);
}

// The same two messages as in the test above, with the target's type as the one difference, so the
// queued command 5 comes from that type.
TEST_F(MissileMessages, ATargetOfTheAnsweringTypeIsHurtByEveryShot) {
  target->actor_type = ANSWERING_TYPE;
  actor_test::dispatch(MISSILE_AIM_A_AT_B, ids(SHOOTER_ID, TARGET_ID));
  actor_test::dispatch(MISSILE_FIRE_A_TO_B, ids(SHOOTER_ID, TARGET_ID));
  EXPECT_EQ(queued(target, 5), 1);
}

struct RefusedCase {
  const char* name;
  uint8_t type;
  bool point;  // id_and_point, else two ids
  int id;
  // Used when point is true; the two-id messages carry no coordinates.
  float x;
  const char* logged;
};

class RefusedMessages : public MissileMessages, public testing::WithParamInterface<RefusedCase> {};

// A refused message has to leave no trace: no range action, no missile and no queued command,
// since a command without its action would animate a shot that has no target.
TEST_P(RefusedMessages, LogAndChangeNothing) {
  const RefusedCase& c = GetParam();
  // The log drops a line that repeats the one before; each case names its shooter.
  strcpy_capped(shooter->name, c.name, sizeof(shooter->name));
  LogWatch log;
  actor_test::dispatch(c.type, c.point ? id_and_point(c.id, c.x, 30.0f, 1.0f) : ids(c.id, TARGET_ID));
  EXPECT_TRUE(log.has(c.logged)) << log.text();
  EXPECT_EQ(shooter->range_action_count, 0);
  EXPECT_EQ(missile_count(), 0);
  EXPECT_EQ(queued(shooter, 52) + queued(shooter, 55), 0);
}

// Id 99 belongs to no registered actor. NaN and infinity are refused alike and share one log text,
// whereas a finite point off the map is accepted, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusedMessages,
    testing::Values(
        RefusedCase{"FireWithoutAim", MISSILE_FIRE_A_TO_B, false, SHOOTER_ID, 0.0f,
                    "unable to add a fire action, the queue is empty!"},
        RefusedCase{"FireAtPointWithoutAim", MISSILE_FIRE_A_TO_XYZ, true, SHOOTER_ID, 30.0f,
                    "unable to add a fire action, the queue is empty!"},
        RefusedCase{"UnknownShooter", MISSILE_AIM_A_AT_B, false, 99, 0.0f, "the actor 99 does not exists!"},
        RefusedCase{"UnknownFirer", MISSILE_FIRE_A_TO_B, false, 99, 0.0f,
                    "missiles_fire_a_to_b: the actor 99 does not exists!"},
        RefusedCase{"AimAtNoNumber", MISSILE_AIM_A_AT_XYZ, true, SHOOTER_ID, NAN, "is not a number, ignored"},
        RefusedCase{"AimAtInfinity", MISSILE_AIM_A_AT_XYZ, true, SHOOTER_ID, INFINITY, "is not a number, ignored"},
        RefusedCase{"FireFromNoNumber", MISSILE_FIRE_XYZ_TO_B, true, TARGET_ID, NAN, "is not a number, ignored"}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST_F(MissileMessages, TheQueueHoldsSixteenAimsAndPointsOffTheMapAreUsedAllTheSame) {
  LogWatch log;
  for (int i = 0; i < MAX_RANGE_ACTIONS; ++i)
    actor_test::dispatch(MISSILE_AIM_A_AT_XYZ, id_and_point(SHOOTER_ID, 30.0f, 30.0f, 1.0f));
  EXPECT_EQ(shooter->range_action_count, MAX_RANGE_ACTIONS);
  actor_test::dispatch(MISSILE_AIM_A_AT_XYZ, id_and_point(SHOOTER_ID, 30.0f, 30.0f, 1.0f));
  EXPECT_TRUE(log.has("unable to add a new aim action, the queue is full!"));
  EXPECT_EQ(shooter->range_action_count, MAX_RANGE_ACTIONS);
  // Done entries at the head make room.
  shooter->range_actions[0].state = 3;
  // With the head entry marked done, the new aim gets in and the count stays at MAX_RANGE_ACTIONS:
  // one entry left at the front and one was added at the back. The point off the map is logged but
  // stored unchanged.
  actor_test::dispatch(MISSILE_AIM_A_AT_XYZ, id_and_point(SHOOTER_ID, -5.0f, 30.0f, 1.0f));
  EXPECT_TRUE(log.has("missiles_aim_at_xyz: target (-5.000000,30.000000,1.000000) is out of the map!"));
  EXPECT_EQ(shooter->range_action_count, MAX_RANGE_ACTIONS);
  EXPECT_FLOAT_EQ(shooter->range_actions[MAX_RANGE_ACTIONS - 1].aim_point[0], -5.0f);
}

// This message has no shooter, so it needs no aim and launches at once, with type 0 and as a miss.
// The target's last attacker is reset to -1, or it would still name the shooter of an earlier
// shot.
TEST_F(MissileMessages, AShotFromAPointFliesAMissAtTheTarget) {
  target->last_range_attacker_id = SHOOTER_ID;
  actor_test::dispatch(MISSILE_FIRE_XYZ_TO_B, id_and_point(TARGET_ID, 22.0f, 26.0f, 1.0f));
  ASSERT_EQ(missile_count(), 1);
  EXPECT_EQ(missile_at(0)->type, 0);
  EXPECT_EQ(missile_at(0)->shot_kind, 0);
  EXPECT_FLOAT_EQ(missile_at(0)->position[1], 26.0f);
  EXPECT_EQ(target->last_range_attacker_id, -1);
}

// ---- an actor's shot ----

struct ShieldCase {
  const char* name;
  // -1 means the shield names no missile and type 0 flies without a log line. A number outside the
  // table, such as 20, also falls back to type 0 but is logged.
  int missile;       // the shield entry's missile type
  int flown_type;    // the type that flies
  const char* logged;
};

class ActorShots : public MissileMessages, public testing::WithParamInterface<ShieldCase> {
 protected:
  static constexpr int SHOOTER_TYPE = 77;
  // Builds a minimal actor type in the global table with a single shield entry and switches the
  // shooter to it. The statistics are zeroed because they are global and the test counts from 0.
  void SetUp() override {
    MissileMessages::SetUp();
    actor_definition& d = actors_defs[SHOOTER_TYPE];
    d = actor_definition{};
    d.actor_type = SHOOTER_TYPE;
    d.actor_scale = 1.0f;
    d.skeleton_type = -1;
    shields[0].defined = 1;
    d.shields = shields;
    shooter->actor_type = SHOOTER_TYPE;
    shooter->cur_shield = 0;
    ranging_stats = ranging_statistics{};
  }
  // The definition points at the shields array inside this fixture, so it is cleared before the
  // fixture is destroyed and the pointer would dangle. your_actor_id is global and goes back to
  // naming nobody.
  void TearDown() override {
    actors_defs[SHOOTER_TYPE] = actor_definition{};
    your_actor_id = -1;
    MissileMessages::TearDown();
  }
  shield_part_entry shields[MAX_SHIELD_PARTS] = {};
};

TEST_P(ActorShots, TheShieldChoosesTheMissile) {
  const ShieldCase& c = GetParam();
  // The entry is changed after SetUp has linked the array, which works because the definition
  // holds a pointer to it and not a copy.
  shields[0].missile_type = c.missile;
  const float point[3] = {30.0f, 30.0f, 1.0f};
  LogWatch log;
  launch_actor_missile(shooter, point, 1);
  ASSERT_EQ(missile_count(), 1);
  EXPECT_EQ(missile_at(0)->type, c.flown_type);
  if (c.logged[0]) EXPECT_TRUE(log.has(c.logged)) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Shields, ActorShots,
                         testing::Values(ShieldCase{"Bolt", 3, 3, ""}, ShieldCase{"NoneNamed", -1, 0, ""},
                                         ShieldCase{"TypeTwenty", 20, 0,
                                                    "20 is not a valid missile type for shield 0 of actor type 77"}),
                         [](const testing::TestParamInfo<ShieldCase>& i) { return std::string(i.param.name); });

// Three shots of your own, of kinds 2, 1 and 0, give 3 shots, 2 hits and 1 critical hit: a
// critical hit counts as a hit too. The miss alone floats a text.
TEST_F(ActorShots, YourShotsCountAndAMissFloatsItsText) {
  const float point[3] = {30.0f, 30.0f, 1.0f};
  launch_actor_missile(shooter, point, 2);  // not yours: not counted
  EXPECT_EQ(ranging_stats.shots, 0u);
  your_actor_id = SHOOTER_ID;
  player_stats.ranging_exp = 1234;
  // Clears the slots, so the texts counted below come from the three shots that follow.
  reset_floating_texts();
  launch_actor_missile(shooter, point, 2);
  launch_actor_missile(shooter, point, 1);
  launch_actor_missile(shooter, point, 0);
  EXPECT_EQ(ranging_stats.shots, 3u);
  EXPECT_EQ(ranging_stats.hits, 2u);
  EXPECT_EQ(ranging_stats.critical_hits, 1u);
  EXPECT_EQ(ranging_stats.exp_at_last_shot, 1234u);
  int misses = 0;
  for (int i = 0; i < FLOATING_TEXT_SLOTS; ++i) {
    const floating_text& t = floating_text_slots()[i];
    if (t.active && t.text == "miss") {
      ++misses;
      EXPECT_EQ(t.lifetime, 1250u);
      EXPECT_FLOAT_EQ(t.g, 0.55f);
    }
  }
  EXPECT_EQ(misses, 1);
  cleanup_floating_messages();
}

// ---- frames from a scripted server ----

TEST_F(MissileMessages, FramesFromTheServerLeaveTheQueueAsStated) {
  actor_test::server_frames frames;
  // A fatal failure inside a helper returns from the helper alone; this macro makes it end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(frames.open());
  frames.server.send(MISSILE_AIM_A_AT_B, ids(SHOOTER_ID, TARGET_ID));
  frames.server.send(MISSILE_FIRE_A_TO_B, ids(SHOOTER_ID, TARGET_ID));
  frames.server.send(MISSILE_AIM_A_AT_XYZ, id_and_point(SHOOTER_ID, 30.0f, 30.0f, 1.0f));
  frames.server.send(MISSILE_FIRE_A_TO_XYZ, id_and_point(SHOOTER_ID, 31.0f, 30.0f, 1.0f));
  frames.server.send(MISSILE_FIRE_XYZ_TO_B, id_and_point(TARGET_ID, 26.0f, 22.0f, 1.0f));
  ASSERT_NO_FATAL_FAILURE(frames.receive_and_dispatch(5));
  ASSERT_EQ(shooter->range_action_count, 2);
  EXPECT_EQ(shooter->range_actions[0].state, 2);
  EXPECT_EQ(shooter->range_actions[0].fire_actor_id, TARGET_ID);
  EXPECT_EQ(shooter->range_actions[1].state, 2);
  EXPECT_FLOAT_EQ(shooter->range_actions[1].fire_point[0], 31.0f);
  EXPECT_EQ(queued(shooter, 52), 2);
  EXPECT_EQ(queued(shooter, 55), 2);
  // The fire messages of an actor just queue a command, so the one missile in the air comes from
  // MISSILE_FIRE_XYZ_TO_B.
  EXPECT_EQ(missile_count(), 1);
  // The second frame set the shooter as the last attacker; the fifth, which has none, reset it.
  EXPECT_EQ(target->last_range_attacker_id, -1);
  frames.close();
}

}  // namespace

namespace {

// ---- the aim bones on the demo humanoid ----

class AimBones : public actor_test::DemoDataTest {
 protected:
  static constexpr int TYPE = 78;
  // define comes first, because get_skeleton needs the core model it puts into the actor
  // definition.
  void SetUp() override {
    DemoDataTest::SetUp();
    mesh = define(TYPE, actor_test::HUMAN);
    actors_defs[TYPE].skeleton_type = get_skeleton(actors_defs[TYPE].core_model, "actors/human/medium.csf");
    missiles_clock = test_clock;
    test_now = 1000;
  }
  void TearDown() override {
    missiles_clock = [] { return static_cast<uint32_t>(SDL_GetTicks()); };
    DemoDataTest::TearDown();
  }
  // The chest bone's rotation after the bones were posed and the aim turned them.
  static CalQuaternion posed_chest(actor_record& a) {
    a.cal_model->update(0.0f);
    turn_actor_aim_bones(&a);
    return a.cal_model->getSkeleton()->getBone(bone_id_for_actor_role(&a, BONE_ROLE_UPPER_BODY))->getRotation();
  }
  int mesh = -1;
};

TEST_F(AimBones, TurnFromTheOldAnglesToTheNewAndRestWhenTheAimIsOver) {
  actor_test::test_actor shooter(TYPE, mesh);
  actor_record& a = shooter.a;
  // -1 means no aim is active, so this is the pose the others are measured against.
  a.aim_progress = -1.0f;
  const CalQuaternion rest = posed_chest(a);
  // Half way (180 of 360 ms) to a turn of 0.6 rad left and 0.2 up.
  a.aim_horizontal_from = a.aim_vertical_from = 0.0f;
  a.aim_horizontal_to = -0.6f;
  a.aim_vertical_to = 0.2f;
  a.aim_progress = 0.0f;
  // Progress per millisecond: after 180 ms it is 180 / 360 = 0.5.
  a.aim_rate = 1.0f / 360.0f;
  a.aim_last_update_ms = test_now;
  test_now += 180;
  const CalQuaternion half = posed_chest(a);
  EXPECT_NEAR(a.aim_progress, 0.5f, 1e-4f);
  EXPECT_EQ(a.aim_last_update_ms, test_now);
  EXPECT_GT(std::fabs(half.x - rest.x) + std::fabs(half.y - rest.y) + std::fabs(half.z - rest.z), 0.05f);
  // 580 ms have passed since the aim began, more than the 360 it takes, so progress must stop at 1
  // instead of running on to about 1.6.
  test_now += 400;
  posed_chest(a);
  turn_actor_aim_bones(&a);  // at the end: held there
  EXPECT_EQ(a.aim_progress, 1.0f);
  // Back to straight ahead: the aim ends and the bones rest.
  a.aim_horizontal_from = a.aim_horizontal_to;
  a.aim_vertical_from = a.aim_vertical_to;
  a.aim_horizontal_to = a.aim_vertical_to = 0.0f;
  a.aim_progress = 0.0f;
  // Marks this turn as the last one. An ordinary aim stays at progress 1 and is held; with this
  // flag set, reaching the end sets progress to -1 and clears the flag and busy.
  a.aim_release = 1;
  a.busy = 1;
  a.aim_last_update_ms = test_now;
  test_now += 400;
  // The first call takes the aim to its end. The second poses the bones again with no aim active,
  // and that is the rotation compared with the rest pose.
  posed_chest(a);
  const CalQuaternion back = posed_chest(a);
  EXPECT_EQ(a.aim_progress, -1.0f);
  EXPECT_EQ(a.aim_release, 0);
  EXPECT_EQ(a.busy, 0);  // no animation runs: it has played to its end
  EXPECT_NEAR(back.x, rest.x, 1e-4f);
  EXPECT_NEAR(back.w, rest.w, 1e-4f);
}

}  // namespace
