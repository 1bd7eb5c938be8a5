// The actor definition reader: the demo data's definitions, and small definition files that
// show each rule (fields, frames, idle groups, emote frames, parts with their defaults and
// shared meshes, sounds, attachments, includes) and each error.
#include <unistd.h>

#include <cmath>
#include <string>

#include "actor_test_support.h"
#include "actors/emotes.h"
#include "actors/skeletons.h"
#include "core/hash_table.h"
#include "sound/sound.h"
#include "xml/xmlhelper.h"

using namespace actor_test;

namespace {

// A data folder of its own holding the generated models (a link to the demo data's
// "actors") and the definition files a test writes.
class ActorDefs : public ::testing::Test {
 protected:
  // The loaded definitions live in global tables, so they are emptied before each test; otherwise
  // one test could find types that another defined. The wrapper is needed because a fatal
  // assertion inside the helper only returns from the helper, and SetUp has to stop with it.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(make_actor_data_folder("actor_defs", &folder_));
    clear_actor_definitions();
  }
  // Puts back the global state a test changed: emotes, definitions, opened archives and the data
  // folder path. The path matters because a test may have pointed data_dir elsewhere, as the demo
  // data test does.
  void TearDown() override {
    free_emotes();
    clear_actor_definitions();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  // Writes actor_defs/<name> under the folder.
  void write(const std::string& name, const std::string& content) {
    orvane_test::write_file(folder_ + "/actor_defs/" + name, content);
  }
  // Writes "actor_defs.xml" with the given content inside <actors> and loads it.
  int load(const std::string& actors, const std::string& doctype = "") {
    // The doctype has to stand between the XML declaration and the root element, which is why it
    // is a parameter of its own and not part of the actors text. The loader's result is passed
    // through: 1 for success, 0 for failure.
    write("actor_defs.xml", "<?xml version=\"1.0\"?>\n" + doctype + "<actors>" + actors + "</actors>\n");
    return load_actor_definitions();
  }

  // Has no slash at its end: the tests append "/actor_defs/..." for files inside it and
  // "_outside.xml" for a file beside it.
  std::string folder_;
};

// Both skeleton fragments are put ahead of the frames and meshes in a body, because those are read
// into the model that the skeleton creates. One of the problem cases below puts the frames first
// and gets a Cal3d error.
const char* const HUMAN_SKELETON = "<skeleton>actors/human/medium.csf</skeleton>";
const char* const WOLF_SKELETON = "<skeleton>actors/wolf/canine.csf</skeleton>";

// The body is inserted as it stands, so it can hold child elements or entity references. An id
// that is missing or is not a number cannot be made with this helper; such cases write the element
// out by hand.
std::string actor(int id, const std::string& body, const char* type = "thing") {
  return "<actor type=\"" + std::string(type) + "\" id=\"" + std::to_string(id) + "\">" + body + "</actor>";
}

// Indexes the table and follows core_model without a check, so the type must have been loaded with
// a skeleton first.
int core_mesh_count(int type) { return actors_defs[type].core_model->getCoreMeshCount(); }

}  // namespace

// The demo data's file, read from the demo data folder as the client does: every playable
// type is an equipped humanoid, the creatures are plain actors, and nothing is logged.
TEST_F(ActorDefs, TheDemoDataDefinitionsLoadWhole) {
  // Replaces the folder that SetUp prepared, so this test reads the demo data itself and not files
  // written by the test.
  strcpy_capped(data_dir, demo_data_dir().c_str(), sizeof(data_dir));
  LogWatch log;
  ASSERT_EQ(load_actor_definitions(), 1) << log.text();
  EXPECT_FALSE(log.has("Error")) << log.text();

  for (int type : {0, 1, 2, 3, 4, 5, 37, 38, 39, 40, 41, 42}) {
    const actor_definition* d = actor_def_for_type(type);
    // The checks that guard a later dereference or index are ASSERTs: d and core_model are
    // followed below, and skeleton_type indexes skeleton_table on the next line but one. The rest
    // are EXPECTs, so one run reports every part that is wrong.
    ASSERT_NE(d, nullptr) << type;
    EXPECT_EQ(d->actor_type, type);
    ASSERT_NE(d->core_model, nullptr) << type;
    ASSERT_GE(d->skeleton_type, 0);
    EXPECT_STREQ(skeleton_table[d->skeleton_type].skeleton_name, "actors/human/medium.csf");
    EXPECT_GE(d->frames[FRAME_WALK].anim_index, 0);
    EXPECT_GE(d->frames[FRAME_IDLE].anim_index, 0);
    EXPECT_EQ(d->idle_group_count, 1);
    // A player sits down, sits and stands up, and steps on the spot as it turns, equipped or
    // not: the sit and turn keys are answered with these commands.
    for (int slot : {10, 14, 15, 62, 63}) EXPECT_GE(d->frames[slot].anim_index, 0) << type << " frame " << slot;
    // Every part the new-character screen can choose exists, with its meshes.
    for (int head = 0; head < 5; ++head) EXPECT_GE(actor_def_head(d, head)->mesh_index, 0);
    // These look-ups return null for an id without an entry, and the result is followed directly,
    // so the demo data has to define every id in each range.
    for (int shirt = 0; shirt < 12; ++shirt) EXPECT_GE(actor_def_shirt(d, shirt)->mesh_index, 0);
    for (int legs = 0; legs < 9; ++legs) EXPECT_GE(actor_def_legs(d, legs)->mesh_index, 0);
    for (int boots = 0; boots < 6; ++boots) EXPECT_GE(actor_def_boots(d, boots)->mesh_index, 0);
    for (int skin = 0; skin < 6; ++skin) EXPECT_STRNE(actor_def_skin(d, skin)->hands, "");
    for (int hair = 0; hair < 16; ++hair) EXPECT_STRNE(actor_def_hair(d, hair)->texture, "");
    for (int eyes = 0; eyes < 12; ++eyes) EXPECT_STRNE(actor_def_eyes(d, eyes)->texture, "");
    // Weapon 0 is the bare hand: the entry exists, but its mesh index is -1 and it is flagged as
    // unarmed. That differs from an undefined id, for which the look-up returns null.
    EXPECT_EQ(actor_def_weapon(d, 0)->mesh_index, -1);
    EXPECT_EQ(actor_def_weapon(d, 0)->unarmed, 1);
    EXPECT_GE(actor_def_weapon(d, 1)->mesh_index, 0);
    EXPECT_GE(actor_def_shield(d, 1)->mesh_index, 0);
    // The worn items up to their "none" entries, which have no mesh, and the glove.
    EXPECT_GE(actor_def_cape(d, 3)->mesh_index, 0);
    EXPECT_EQ(actor_def_cape(d, 30)->mesh_index, -1);
    EXPECT_GE(actor_def_helmet(d, 2)->mesh_index, 0);
    EXPECT_EQ(actor_def_helmet(d, 20)->mesh_index, -1);
    EXPECT_EQ(actor_def_shield(d, 11)->mesh_index, -1);
    EXPECT_EQ(actor_def_neck(d, 0)->mesh_index, -1);
    EXPECT_GE(actor_def_neck(d, 2)->mesh_index, 0);
    EXPECT_STRNE(actor_def_weapon(d, 47)->skinmask, "");
    // Head, torso, legs, feet, cape, helmet, shield, neck, sword, staff and glove: each loaded
    // once, however many weapon kinds share the sword or the staff.
    EXPECT_EQ(d->core_model->getCoreMeshCount(), 11);
    // Equal indices show that the kinds use the same loaded mesh: 10 shares one with 11, and 52
    // shares another with 1.
    EXPECT_EQ(actor_def_weapon(d, 10)->mesh_index, actor_def_weapon(d, 11)->mesh_index);
    EXPECT_EQ(actor_def_weapon(d, 52)->mesh_index, actor_def_weapon(d, 1)->mesh_index);
  }
  EXPECT_FLOAT_EQ(actors_defs[5].actor_scale, 0.8f);
  const anim_slot& cast = actors_defs[1].frames[12];
  // The scale is the animation's own length divided by the length wanted, here 0.7 seconds. The
  // expectation is built from the stored duration, so it still holds if the generated animation
  // changes length.
  EXPECT_FLOAT_EQ(cast.duration_scale, cast.duration / 0.7f);

  // A plain actor has no heads table. Its single body mesh is reached through shirt entry 0, so
  // that is where the mesh is looked for.
  for (int type : {60, 61}) {
    const actor_definition* d = actor_def_for_type(type);
    ASSERT_NE(d, nullptr) << type;
    EXPECT_EQ(d->heads, nullptr);
    ASSERT_NE(actor_def_shirt(d, 0), nullptr);
    EXPECT_GE(actor_def_shirt(d, 0)->mesh_index, 0);
    EXPECT_STREQ(skeleton_table[d->skeleton_type].skeleton_name, "actors/wolf/canine.csf");
    EXPECT_GE(d->frames[FRAME_RUN].anim_index, 0);
  }
  // Two types naming the same skeleton file get the same row of skeleton_table, not a row each.
  EXPECT_EQ(actors_defs[60].skeleton_type, actors_defs[61].skeleton_type);
  // The townsman: the humanoid as a plain actor, its whole body one mesh.
  const actor_definition* townsman = actor_def_for_type(70);
  ASSERT_NE(townsman, nullptr);
  EXPECT_EQ(townsman->heads, nullptr);
  ASSERT_NE(actor_def_shirt(townsman, 0), nullptr);
  EXPECT_GE(actor_def_shirt(townsman, 0)->mesh_index, 0);
  EXPECT_EQ(townsman->core_model->getCoreMeshCount(), 1);
  EXPECT_GE(townsman->frames[FRAME_IDLE].anim_index, 0);
  // Id 6 is in range and follows directly after the first playable types, but the data does not
  // define it, so it must give null and not an empty definition.
  EXPECT_EQ(actor_def_for_type(6), nullptr);
}

// Each element that breaks a rule: what is logged, and whether the whole load fails.
TEST_F(ActorDefs, EveryProblemIsLoggedAndTheFailuresFailTheLoad) {
  // A std::string, so that h + "..." joins text; two character pointers could not be added.
  const std::string h = HUMAN_SKELETON;
  // The result column separates the two kinds of problem: 0 where the load as a whole fails, 1
  // where the problem is logged and reading goes on. The logged text need only be part of the log.
  // An id that is missing, has trailing letters ("12x") or is too large for an int comes out as
  // -1, so all three give the out of range message, as 256 does with its own number.
  struct Case {
    std::string actors;
    int result;
    const char* logged;
  } cases[] = {
      {actor(256, h, "big"), 0, "Data Error in big(256): Actor ID out of range 256"},
      {"<actor type=\"none\">" + h + "</actor>", 0, "Data Error in none(-1): Actor ID out of range -1"},
      {"<actor type=\"bad\" id=\"12x\">" + h + "</actor>", 0, "Data Error in bad(-1): Actor ID out of range -1"},
      {"<actor type=\"huge\" id=\"99999999999\">" + h + "</actor>", 0, "Actor ID out of range -1"},
      {actor(3, ""), 0, "No data in element \"actor\""},
      {"<creature id=\"3\"/>", 0, "parse error: actor or include expected"},
      {actor(3, h + "<colour>red</colour>"), 0, "Unknown actor attribute \"colour\""},
      {actor(3, h + "<frames/>"), 0, "No data in element \"frames\""},
      {actor(3, h + "<frames><CAL_fly>actors/human/walk.caf 0</CAL_fly></frames>"), 0,
       "unknown frame property \"CAL_fly\""},
      {actor(3, h + "<head id=\"10\"><mesh>actors/human/human_head.cmf</mesh></head>"), 0,
       "Unable to find id/property node head"},
      {actor(3, h + "<head number=\"6\"><skin>a</skin></head>"), 0, "Unable to find id/property node head"},
      {actor(3, h + "<weapon id=\"-1\"><skin>a</skin></weapon>"), 0, "Unable to find id/property node weapon"},
      {actor(3, h + "<legs><skin>a</skin></legs>"), 0, "Unable to find id/property node legs"},
      {actor(3, h + "<hskin color=\"purple\"><hands>a</hands></hskin>"), 0, "Unable to find id/property node hskin"},
      {actor(3, h + "<hair id=\"20\">a</hair>"), 0, "Unable to find id/property node hair"},
      {actor(3, h + "<eyes id=\"1\"/>"), 0, "No data in element \"eyes\""},
      {actor(3, h + "<shirt id=\"1\"><sleeves>a</sleeves></shirt>"), 0, "unknown shirt property \"sleeves\""},
      {actor(3, h + "<hskin id=\"1\"><nose>a</nose></hskin>"), 0, "unknown skin property \"nose\""},
      {actor(3, h + "<legs id=\"1\"><bootsmask>a</bootsmask></legs>"), 0, "unknown legs property \"bootsmask\""},
      {actor(3, h + "<boots id=\"1\"><legsmask>a</legsmask></boots>"), 0, "unknown boots property \"legsmask\""},
      {actor(3, h + "<shield id=\"1\"><edge>a</edge></shield>"), 0, "unknown shield property \"edge\""},
      {actor(3, h + "<weapon id=\"1\"><edge>a</edge></weapon>"), 0, "unknown weapon property \"edge\""},
      {actor(3, h + "<cape id=\"1\"><hood>a</hood></cape>"), 0, "unknown cape property \"hood\""},
      {actor(3, h + "<helmet id=\"1\"><plume>a</plume></helmet>"), 0, "unknown helmet property \"plume\""},
      {actor(3, h + "<actor_attachment id=\"256\"><holder>1</holder></actor_attachment>"), 0,
       "Unable to find id/property node actor_attachment"},
      {actor(3, h + "<actor_attachment id=\"4\"><saddle>1</saddle></actor_attachment>"), 0,
       "unknown attachment property \"saddle\""},
      {actor(3, h + "<actor_attachment id=\"4\"><held_shift x=\"1\" w=\"2\"/></actor_attachment>"), 0,
       "unknown attachment shift attribute \"w\""},
      {actor(3, h + "<actor_attachment id=\"4\"><parent_bone>head</parent_bone></actor_attachment>"), 0,
       "the skeleton for actor type 4 doesn't exist!"},
      {actor(3, h + "<actor_attachment id=\"3\"><local_bone>tail</local_bone></actor_attachment>"), 0,
       "bone tail was not found in skeleton of actor type 3"},
      // Problems that are only logged.
      {actor(3, h + "<frames><CAL_walk>actors/human/walk.caf</CAL_walk></frames>"), 1,
       "Bad animation formation: actors/human/walk.caf"},
      {actor(3, h + "<frames><CAL_walk>actors/human/fly.caf 0</CAL_walk></frames>"), 1,
       "Cal3d error: actors/human/fly.caf: "},
      {actor(3, "<frames><CAL_walk>actors/human/walk.caf 0</CAL_walk></frames>" + h), 1,
       "Cal3d error: actors/human/walk.caf: "},
      {actor(3, "<skeleton>actors/human/none.csf</skeleton>"), 1, "Cal3d error: actors/human/none.csf: "},
      {actor(3, h + "<head id=\"0\"><mesh>actors/human/hat.cmf</mesh></head>"), 1, "Cal3d error: actors/human/hat.cmf"},
      {actor(3, h + "<step_duration>0</step_duration>"), 1, "Bad step duration \"0\" of actor def thing"},
      {actor(3, h + "<actor_scale>big</actor_scale>"), 1, "Bad number \"big\" in actor_scale of actor def thing"},
      {actor(3, h + "<head id=\"0\"><glow>lava</glow><mesh>actors/human/human_head.cmf</mesh></head>"), 1,
       "Unknown glow mode \"lava\""},
  };
  for (const Case& c : cases) {
    // Created anew for each case, so a message logged by an earlier case cannot satisfy a later
    // one.
    LogWatch log;
    // The XML and the whole log are added to the failure text because all cases share this one
    // assertion, and its line number would not tell them apart.
    EXPECT_EQ(load(c.actors), c.result) << c.actors << "\n" << log.text();
    EXPECT_TRUE(log.has(c.logged)) << c.actors << "\n" << log.text();
  }
}

// Covers failures of the file as a whole, before any actor counts: no file, a wrong root element
// and a document that breaks off. The first and last give the same message, since neither yields a
// document to read.
TEST_F(ActorDefs, AFileThatCannotBeUsedFailsTheLoad) {
  struct Case {
    const char* content;  // null: no file
    const char* logged;
  } cases[] = {  // a repeated log line is folded, so no two neighbours log the same
      {nullptr, "Unable to read actor definition file actor_defs/actor_defs.xml"},
      {"<?xml version=\"1.0\"?><ACTOR id=\"1\"/>", "Unknown key \"ACTOR\" (\"actors\" expected)."},
      {"<actors><actor id=\"1\">", "Unable to read actor definition file actor_defs/actor_defs.xml"},
  };
  for (const Case& c : cases) {
    // Removes what the previous round wrote, so that the null case really finds no file. The
    // result is ignored because there may be nothing to remove.
    unlink((folder_ + "/actor_defs/actor_defs.xml").c_str());
    if (c.content) write("actor_defs.xml", c.content);
    LogWatch log;
    EXPECT_EQ(load_actor_definitions(), 0);
    EXPECT_TRUE(log.has(c.logged)) << (c.content ? c.content : "no file") << "\n" << log.text();
  }
  // The root is matched in any case.
  write("actor_defs.xml", "<?xml version=\"1.0\"?><Actors>" + actor(2, HUMAN_SKELETON) + "</Actors>");
  EXPECT_EQ(load_actor_definitions(), 1);
}

TEST_F(ActorDefs, ADefinitionTakesItsFieldsAndDefaults) {
  // Skeleton and GHOST are written in unusual case to show that element names are matched without
  // regard to it. The scale, speed and duration values differ from one another, so a value stored
  // in the wrong field would show.
  ASSERT_EQ(load(actor(7,
                       "<Skeleton>actors/human/medium.csf</Skeleton><GHOST>yes</GHOST><skin>actors/human/human.dds</skin>"
                       "<mesh>actors/human/human.cmf</mesh><actor_scale>1.5</actor_scale><scale>1.0</scale>"
                       "<mesh_scale>2</mesh_scale><walk_speed>2.5</walk_speed><run_speed>4</run_speed>"
                       "<step_duration>300</step_duration>",
                       "wide_type_name_that_is_long_enough_to_be_cut_at_sixty_five_characters_or_so")),
            1);
  const actor_definition& d = actors_defs[7];
  EXPECT_EQ(d.actor_type, 7);
  // The type name given has 75 characters and is cut to the first 65, ending in "five_charac". A
  // long name is shortened without failing the load.
  EXPECT_EQ(strlen(d.actor_name), 65u);
  EXPECT_EQ(d.ghost, 1);
  EXPECT_STREQ(d.skin_name, "actors/human/human.dds");
  EXPECT_FLOAT_EQ(d.actor_scale, 1.5f);
  EXPECT_FLOAT_EQ(d.mesh_scale, 2.0f);
  EXPECT_FLOAT_EQ(d.bone_scale, 1.0f);
  EXPECT_DOUBLE_EQ(d.walk_speed, 2.5);
  EXPECT_DOUBLE_EQ(d.run_speed, 4.0);
  EXPECT_EQ(d.step_duration, 300);
  // Fields that hold an index use -1 for "none", because 0 is a valid index: this actor's only
  // mesh has index 0. The same goes for the animation and sound of every frame slot below.
  EXPECT_EQ(d.battlecry_sound, -1);
  for (const anim_slot& f : d.frames) {
    EXPECT_EQ(f.anim_index, -1);
    EXPECT_EQ(f.sound, -1);
  }
  // Without heads it is a simple actor: its mesh stands in the first shirt entry, and only
  // there.
  ASSERT_NE(d.shirts, nullptr);
  // The actor's own mesh is the first loaded into its model, hence index 0. Entry 1 exists in the
  // same table but stays at -1.
  EXPECT_EQ(d.shirts[0].mesh_index, 0);
  EXPECT_EQ(d.shirts[1].mesh_index, -1);
  EXPECT_EQ(core_mesh_count(7), 1);
  // A type that was never defined has neither definition nor defaults.
  EXPECT_EQ(actor_def_for_type(8), nullptr);
  // Read straight from the table, since the look-up gives null here. The zero shows that defaults
  // are filled in when an actor element is read, not for the whole table in advance.
  EXPECT_EQ(actors_defs[8].step_duration, 0);
}

TEST_F(ActorDefs, TheSecondDefinitionOfAnIdReplacesTheFirst) {
  LogWatch log;
  // The first definition sets a scale and a head that the second leaves out, so anything carried
  // over from it would be seen below. A repeated id is logged but does not fail the load.
  ASSERT_EQ(load(actor(9, std::string(HUMAN_SKELETON) + "<actor_scale>2</actor_scale><head id=\"1\"><mesh>"
                                                         "actors/human/human_head.cmf</mesh></head>",
                       "first") +
                 actor(9, WOLF_SKELETON, "second")),
            1);
  EXPECT_TRUE(log.has("Data Error in second(9): Already loaded first(9)")) << log.text();
  EXPECT_STREQ(actors_defs[9].actor_name, "second");
  // Back at the default of 1 and not the 2 of the first definition: the second starts afresh
  // instead of being merged into it.
  EXPECT_FLOAT_EQ(actors_defs[9].actor_scale, 1.0f);
  EXPECT_EQ(actor_def_head(&actors_defs[9], 1), nullptr);
  EXPECT_STREQ(skeleton_table[actors_defs[9].skeleton_type].skeleton_name, "actors/wolf/canine.csf");
}

TEST_F(ActorDefs, FramesIdleGroupsAndEmoteFramesFillTheirSlots) {
  LogWatch log;
  // A frame's text is a file name followed by a number, its kind, while an idle group's text is a
  // group name followed by a file name. Element names again come in mixed case. "only_one_word"
  // has no file name, so it adds no group, yet the load still succeeds.
  ASSERT_EQ(load(actor(11, std::string(HUMAN_SKELETON) +
                               "<frames>"
                               "<CAL_WALK>actors/human/walk.caf 0</CAL_WALK>"
                               "<cal_run duration=\"500\">actors/human/walk.caf 0</cal_run>"
                               "<CAL_die1>actors/human/die.caf 1</CAL_die1>"
                               "<CAL_attack_down_10_held>actors/human/attack.caf 1</CAL_attack_down_10_held>"
                               "<CAL_combat_idle_held_unarmed>actors/human/idle.caf 0</CAL_combat_idle_held_unarmed>"
                               "<CAL_IDLE_GROUP>look actors/human/idle.caf</CAL_IDLE_GROUP>"
                               "<CAL_IDLE_GROUP>stretch actors/human/walk.caf</CAL_IDLE_GROUP>"
                               "<CAL_IDLE_GROUP>look actors/human/attack.caf</CAL_IDLE_GROUP>"
                               "<CAL_IDLE_GROUP>only_one_word</CAL_IDLE_GROUP>"
                               "<CAL_EMOTE index=\"5\">actors/human/idle.caf 0</CAL_EMOTE>"
                               "<CAL_emote_wave index=\"5\">actors/human/attack.caf 1</CAL_emote_wave>"
                               "<CAL_emote index=\"6\">actors/human/die.caf 1</CAL_emote>"
                               "</frames>")),
            1)
      << log.text();
  const actor_definition& d = actors_defs[11];
  // Each frame name has a fixed slot: walk is 0, run 1 and die1 2, while the two long "held" names
  // fill 61 and 66. Slot 13 was not given and must stay at -1.
  EXPECT_GE(d.frames[0].anim_index, 0);
  EXPECT_EQ(d.frames[0].kind, 0);
  // walk.caf lasts one second. With no duration attribute it plays at its own speed, so the scale
  // is 1.
  EXPECT_FLOAT_EQ(d.frames[0].duration, 1.0f);
  EXPECT_FLOAT_EQ(d.frames[0].duration_scale, 1.0f);
  // 500 ms wanted of a one-second animation: played twice as fast.
  EXPECT_FLOAT_EQ(d.frames[1].duration_scale, 2.0f);
  EXPECT_EQ(d.frames[2].kind, 1);
  EXPECT_GE(d.frames[61].anim_index, 0);
  EXPECT_GE(d.frames[66].anim_index, 0);
  EXPECT_EQ(d.frames[13].anim_index, -1);

  // Four idle elements make two groups: "look" appears twice and collects two animations,
  // "stretch" gets one, and the element with a single word is dropped. Groups keep the order in
  // which their names first appear.
  ASSERT_EQ(d.idle_group_count, 2);
  EXPECT_STREQ(d.idle_groups[0].name, "look");
  EXPECT_EQ(d.idle_groups[0].count, 2);
  EXPECT_STREQ(d.idle_groups[1].name, "stretch");
  EXPECT_EQ(d.idle_groups[1].count, 1);
  // The text of an idle group has no kind number, so the kind is 0, even for attack.caf, which
  // other elements here load with kind 1. Its length of 0.9 seconds, checked below, shows that the
  // second animation is that file.
  EXPECT_EQ(d.idle_groups[0].anims[1].kind, 0);
  EXPECT_EQ(d.idle_groups[0].anims[1].sound, -1);
  EXPECT_FLOAT_EQ(d.idle_groups[0].anims[1].duration, 0.9f);

  // Both frames numbered 5 stay; the later one is found.
  ASSERT_NE(d.emote_frames, nullptr);
  // Three entries from two numbers: the table does not replace an entry when an index is repeated.
  EXPECT_EQ(d.emote_frames->entry_count, 3);
  // The first frame numbered 5 is idle.caf with kind 0 and the second is attack.caf with kind 1,
  // so both the kind and the file name tell which was found. The "_wave" in the second element's
  // name makes no difference; the index attribute is the key.
  const anim_slot* five = find_emote_frame(&d, 5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->kind, 1);
  EXPECT_EQ(d.core_model->getCoreAnimation(five->anim_index)->getFilename(), "actors/human/attack.caf");
  EXPECT_NE(find_emote_frame(&d, 6), nullptr);
  EXPECT_EQ(find_emote_frame(&d, 7), nullptr);
}

TEST_F(ActorDefs, IdleGroupsStopAtTheirLimits) {
  std::string frames;
  // Makes one group more than fits. With a limit of 16 the names run from g0 to g16, and g16 is
  // the one left out.
  for (int g = 0; g < MAX_IDLE_GROUPS + 1; ++g) frames += "<CAL_IDLE_GROUP>g" + std::to_string(g) + " actors/human/idle.caf</CAL_IDLE_GROUP>";
  // Group g0 already holds one animation from the loop above, so adding as many as the limit goes
  // over it by exactly one.
  for (int a = 0; a < MAX_IDLE_GROUP_ANIMS; ++a) frames += "<CAL_IDLE_GROUP>g0 actors/human/walk.caf</CAL_IDLE_GROUP>";
  LogWatch log;
  ASSERT_EQ(load(actor(12, std::string(HUMAN_SKELETON) + "<frames>" + frames + "</frames>")), 1);
  // Going over a limit drops the extra item with a message and keeps what came before; the load
  // still returns 1. The message checked below spells out 16 and "g16", so it has to change along
  // with MAX_IDLE_GROUPS.
  EXPECT_EQ(actors_defs[12].idle_group_count, MAX_IDLE_GROUPS);
  EXPECT_EQ(actors_defs[12].idle_groups[0].count, MAX_IDLE_GROUP_ANIMS);
  EXPECT_TRUE(log.has("Too many idle groups in actor def thing: 16 at most, \"g16\" left out")) << log.text();
  EXPECT_TRUE(log.has("Too many animations in idle group g0 of actor def thing")) << log.text();
}

TEST_F(ActorDefs, PartsTakeDefaultsByGroupAndShareTheirMeshes) {
  LogWatch log;
  // The defaults come ahead of the parts they fill. A default without a group serves the parts
  // without one, and a part that names a group takes only that group's default. Several parts
  // leave out a mesh or skin on purpose, so that a value found there must come from the defaults.
  ASSERT_EQ(load(actor(13, std::string(HUMAN_SKELETON) +
                               "<defaults>"
                               "<head><mesh>actors/human/human_head.cmf</mesh></head>"
                               "<cape><skin>plain.dds</skin><mesh>actors/human/human_torso.cmf</mesh></cape>"
                               "<cape group=\"fur\"><skin>fur.dds</skin></cape>"
                               "<weapon><mesh>actors/human/sword.cmf</mesh><skin>blade.dds</skin></weapon>"
                               "<shirt><arms>arms.dds</arms><torso>torso.dds</torso></shirt>"
                               "<HSKIN><hands>hands.dds</hands><head>face.dds</head><feet>not.dds</feet></HSKIN>"
                               "<legs><skin>legs.dds</skin><mesh>actors/human/human_legs.cmf</mesh></legs>"
                               "</defaults>"
                               "<head number=\"1\"><skin>head.dds</skin></head>"
                               "<head id=\"3\"><skin>head.dds</skin><glow>Magic</glow></head>"
                               "<cape id=\"1\"><skinmask>m.dds</skinmask></cape>"
                               "<cape id=\"2\" group=\"fur\"><skinmask>m.dds</skinmask></cape>"
                               "<weapon id=\"12\" turn_horse=\"1\" unarmed=\"0\"><glow>fire</glow></weapon>"
                               "<weapon id=\"47\" unarmed=\"2\"><glow>none</glow></weapon>"
                               "<shirt id=\"4\"><torso>own.dds</torso></shirt>"
                               "<hskin color=\"pale\"><arms>arms.dds</arms></hskin>"
                               "<legs id=\"59\"><legsmask>lm.dds</legsmask></legs>"
                               "<shield id=\"39\"><missile>2</missile><mesh>actors/human/shield.cmf</mesh></shield>"
                               "<shield id=\"0\"><mesh>actors/human/shield.cmf</mesh></shield>")),
            1)
      << log.text();
  const actor_definition* d = &actors_defs[13];
  ASSERT_NE(actor_def_head(d, 0), nullptr);
  // This head gave only a skin, so its mesh comes from the default, and the file is loaded as if
  // the head had named it.
  EXPECT_STREQ(actor_def_head(d, 0)->mesh, "actors/human/human_head.cmf");
  EXPECT_GE(actor_def_head(d, 0)->mesh_index, 0);
  // One head mesh file, loaded once for both heads.
  EXPECT_EQ(actor_def_head(d, 3)->mesh_index, actor_def_head(d, 0)->mesh_index);
  EXPECT_EQ(actor_def_head(d, 3)->glow, GLOW_MAGIC);
  // Head number 1 is id 0: id 1 was never given.
  EXPECT_EQ(actor_def_head(d, 1), nullptr);

  EXPECT_STREQ(actor_def_cape(d, 1)->skin, "plain.dds");
  EXPECT_GE(actor_def_cape(d, 1)->mesh_index, 0);
  // The "fur" default has a skin but no mesh. Cape 2 does not fall back on the default without a
  // group for what is missing, so it has no mesh, while cape 1 gets both skin and mesh from that
  // default.
  EXPECT_STREQ(actor_def_cape(d, 2)->skin, "fur.dds");
  EXPECT_EQ(actor_def_cape(d, 2)->mesh_index, -1);

  const weapon_part_entry* sword = actor_def_weapon(d, 12);
  EXPECT_GE(sword->mesh_index, 0);
  EXPECT_STREQ(sword->skin, "blade.dds");
  EXPECT_EQ(sword->glow, GLOW_FIRE);
  EXPECT_EQ(sword->turn_horse, 1);
  EXPECT_EQ(sword->unarmed, 0);
  // Weapon 47 takes the default skin but not the default sword mesh. Its unarmed="2" is stored as
  // 1, so the flag is reduced to 0 or 1, and turn_horse, which it leaves out, is -1 and so can be
  // told from an explicit 0.
  const weapon_part_entry* hand = actor_def_weapon(d, 47);
  EXPECT_STREQ(hand->mesh, "");
  EXPECT_EQ(hand->mesh_index, -1);
  EXPECT_STREQ(hand->skin, "blade.dds");
  EXPECT_EQ(hand->turn_horse, -1);
  EXPECT_EQ(hand->unarmed, 1);
  // An id inside the table that the data never gave is no entry.
  EXPECT_EQ(actor_def_weapon(d, 13), nullptr);

  // Defaults fill field by field: the shirt keeps the torso it gave and takes only the arms it
  // left out.
  EXPECT_STREQ(actor_def_shirt(d, 4)->torso, "own.dds");
  EXPECT_STREQ(actor_def_shirt(d, 4)->arms, "arms.dds");
  // The colour name "pale" stands for id 2. The default's hands and head are taken over, but its
  // feet are not.
  const skin_part_entry* skin = actor_def_skin(d, 2);
  EXPECT_STREQ(skin->hands, "hands.dds");
  EXPECT_STREQ(skin->head, "face.dds");
  EXPECT_STREQ(skin->feet, "");
  EXPECT_STREQ(actor_def_legs(d, 59)->mask, "lm.dds");
  EXPECT_GE(actor_def_legs(d, 59)->mesh_index, 0);
  // The missile type is a plain number, with -1 for a shield that gives none. Both shields name
  // the same mesh file, so together they add one mesh to the count below.
  EXPECT_EQ(actor_def_shield(d, 39)->missile_type, 2);
  EXPECT_EQ(actor_def_shield(d, 0)->missile_type, -1);
  EXPECT_GE(actor_def_shield(d, 39)->mesh_index, 0);
  // Head, torso (cape), sword, legs, shield.
  EXPECT_EQ(core_mesh_count(13), 5);
  // The definition has heads with meshes, so it is no simple actor: no mesh of its own.
  EXPECT_EQ(actor_def_shirt(d, 0), nullptr);
}

// Ids the server sends that lie outside a table, name an entry the data never gave, or name a
// table the type does not have, give no entry.
TEST_F(ActorDefs, PartLookUpsGiveNothingOutsideTheirTables) {
  // Only hair is defined, and only id 3, so the checks can tell a gap inside a table from an id
  // beyond its end and from a table the type does not have.
  ASSERT_EQ(load(actor(14, std::string(HUMAN_SKELETON) + "<hair id=\"3\">h.dds</hair>")), 1);
  const actor_definition* d = actor_def_for_type(14);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(actor_def_hair(d, 3)->texture, "h.dds");
  // Id 19 is the last that fits the hair table and was never given; 20 is the first beyond it.
  // Both give null, as do negative ids.
  EXPECT_EQ(actor_def_hair(d, 19), nullptr);
  EXPECT_EQ(actor_def_hair(d, 20), nullptr);
  EXPECT_EQ(actor_def_hair(d, -1), nullptr);
  EXPECT_EQ(actor_def_hair(d, 255), nullptr);
  // This type was given no eyes, heads or weapons, so even id 0 has to give null.
  EXPECT_EQ(actor_def_eyes(d, 0), nullptr);
  EXPECT_EQ(actor_def_head(d, 0), nullptr);
  EXPECT_EQ(actor_def_weapon(d, 0), nullptr);
  EXPECT_EQ(actor_def_boots(d, 39), nullptr);
  // A null definition is accepted as well, so the result of actor_def_for_type can be passed on to
  // a part look-up without a check in between.
  EXPECT_EQ(actor_def_hair(nullptr, 0), nullptr);
  EXPECT_EQ(actor_def_for_type(-1), nullptr);
  EXPECT_EQ(actor_def_for_type(256), nullptr);
}

TEST_F(ActorDefs, AttachmentsLinkTwoTypesBonesAndAnimations) {
  // An attachment is written inside one actor and names the other by id. Here type 20 holds type
  // 21; the rider's text below describes the same pair from its own side, with other animations.
  const std::string horse = actor(20, std::string(WOLF_SKELETON) +
                                          "<actor_attachment id=\"21\"><holder>yes</holder>"
                                          "<parent_bone>head</parent_bone><local_bone>bodyF</local_bone>"
                                          "<held_shift x=\"0.5\" y=\"-0.25\" z=\"1\"/>"
                                          "<CAL_held_walk>actors/human/walk.caf 0</CAL_held_walk>"
                                          "<CAL_held_idle>actors/human/idle.caf 0</CAL_held_idle>"
                                          "</actor_attachment>",
                                      "mount");
  const std::string rider = actor(21, std::string(HUMAN_SKELETON) +
                                          "<actor_attachment id=\"20\"><holder>0</holder>"
                                          "<CAL_held_run>actors/human/run.caf 0</CAL_held_run>"
                                          "<CAL_held_pain duration=\"250\">actors/human/attack.caf 1</CAL_held_pain>"
                                          "</actor_attachment>",
                                      "rider");
  LogWatch log;
  // The mount reads its animations into the rider's model, so the rider comes first.
  ASSERT_EQ(load(rider + horse), 1) << log.text();
  // The first index is the type whose element was read, the second the type it names.
  const attachment_def& carries = attachment_defs[20][21];
  EXPECT_EQ(carries.is_holder, 1);
  // The two bones belong to different skeletons: parent_bone is looked up in that of the type
  // named (21) and local_bone in that of the defining type (20). The same name could have another
  // index in the other skeleton.
  EXPECT_EQ(carries.parent_bone, find_bone_by_name(actors_defs[21].core_model->getCoreSkeleton(), "head"));
  EXPECT_EQ(carries.local_bone, find_bone_by_name(actors_defs[20].core_model->getCoreSkeleton(), "bodyF"));
  EXPECT_FLOAT_EQ(carries.shift[0], 0.5f);
  EXPECT_FLOAT_EQ(carries.shift[1], -0.25f);
  EXPECT_FLOAT_EQ(carries.shift[2], 1.0f);
  // The index belongs to the rider's model, not the mount's, although the mount's element named
  // the file. It is asserted because the next line uses it to fetch the animation.
  ASSERT_GE(carries.held_walk.anim_index, 0);
  EXPECT_EQ(actors_defs[21].core_model->getCoreAnimation(carries.held_walk.anim_index)->getFilename(),
            "actors/human/walk.caf");
  EXPECT_EQ(carries.held_run.anim_index, -1);
  EXPECT_EQ(carries.held_run.sound, -1);

  // The reverse pair is filled from the rider's own element and not derived from the mount's. When
  // it is read, type 20 is not loaded yet, so these animations go into the rider's own model.
  const attachment_def& carried = attachment_defs[21][20];
  EXPECT_EQ(carried.is_holder, 0);
  ASSERT_GE(carried.held_run.anim_index, 0);
  // 250 ms wanted of an animation of 0.9 seconds gives a scale of 3.6, by the same rule as for
  // ordinary frames.
  EXPECT_FLOAT_EQ(carried.held_pain.duration_scale, 0.9f / 0.25f);
  // A pair that was never described still reads as "no animation" and not as index 0.
  EXPECT_EQ(attachment_defs[21][22].held_idle.anim_index, -1);
}

TEST_F(ActorDefs, IncludesAreReadInPlaceAndConfinedToTheDataFiles) {
  // Holds two actors side by side with no common root. That would not do as a document of its own,
  // but it is allowed for an external entity, whose text is put in at the reference.
  write("creatures.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + actor(30, WOLF_SKELETON, "wolf") +
                             actor(31, WOLF_SKELETON, "fox"));
  write("frames.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><frames><CAL_walk>actors/wolf/walk.caf 0"
                      "</CAL_walk></frames>");
  const std::string doctype =
      "<!DOCTYPE actors [<!ENTITY creatures SYSTEM \"creatures.xml\"><!ENTITY frames SYSTEM \"frames.xml\">]>";
  LogWatch log;
  // The references stand at two depths: "frames" inside an actor and "creatures" between actors.
  // Each must act as if its text had been written there.
  ASSERT_EQ(load(actor(32, std::string(WOLF_SKELETON) + "&frames;", "dog") + "&creatures;", doctype), 1)
      << log.text();
  EXPECT_STREQ(actors_defs[30].actor_name, "wolf");
  EXPECT_STREQ(actors_defs[31].actor_name, "fox");
  EXPECT_GE(actors_defs[32].frames[FRAME_WALK].anim_index, 0);

  // An include that would leave the data folder is not read.
  const std::string outside = folder_ + "_outside.xml";
  // The file exists and is well formed, so if type 33 is missing afterwards, it is because the
  // include was refused and not because there was nothing to read.
  orvane_test::write_file(outside, actor(33, WOLF_SKELETON));
  LogWatch refused;
  // The including file is in actor_defs under the folder, so "../../" leads to the folder's
  // parent, where the outside file lies; the substr keeps only its name. The load's result is left
  // unchecked: the test is about the refusal and about type 33 staying undefined.
  load(actor(34, WOLF_SKELETON) + "&outside;", "<!DOCTYPE actors [<!ENTITY outside SYSTEM \"../../" +
                                             outside.substr(outside.rfind('/') + 1) + "\">]>");
  EXPECT_TRUE(refused.has("Refused include")) << refused.text();
  EXPECT_EQ(actor_def_for_type(33), nullptr);
}

// Sounds are names of the sound configuration; without one they are passed over in silence.
TEST_F(ActorDefs, SoundsAreReadOnlyWithASoundConfiguration) {
  // Mixes sounds that will be configured (Step, Swing) with names that will not (Roar, Thud) and a
  // sound element that does not exist (whistle). The same text is loaded twice, so only the sound
  // configuration differs between the two results.
  const std::string body = std::string(HUMAN_SKELETON) +
                           "<sounds><walk sound_scale=\"0.5\">Step</walk><attack_ranged>Swing</attack_ranged>"
                           "<battlecry>Roar</battlecry><whistle>Step</whistle></sounds>"
                           "<frames><CAL_pick sound=\"Swing\" sound_scale=\"\">actors/human/idle.caf 0</CAL_pick>"
                           "<CAL_drop sound=\"Thud\">actors/human/idle.caf 0</CAL_drop></frames>"
                           "<weapon id=\"2\"><cal_attack_up3>actors/human/attack.caf 1</cal_attack_up3>"
                           "<snd_attack_up3 sound_scale=\"0.25\">Swing</snd_attack_up3></weapon>";
  {
    LogWatch log;
    ASSERT_EQ(load(actor(15, body)), 1) << log.text();
    // Leaves off the first letter so that both "Sound" and "sound" are caught.
    EXPECT_FALSE(log.has("ound")) << log.text();
    EXPECT_EQ(actors_defs[15].frames[0].sound, -1);
    EXPECT_EQ(actors_defs[15].frames[6].sound, -1);
    EXPECT_EQ(actor_def_weapon(&actors_defs[15], 2)->frames[2].sound, -1);
  }

  // The configuration has to be in place before the load, because sound names are turned into ids
  // while the definitions are read.
  alloc_sound_data();
  ASSERT_NO_FATAL_FAILURE(
      read_sound_config_in(folder_, "<sound name=\"Step\"><variant><main_sound>sound/a.ogg</main_sound></variant></sound>"
                                    "<sound name=\"Swing\"><variant><main_sound>sound/a.ogg</main_sound></variant></sound>"));
  // The ids are asked for by name, so the test does not depend on how the configuration numbers
  // its sounds.
  const int step = find_sound_type_by_name("Step");
  const int swing = find_sound_type_by_name("Swing");
  LogWatch log;
  // With sounds configured the unknown names count as errors and the result is 0. The rest of the
  // definition is still filled in, which the checks below rely on.
  EXPECT_EQ(load(actor(15, body)), 0);
  EXPECT_TRUE(log.has("Unknown battlecry sound (Roar) in actor def: thing")) << log.text();
  EXPECT_TRUE(log.has("Unknown sound \"whistle\"")) << log.text();
  EXPECT_TRUE(log.has("Unknown sound (Thud) in actor def: thing")) << log.text();
  const actor_definition& d = actors_defs[15];
  // The walk sound is stored in its slot although no walk animation was given; the sounds element
  // fills slots independently of the frames element.
  EXPECT_EQ(d.frames[0].sound, step);
  EXPECT_FLOAT_EQ(d.frames[0].sound_scale, 0.5f);
  EXPECT_EQ(d.frames[13].sound, swing);
  EXPECT_EQ(d.frames[6].sound, swing);
  // An empty sound_scale attribute counts as not given, so the scale is 1.
  EXPECT_FLOAT_EQ(d.frames[6].sound_scale, 1.0f);
  // The unknown sound "Thud" costs the frame only its sound; the animation is loaded all the same.
  EXPECT_EQ(d.frames[7].sound, -1);
  EXPECT_GE(d.frames[7].anim_index, 0);
  EXPECT_EQ(d.battlecry_sound, -1);
  const weapon_part_entry* weapon = actor_def_weapon(&d, 2);
  // A weapon has frame slots of its own, apart from the actor's. The "cal_" element supplies the
  // animation and the "snd_" element the sound and its scale, and both end up in the same slot, 2
  // for attack_up3.
  EXPECT_EQ(weapon->frames[2].sound, swing);
  EXPECT_FLOAT_EQ(weapon->frames[2].sound_scale, 0.25f);
  EXPECT_GE(weapon->frames[2].anim_index, 0);
  // Undone here because TearDown does not touch the sound state, and the other tests expect to run
  // without a sound configuration.
  clear_sound_data();
  mark_sound_config_unloaded();
  final_sound_exit();
}
