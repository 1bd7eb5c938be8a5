// Equipped actors: the enhanced-actor message with its parts, guild tag and custom textures,
// items put on and taken off through the item-change queue, the weapon glows, the refused
// definitions and the new-character preview; the custom texture folders; and the frames as
// the demo world's test server sends them. A definition of the test's own reads the generated
// humanoid's meshes; its part pictures are names only (the compositor is not started), so
// the texture names are what is checked.
#include "actors/new_actors.h"

#include <gtest/gtest.h>

#include <cal3d/cal3d.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "actor_test_support.h"
#include "actors/actor_command_step.h"
#include "actors/actors.h"
#include "chat/command_table.h"
#include "chat/filters.h"
#include "chat/text_buffer.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "render/camera.h"
#include "support/test_support.h"
#include "test_server/demo_world_players.h"
#include "test_server/test_server.h"

using namespace actor_test;
using test_server::EquippedPlayer;
namespace parts = test_server::body_parts;

// ---- the custom folders ----

TEST(CustomFolders, OnlyPlainPlayerNamesMakeAFolder) {
  // The cases cover a plain name, an empty one, path characters (dots, slashes of both kinds), a
  // blank, and bytes above 127 at the front and at the end. Letters, digits and underscores pass,
  // and their case is kept: Bob_the_2nd stays as written.
  struct Case {
    const char* name;
    const char* folder;  // "" for none
  } cases[] = {
      {"aria", "custom/player/aria/"},
      {"Bob_the_2nd", "custom/player/Bob_the_2nd/"},
      {"", ""},
      {"..", ""},
      {"../../etc", ""},
      {"a/b", ""},
      {"a\\b", ""},
      {"a b", ""},
      {"\x85" "red", ""},
      {"caf\xe9", ""},
  };
  for (const Case& c : cases) {
    // The buffer starts out filled, so a refused name has to empty it. Checking the return value
    // alone would miss a caller being left with the folder of an earlier actor.
    char out[64] = "stale";
    EXPECT_EQ(custom_player_folder(c.name, out, sizeof(out)), c.folder[0] ? 1 : 0) << c.name;
    EXPECT_STREQ(out, c.folder) << c.name;
  }
  char out[64] = "stale";
  EXPECT_EQ(custom_player_folder(nullptr, out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
  // A name that does not fit gives no folder rather than another player's.
  char small[20];
  // The whole folder, "custom/player/abcdefghij/", is 25 characters and needs 26 bytes with its
  // end, while the buffer has 20. Cutting it short would leave "custom/player/abcde", which could
  // belong to somebody else, so the result must be empty.
  EXPECT_EQ(custom_player_folder("abcdefghij", small, sizeof(small)), 0);
  EXPECT_STREQ(small, "");
}

// A guild id uses all 32 bits. 4000000000 is above 2147483647, so printing it as a signed number
// would give -294967296 and name a different folder.
TEST(CustomFolders, GuildIdsArePrintedUnsigned) {
  char out[64];
  custom_guild_folder(7u, out, sizeof(out));
  EXPECT_STREQ(out, "custom/guild/7/");
  custom_guild_folder(4000000000u, out, sizeof(out));
  EXPECT_STREQ(out, "custom/guild/4000000000/");
}

// ---- player names and guild tags ----

TEST(ActorNames, ThePlayerNameAndTheGuildTagAreTakenApart) {
  // The id packs up to four tag letters with the first in the lowest byte: OAK is 0x4f, 0x41,
  // 0x4b, which makes 0x4b414f. The colour is the code byte less 127, so 0x87 gives 8 and 0x90
  // gives 17. The position counts bytes of the raw name, including leading colour codes: two codes
  // and the six letters of Walker make 8.
  struct Case {
    const char* name;
    const char* player;
    size_t position;  // after the player name
    uint32_t guild_id;
    int32_t colour;
  } cases[] = {
      {"Mira \x87OAK", "mira", 4, 'O' | 'A' << 8 | 'K' << 16, 8},
      {"Mira \x87MIST", "mira", 4, 'M' | 'I' << 8 | 'S' << 16 | static_cast<uint32_t>('T') << 24, 8},
      {"Mira \x90Z", "mira", 4, 'Z', 17},
      {"\x86\x87Walker \x8fORV", "walker", 8, 'O' | 'R' << 8 | 'V' << 16, 16},
      {"Mira \x87", "mira", 4, 0, 0},         // a rest of two bytes: no guild
      {"Mira \x87TOOLONG", "mira", 4, 0, 0},  // seven bytes: none either
      {"Mira\x87TAG", "mira", 4, 0, 0},       // no blank before the code
      {"Mira XTAG", "mira xtag", 9, 0, 0},    // no colour code: all of it is the name
      {"Rat", "rat", 3, 0, 0},
      {"", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char player[PLAYER_NAME_SIZE] = "stale";
    EXPECT_EQ(player_name_from_actor_name(c.name, strlen(c.name), player), c.position);
    EXPECT_STREQ(player, c.player);
    // Both results start at 99, a value no case expects, so a name without a guild must set them
    // to 0 and not just return 0.
    uint32_t id = 99;
    int32_t colour = 99;
    EXPECT_EQ(guild_of_actor_name(c.name, &id, &colour), c.guild_id ? 1 : 0);
    EXPECT_EQ(id, c.guild_id);
    EXPECT_EQ(colour, c.colour);
  }
  // At most 31 characters of a long name.
  const std::string long_name(40, 'a');
  char player[PLAYER_NAME_SIZE];
  // The returned position is where the copying stopped, 31, and not the full length of 40; the
  // last byte of the buffer is kept for the terminating zero.
  EXPECT_EQ(player_name_from_actor_name(long_name.c_str(), long_name.size(), player), 31u);
  EXPECT_EQ(std::string(player), std::string(31, 'a'));
}

namespace {

// The test's equipped humanoid (type 20), and the same without its neck table (type 21). The
// "none" entries have meshes and pictures of their own here, so that wearing them would show.
std::string equipped_definition(int type, bool necks) {
  // The gaps in this data are what the tests lean on. Head 1 has a mesh but no skin, shirt 1 has
  // no sleeves, weapon 0 has no mesh, and weapon 47 is a glove with a mask. Eyes 12 exist although
  // numbers above 11 count as 0, and eyes 5 and 11 are absent. An entry added under a number that
  // a test takes for absent would break that test.
  std::string d = "<actor type=\"equipped\" id=\"" + std::to_string(type) +
                  "\"><skeleton>actors/human/medium.csf</skeleton>"
                  "<frames><CAL_idle>actors/human/idle.caf 0</CAL_idle><CAL_die1>actors/human/die.caf 1</CAL_die1>"
                  "</frames>"
                  "<head id=\"0\"><mesh>actors/human/human_head.cmf</mesh><skin>t/face.dds</skin>"
                  "<skinmask>t/face_mask.dds</skinmask></head>"
                  "<head id=\"1\"><mesh>actors/human/human_head.cmf</mesh><glow>none</glow></head>"
                  "<hskin id=\"0\"><hands>t/hands.dds</hands><head>t/skin_head.dds</head>"
                  "<torso>t/skin_torso.dds</torso>"
                  "<arms>t/skin_arms.dds</arms><legs>t/skin_legs.dds</legs><feet>t/skin_feet.dds</feet></hskin>"
                  "<hair id=\"0\">t/hair.dds</hair>"
                  "<eyes id=\"0\">t/eyes0.dds</eyes><eyes id=\"3\">t/eyes3.dds</eyes>"
                  "<eyes id=\"12\">t/eyes12.dds</eyes>"
                  "<shirt id=\"0\"><mesh>actors/human/human_torso.cmf</mesh><torso>t/shirt.dds</torso>"
                  "<arms>t/sleeves.dds</arms><torsomask>t/shirt_mask.dds</torsomask>"
                  "<armsmask>t/sleeves_mask.dds</armsmask></shirt>"
                  "<shirt id=\"1\"><mesh>actors/human/human.cmf</mesh><torso>t/robe.dds</torso></shirt>"
                  "<legs id=\"0\"><mesh>actors/human/human_legs.cmf</mesh><skin>t/legs.dds</skin>"
                  "<legsmask>t/legs_mask.dds</legsmask></legs>"
                  "<boots id=\"0\"><mesh>actors/human/human_feet.cmf</mesh><skin>t/boots.dds</skin>"
                  "<bootsmask>t/boots_mask.dds</bootsmask></boots>"
                  "<cape id=\"0\"><mesh>actors/human/cape.cmf</mesh><skin>t/cape.dds</skin></cape>"
                  "<cape id=\"30\"><mesh>actors/human/cape.cmf</mesh><skin>t/no_cape.dds</skin></cape>"
                  "<helmet id=\"0\"><mesh>actors/human/helmet.cmf</mesh><skin>t/helmet.dds</skin></helmet>"
                  "<helmet id=\"20\"><mesh>actors/human/helmet.cmf</mesh><skin>t/no_helmet.dds</skin></helmet>"
                  "<shield id=\"0\"><mesh>actors/human/shield.cmf</mesh><skin>t/shield.dds</skin></shield>"
                  "<shield id=\"11\"><mesh>actors/human/shield.cmf</mesh><skin>t/no_shield.dds</skin></shield>"
                  "<weapon id=\"0\" unarmed=\"1\"><skin>t/fist.dds</skin></weapon>"
                  "<weapon id=\"1\"><mesh>actors/human/sword.cmf</mesh><skin>t/sword.dds</skin><glow>ice</glow>"
                  "</weapon>"
                  "<weapon id=\"15\"><mesh>actors/human/sword.cmf</mesh><skin>t/fire.dds</skin><glow>fire</glow>"
                  "</weapon>"
                  "<weapon id=\"47\"><mesh>actors/human/gauntlet.cmf</mesh><skin>t/glove.dds</skin>"
                  "<skinmask>t/glove_mask.dds</skinmask></weapon>";
  // Leaving out the neck entries is the one difference between the two types, so a refusal of type
  // 21 can be put down to the missing neck table alone.
  if (necks)
    d += "<neck id=\"0\"><mesh>actors/human/neck.cmf</mesh><skin>t/no_neck.dds</skin></neck>"
         "<neck id=\"1\"><mesh>actors/human/neck.cmf</mesh><skin>t/neck.dds</skin></neck>";
  return d + "</actor>";
}

constexpr int EQUIPPED = 20;
constexpr int OLD = 21;
constexpr int ID = 7;

// A copy of an equipped actor taken under the registry lock, with the meshes its model wears.
struct seen_actor {
  // Stays false when no actor has the id. The other members then keep their empty values, so a
  // test should check this first wherever an empty texture or mesh set would also pass.
  bool found = false;
  actor_record a{};
  enhanced_actor e{};
  std::set<int> worn;  // core mesh ids
  std::string texture(int slot) const { return e.textures.name[slot]; }
};

// Copies what the tests compare while the registry is held, so that they can look at it afterwards
// without the lock. The worn set comes from the Cal3D model itself and not from the mesh numbers
// noted in the enhanced record, because the two differ for "none" items: their mesh is noted but
// not attached.
seen_actor look_at(int id) {
  seen_actor s;
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
  if (!token) return s;
  s.found = true;
  s.a = *actor;
  if (actor->enhanced) s.e = *actor->enhanced;
  // getMesh takes a core mesh id and gives null when that mesh is not attached, so going through
  // all ids of the core model yields exactly the attached ones. An actor without a model leaves
  // the set empty.
  if (actor->cal_model)
    for (int mesh = 0; mesh < actor->cal_model->getCoreModel()->getCoreMeshCount(); ++mesh)
      if (actor->cal_model->getMesh(mesh)) s.worn.insert(mesh);
  // The release comes after the mesh walk, since the walk still follows pointers of the live
  // actor. From here on the tests use the copies.
  release_actor_registry(token);
  return s;
}

// Looked up afresh on each call, because SetUp clears and reloads the definitions for every test.
const actor_definition* equipped() { return actor_def_for_type(EQUIPPED); }
// This helper and the four below follow the looked-up entry without a null check, so they may be
// asked only for ids that equipped_definition contains, such as cape 0 or 30.
int cape_mesh(int id) { return actor_def_cape(equipped(), id)->mesh_index; }
int helmet_mesh(int id) { return actor_def_helmet(equipped(), id)->mesh_index; }
int shield_mesh(int id) { return actor_def_shield(equipped(), id)->mesh_index; }
int neck_mesh(int id) { return actor_def_neck(equipped(), id)->mesh_index; }
int weapon_mesh(int id) { return actor_def_weapon(equipped(), id)->mesh_index; }
// The four meshes that remain when every optional item is off. Tests add the expected items to
// this set and compare it whole, so a mesh attached by mistake fails as well as one that is
// missing.
std::set<int> body_meshes(int shirt = 0) {
  return {actor_def_head(equipped(), 0)->mesh_index, actor_def_shirt(equipped(), shirt)->mesh_index,
          actor_def_legs(equipped(), 0)->mesh_index, actor_def_boots(equipped(), 0)->mesh_index};
}

// A player of the test's type wearing everything: shield 0, sword, cape 0, helmet 0, neck 1.
EquippedPlayer dressed() {
  EquippedPlayer p;
  p.id = ID;
  p.x = 20;
  p.y = 30;
  p.heading = 90;
  // The look is filled by position: the type first, then the part numbers. The 3 picks the eyes,
  // and the two ones pick sword 1 and neck 1; the rest take entry 0. A change in the order of the
  // fields would dress the actor differently without a compile error.
  p.look = {EQUIPPED, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 3, 1};
  p.name = "Mira";
  // Tag and colour are joined to the name in the message: colour 8 becomes the byte 127 + 8 =
  // 0x87, so the client receives "Mira \x87OAK" and takes it apart again.
  p.guild_tag = "OAK";
  p.guild_colour = 8;
  return p;
}
// The same in nothing: the "none" number of every worn item.
EquippedPlayer bare() {
  EquippedPlayer p = dressed();
  // The "none" number differs by item: 11 for the shield, 30 for the cape, 20 for the helmet and 0
  // for the neck. Weapon 0 is the unarmed hand, which has a picture but no mesh. Here 0 would mean
  // a real shield, cape or helmet.
  p.look.shield = 11;
  p.look.weapon = 0;
  p.look.cape = 30;
  p.look.helmet = 20;
  p.look.neck = 0;
  return p;
}

// Hands the payload straight to the message dispatcher without a connection, so the effect can be
// checked on the next line. The frame tests further down send the same payloads over the wire.
void send(const EquippedPlayer& p) { dispatch(ADD_NEW_ENHANCED_ACTOR, test_server::enhanced_actor_payload(p)); }
// Always addresses the actor with ID. Item numbers are those of the definition, so wearing cape 30
// is a queued change like any other even though it shows nothing.
void wear(int part, int item) {
  dispatch(ACTOR_WEAR_ITEM, test_server::wear_item_payload(ID, static_cast<uint8_t>(part), static_cast<uint8_t>(item)));
}
// The message names a body part and no item: whatever is worn there comes off.
void take_off(int part) {
  dispatch(ACTOR_UNWEAR_ITEM, test_server::unwear_item_payload(ID, static_cast<uint8_t>(part)));
}
// The 60 ms step's bookkeeping, which replays waiting changes.
void command_step() { update_actors_after_commands(); }

class EquippedActors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_localised_strings(); }
  void SetUp() override {
    // A fatal failure inside the helper returns from the helper only; the wrapper makes SetUp stop
    // too, so the test does not go on with a data folder that was not made.
    ASSERT_NO_FATAL_FAILURE(make_actor_data_folder("equipped_actors", &folder));
    orvane_test::write_file(folder + "/actor_defs/actor_defs.xml",
                            "<?xml version=\"1.0\"?><actors>" + equipped_definition(EQUIPPED, true) +
                                equipped_definition(OLD, false) + "</actors>");
    // The old definitions go first, so the tests see the two types written above and not some left
    // by another suite in the same program.
    clear_actor_definitions();
    ASSERT_EQ(load_actor_definitions(), 1);
    init_text_buffer();
    destroy_all_actors();
    // With -1 no actor counts as yours. Tests about sitting and the camera set the id themselves
    // before they send the actor.
    your_actor_id = -1;
    you_sit = 0;
    loop_time_ms = 100000;
    showcustomclothing = 1;
    caps_filter = 0;
    poor_man = 0;
    camera_reset_request = 0;
    // The notice about missing eyes is given once a run. Without this reset, whether the eyes test
    // sees it would depend on which tests ran before.
    reset_missing_eyes_notice();
  }
  // Actors go before the definitions they were built from. The data folder is set back to "./" at
  // the end, so that later suites do not look for their files in this test's folder.
  void TearDown() override {
    destroy_all_actors();
    your_actor_id = -1;
    you_sit = 0;
    clear_actor_definitions();
    cleanup_text_buffers();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  // A file of the data folder (its folders made).
  void put_file(const std::string& name) {
    // An empty file is enough, because the tests check which texture name is chosen and no picture
    // is read. The name is relative to the data folder and must not contain a single quote, which
    // would end the shell's quoting.
    const std::string path = folder + "/" + name;
    ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + path + "')\" && touch '" + path + "'").c_str()), 0);
  }
  std::string folder;
};

}  // namespace

TEST_F(EquippedActors, TheMessageBuildsTheActorFromItsParts) {
  EquippedPlayer p = dressed();
  p.cur_health = 44;
  // The scale travels as a whole number in which 16384 stands for 1.0, so 8192 must arrive as 0.5.
  p.scale_word = 8192;
  send(p);
  const seen_actor s = look_at(ID);
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.a.is_enhanced, 1);
  EXPECT_EQ(s.a.defer_item_changes, 1);
  EXPECT_EQ(s.a.actor_type, EQUIPPED);
  EXPECT_EQ(s.a.tile_x, 20);
  EXPECT_EQ(s.a.tile_y, 30);
  // Tiles are half a unit wide: tile 20 puts the actor at x = 10.0.
  EXPECT_DOUBLE_EQ(s.a.x, 10.0);
  EXPECT_FLOAT_EQ(s.a.rot_z, 90.0f);
  EXPECT_FLOAT_EQ(s.a.scale, 0.5f);
  EXPECT_EQ(s.a.cur_health, 44);
  EXPECT_EQ(s.a.max_health, 60);
  EXPECT_EQ(s.a.kind, 1);
  EXPECT_STREQ(s.a.name, "Mira \x87OAK");
  EXPECT_EQ(s.a.cur_weapon, 1);
  EXPECT_EQ(s.a.cur_shield, 0);
  EXPECT_EQ(s.a.attached_actor_id, -1) << "mount 255 is none";
  EXPECT_EQ(s.e.guild_id, 'O' | 'A' << 8 | 'K' << 16);
  EXPECT_EQ(s.e.guild_colour, 8);
  // Sword 1 has the glow "ice" in the definition. The enhanced record keeps it as a float, hence
  // the cast.
  EXPECT_FLOAT_EQ(s.e.weapon_glow, static_cast<float>(GLOW_ICE));

  // Every texture slot, by its role.
  const std::pair<int, const char*> slots[] = {
      {ACTOR_PART_TROUSERS, "t/legs.dds"},       {ACTOR_PART_TROUSERS_MASK, "t/legs_mask.dds"},
      {ACTOR_PART_BOOTS, "t/boots.dds"},         {ACTOR_PART_BOOTS_MASK, "t/boots_mask.dds"},
      {ACTOR_PART_TORSO, "t/shirt.dds"},         {ACTOR_PART_ARMS, "t/sleeves.dds"},
      {ACTOR_PART_TORSO_MASK, "t/shirt_mask.dds"}, {ACTOR_PART_ARMS_MASK, "t/sleeves_mask.dds"},
      {ACTOR_PART_HANDS, "t/hands.dds"},         {ACTOR_PART_HEAD, "t/face.dds"},
      {ACTOR_PART_GLOVE, ""},                    {ACTOR_PART_HEAD_MASK, "t/face_mask.dds"},
      {ACTOR_PART_HEAD_BASE, "t/skin_head.dds"}, {ACTOR_PART_TORSO_BASE, "t/skin_torso.dds"},
      {ACTOR_PART_ARMS_BASE, "t/skin_arms.dds"}, {ACTOR_PART_LEGS_BASE, "t/skin_legs.dds"},
      {ACTOR_PART_FEET_BASE, "t/skin_feet.dds"}, {ACTOR_PART_HAIR, "t/hair.dds"},
      {ACTOR_PART_EYES, "t/eyes3.dds"},          {ACTOR_PART_WEAPON, "t/sword.dds"},
      {ACTOR_PART_SHIELD, "t/shield.dds"},       {ACTOR_PART_HELMET, "t/helmet.dds"},
      {ACTOR_PART_NECK, "t/neck.dds"},           {ACTOR_PART_CAPE, "t/cape.dds"},
      {ACTOR_PART_HANDS_BASE, "t/hands.dds"},
  };
  // The base slots come from the skin entry and the others from the worn items. With no glove on,
  // the skin's hands picture fills both the hands slot and its base, and the glove slot stays
  // empty.
  for (const auto& [slot, name] : slots) EXPECT_EQ(s.texture(slot), name) << "slot " << slot;

  std::set<int> worn = body_meshes();
  worn.insert({cape_mesh(0), helmet_mesh(0), shield_mesh(0), weapon_mesh(1), neck_mesh(1)});
  EXPECT_EQ(s.worn, worn);
  EXPECT_EQ(s.e.head_mesh, actor_def_head(equipped(), 0)->mesh_index);
  EXPECT_EQ(s.e.weapon_mesh, weapon_mesh(1));
  EXPECT_EQ(s.e.neck_mesh, neck_mesh(1));
  EXPECT_EQ(s.a.cur_anim.anim_index, equipped()->frames[FRAME_IDLE].anim_index);
}

TEST_F(EquippedActors, NoneIndicesAttachNothing) {
  send(bare());
  const seen_actor s = look_at(ID);
  ASSERT_TRUE(s.found);
  // Comparing the whole set matters here: the "none" entries of cape, helmet, shield and neck do
  // have meshes in the test's data, so treating one as a real item would add a mesh.
  EXPECT_EQ(s.worn, body_meshes()) << "no cape, helmet, shield, weapon or neck";
  for (int slot : {ACTOR_PART_CAPE, ACTOR_PART_HELMET, ACTOR_PART_SHIELD, ACTOR_PART_NECK})
    EXPECT_EQ(s.texture(slot), "") << slot;
  EXPECT_EQ(s.texture(ACTOR_PART_WEAPON), "t/fist.dds") << "the bare hand's picture, in a region no mesh shows";
  // The "none" entries' meshes are recorded, not worn.
  EXPECT_EQ(s.e.cape_mesh, cape_mesh(30));
  EXPECT_EQ(s.e.helmet_mesh, helmet_mesh(20));
  EXPECT_EQ(s.e.shield_mesh, shield_mesh(11));
  EXPECT_EQ(s.e.neck_mesh, neck_mesh(0));
  // Weapon 0 has no mesh in the definition, so there is nothing to note and the field holds -1,
  // unlike the other four items.
  EXPECT_EQ(s.e.weapon_mesh, -1);
  EXPECT_EQ(s.a.cur_shield, 11);
  EXPECT_EQ(s.a.cur_weapon, 0);
}

TEST_F(EquippedActors, PartNumbersTheDataDoesNotHaveMeanNone) {
  // The cases are of two kinds: numbers past the end of a table, such as shirt 200, which must not
  // be read at all, and numbers within a table that have no entry, such as shirt 7. Both must
  // leave the slot empty and still add the actor.
  struct Case {
    const char* what;
    uint8_t test_server::PlayerLook::*field;
    uint8_t value;
    int slot;          // the texture slot left empty
    int (*mesh)();     // the mesh not worn, or null
  } cases[] = {
      {"a shirt beyond the table", &test_server::PlayerLook::shirt, 200, ACTOR_PART_TORSO,
       [] { return actor_def_shirt(equipped(), 0)->mesh_index; }},
      {"an absent shirt", &test_server::PlayerLook::shirt, 7, ACTOR_PART_TORSO,
       [] { return actor_def_shirt(equipped(), 0)->mesh_index; }},
      {"legs beyond the table", &test_server::PlayerLook::legs, 99, ACTOR_PART_TROUSERS,
       [] { return actor_def_legs(equipped(), 0)->mesh_index; }},
      {"absent hair", &test_server::PlayerLook::hair, 5, ACTOR_PART_HAIR, nullptr},
      {"a skin beyond the table", &test_server::PlayerLook::skin, 10, ACTOR_PART_HANDS_BASE, nullptr},
      {"an absent shield", &test_server::PlayerLook::shield, 5, ACTOR_PART_SHIELD, [] { return shield_mesh(0); }},
      {"a cape beyond the table", &test_server::PlayerLook::cape, 250, ACTOR_PART_CAPE, [] { return cape_mesh(0); }},
      {"an absent helmet", &test_server::PlayerLook::helmet, 99, ACTOR_PART_HELMET, [] { return helmet_mesh(0); }},
      {"a weapon beyond the table", &test_server::PlayerLook::weapon, 120, ACTOR_PART_WEAPON,
       [] { return weapon_mesh(1); }},
      {"a neck beyond the table", &test_server::PlayerLook::neck, 200, ACTOR_PART_NECK, [] { return neck_mesh(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EquippedPlayer p = dressed();
    // The pointer to member picks the one field to spoil; the rest of the look stays valid, so the
    // empty slot can only come from the number under test.
    p.look.*c.field = c.value;
    send(p);
    const seen_actor s = look_at(ID);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.texture(c.slot), "");
    // Hair and skin are pictures without a mesh of their own, so their cases have no function
    // here.
    if (c.mesh) EXPECT_EQ(s.worn.count(c.mesh()), 0u);
    destroy_all_actors();
  }
}

TEST_F(EquippedActors, EyesBeyondElevenCountAsTheFirstAndMissingEyesAreToldOnce) {
  // 11 is still a valid number but has no entry, so the slot is empty and the notice is given. 12
  // does have an entry in the data, which shows that the limit decides and not the table: it falls
  // back to eyes 0, and so does 255.
  struct Case {
    uint8_t eyes;
    const char* texture;
  } cases[] = {{0, "t/eyes0.dds"}, {3, "t/eyes3.dds"}, {11, ""}, {12, "t/eyes0.dds"}, {255, "t/eyes0.dds"}};
  LogWatch log;
  const int lines_before = last_text_line;
  for (const Case& c : cases) {
    EquippedPlayer p = dressed();
    p.look.eyes = c.eyes;
    send(p);
    EXPECT_EQ(look_at(ID).texture(ACTOR_PART_EYES), c.texture) << int(c.eyes);
    destroy_all_actors();
  }
  send(dressed());
  EquippedPlayer missing = dressed();
  missing.look.eyes = 5;
  // A second id, so that this actor is added beside the one with good eyes. Eyes 5 are missing as
  // 11 were in the loop, yet the counts below must stay at one.
  missing.id = ID + 1;
  send(missing);
  EXPECT_EQ(log.count("Looks like we compiled with NEW_EYES but do not have the textures"), 1u) << "once a run";
  EXPECT_EQ(last_text_line, lines_before + 1) << "and once in the console";
}

TEST_F(EquippedActors, CustomTexturesComeFromThePlayerThenTheGuildThenTheStock) {
  // The guild's folder is named by the packed number and not by the letters: OAK is 4931919.
  const uint32_t oak = 'O' | 'A' << 8 | 'K' << 16;
  const std::string guild = "custom/guild/" + std::to_string(oak) + "/";
  struct Case {
    const char* what;
    bool player_file, guild_file;
    int show, kind;
    std::string torso;
  } cases[] = {
      {"the player's own", true, true, 1, 1, "custom/player/mira/t/shirt.dds"},
      {"the guild's", false, true, 1, 1, guild + "t/shirt.dds"},
      {"the stock one", false, false, 1, 1, "t/shirt.dds"},
      {"custom clothing switched off", true, true, 0, 1, "t/shirt.dds"},
      {"a non-player character never", true, true, 1, 2, "t/shirt.dds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without custom files; otherwise the player's file from the first case would
    // still win in the second, where the guild's is expected.
    std::system(("rm -rf '" + folder + "/custom'").c_str());
    if (c.player_file) put_file("custom/player/mira/t/shirt.dds");
    if (c.guild_file) put_file(guild + "t/shirt.dds");
    showcustomclothing = c.show;
    EquippedPlayer p = dressed();
    p.kind = static_cast<int8_t>(c.kind);
    send(p);
    const seen_actor s = look_at(ID);
    EXPECT_EQ(s.texture(ACTOR_PART_TORSO), c.torso);
    // The choice is made texture by texture. No case makes a custom file for the sleeves, so they
    // stay stock even when the torso of the same shirt is replaced.
    EXPECT_EQ(s.texture(ACTOR_PART_ARMS), "t/sleeves.dds") << "only the parts that have a file";
    destroy_all_actors();
  }
  // A player name that is no plain name never makes a path.
  std::system(("rm -rf '" + folder + "/custom'").c_str());
  put_file("custom/player/mira/t/shirt.dds");
  EquippedPlayer odd = dressed();
  // The guild's folder was removed just above, so the tag OAK, still part of the name, cannot
  // supply the shirt and the stock one is the only right answer.
  odd.name = "../Mira";
  send(odd);
  EXPECT_EQ(look_at(ID).texture(ACTOR_PART_TORSO), "t/shirt.dds");
}

// The wear message finds the guild folder under the id printed unsigned, as creation does:
// a tag whose last letter is above 127 makes an id above 2147483647.
TEST_F(EquippedActors, WearMessagesUseTheGuildFolderOfCreation) {
  EquippedPlayer p = dressed();
  p.guild_tag = "ABC\xe9";
  // The four bytes make 0xe9434241, which is 3913499201 unsigned but -381468095 when read as
  // signed. The u on 0xe9 keeps the shift into the top bit unsigned.
  const uint32_t big = 'A' | 'B' << 8 | 'C' << 16 | 0xe9u << 24;
  put_file("custom/guild/" + std::to_string(big) + "/t/cape.dds");
  // The actor is created without a cape, so the custom cape below can have come only from the wear
  // message. No command step is needed to see it, as pictures change at once.
  p.look.cape = 30;
  send(p);
  EXPECT_EQ(look_at(ID).e.guild_id, big);
  wear(parts::CAPE, 0);
  EXPECT_EQ(look_at(ID).texture(ACTOR_PART_CAPE), "custom/guild/" + std::to_string(big) + "/t/cape.dds");
}

TEST_F(EquippedActors, FrameCodesPosesAndNames) {
  // Frame codes set the pose an actor appears in. Sitting is tried once as you and once as
  // another, because only your own actor may change you_sit. Code 13 for yourself clears it and is
  // still logged as unknown.
  struct Case {
    const char* what;
    uint8_t frame;
    bool yours;
    int you_sit_after;      // -1: unchanged from 5
    const char* logged;     // "" none
    uint8_t ranged, fighting, sitting, dead;
  } cases[] = {
      {"code 10 takes aim", 10, false, -1, "", 1, 0, 0, 0},
      {"code 5 is unknown here", 5, false, -1, "Unknown frame 5 - Mira", 0, 0, 0, 0},
      {"code 15 fights", 15, false, -1, "", 0, 1, 0, 0},
      {"code 14 seats you", 14, true, 1, "", 0, 0, 1, 0},
      {"code 14 seats another", 14, false, -1, "", 0, 0, 1, 0},
      {"code 13 stands you up", 13, true, 0, "Unknown frame 13", 0, 0, 0, 0},
      {"code 0 walks you", 0, true, 0, "", 0, 0, 0, 0},
      {"code 3 is dead", 3, false, -1, "", 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    your_actor_id = c.yours ? ID : -1;
    // 5 is neither of the values the code sets, 0 and 1, so an untouched you_sit can be told from
    // one that was written.
    you_sit = 5;
    camera_reset_request = 0;
    LogWatch log;
    EquippedPlayer p = dressed();
    p.frame = c.frame;
    send(p);
    const seen_actor s = look_at(ID);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(you_sit, c.you_sit_after < 0 ? 5 : c.you_sit_after);
    if (c.logged[0]) EXPECT_TRUE(log.has(c.logged)) << log.text();
    // The reverse check: a case that expects no message fails if any unknown frame was logged.
    EXPECT_FALSE(log.has("Unknown frame") && !c.logged[0]) << log.text();
    EXPECT_EQ(s.a.ranged_stance, c.ranged);
    EXPECT_EQ(s.a.fighting, c.fighting);
    EXPECT_EQ(s.a.sitting, c.sitting);
    EXPECT_EQ(s.a.dead, c.dead);
    EXPECT_EQ(camera_reset_request, c.yours ? 1 : 0) << "the camera jumps to your new actor";
    destroy_all_actors();
  }
  your_actor_id = -1;

  // Names: 30 characters are refused and kept empty; all capitals are lowered with the caps
  // filter; players go into the tab completion, non-player characters do not.
  LogWatch log;
  EquippedPlayer p = dressed();
  // Without a tag the name is exactly the 30 letters set below, the length reported after the
  // slash in the log line.
  p.guild_tag.clear();
  p.name = std::string(30, 'x');
  send(p);
  EXPECT_STREQ(look_at(ID).a.name, "");
  EXPECT_TRUE(log.has(std::string(namelen_str) + " (20): " + std::string(30, 'x') + "/30")) << log.text();
  destroy_all_actors();
  caps_filter = 1;
  p.name = "SHOUTER";
  send(p);
  EXPECT_STREQ(look_at(ID).a.name, "shouter");
  caps_filter = 0;
  destroy_all_actors();
  p.name = "Zyxwvu";
  p.guild_tag = "T";
  send(p);
  int kind = 0;
  end_completion();
  const char* completed = find_completion("Zyx", 3, &kind);
  ASSERT_NE(completed, nullptr);
  // The tab completion gets the player name alone: the colour code and the tag T that were sent
  // with it are not part of the word.
  EXPECT_STREQ(completed, "Zyxwvu");
  destroy_all_actors();
  p.name = "Qwertzu";
  p.kind = 2;
  send(p);
  end_completion();
  EXPECT_EQ(find_completion("Qwer", 4, &kind), nullptr);
}

TEST_F(EquippedActors, ARiderGetsItsMountAndFightsOnIt) {
  // The mount's type is put straight into the table and not read from the XML. It has a type and a
  // step duration but no skeleton or meshes, which is enough for the state checked here.
  actors_defs[60] = actor_definition{};
  actors_defs[60].actor_type = 60;
  actors_defs[60].step_duration = 200;
  EquippedPlayer p = dressed();
  p.mount = 60;
  p.frame = 15;
  send(p);
  const seen_actor rider = look_at(ID);
  // A mount is an actor of its own, registered under the rider's id plus MOUNT_ID_OFFSET, and the
  // rider points to it by that id.
  const seen_actor mount = look_at(ID + MOUNT_ID_OFFSET);
  ASSERT_TRUE(mount.found);
  EXPECT_EQ(rider.a.attached_actor_id, ID + MOUNT_ID_OFFSET);
  EXPECT_EQ(mount.a.fighting, 1) << "code 15 also sets the mount fighting";
  // Blanked again, so that type 60 is not left defined for the tests that follow.
  actors_defs[60] = actor_definition{};
}

TEST_F(EquippedActors, ChangesWaitForTheCommandStepInTheirOrder) {
  send(bare());
  // Put on: the pictures change at once, the meshes at the next step.
  wear(parts::HELMET, 0);
  // Two different parts wait together, which shows that one change does not push out another.
  // Until the step the actor has the new pictures but still the old meshes.
  wear(parts::SHIELD, 0);
  seen_actor s = look_at(ID);
  EXPECT_EQ(s.texture(ACTOR_PART_HELMET), "t/helmet.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_SHIELD), "t/shield.dds");
  EXPECT_EQ(s.a.item_change_count, 2);
  EXPECT_EQ(s.worn, body_meshes());
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.a.item_change_count, 0);
  EXPECT_EQ(s.a.defer_item_changes, 1);
  std::set<int> dressed_meshes = body_meshes();
  dressed_meshes.insert({helmet_mesh(0), shield_mesh(0)});
  EXPECT_EQ(s.worn, dressed_meshes);
  EXPECT_EQ(s.a.cur_shield, 0);
  EXPECT_EQ(s.e.helmet_mesh, helmet_mesh(0));

  // Taken off with nothing waiting: at once.
  take_off(parts::HELMET);
  s = look_at(ID);
  EXPECT_EQ(s.texture(ACTOR_PART_HELMET), "");
  EXPECT_EQ(s.worn.count(helmet_mesh(0)), 0u);
  // Taking an item off sets the noted mesh to -1, whereas creating the actor with the "none"
  // number notes that entry's mesh. Either way nothing is attached.
  EXPECT_EQ(s.e.helmet_mesh, -1);

  // Put on and off again before a step: the taking off waits behind the putting on, so the
  // step ends with the helmet off.
  wear(parts::HELMET, 0);
  take_off(parts::HELMET);
  // The taking off must not overtake. Applied at once, it would find no helmet, and the step would
  // then put the waiting one on for good.
  EXPECT_EQ(look_at(ID).a.item_change_count, 2);
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.worn.count(helmet_mesh(0)), 0u);
  EXPECT_EQ(s.texture(ACTOR_PART_HELMET), "");

  // A new shirt swaps the torso's mesh; legs, boots and neck alike.
  wear(parts::SHIRT, 1);
  wear(parts::NECK, 1);
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.worn.count(actor_def_shirt(equipped(), 0)->mesh_index), 0u);
  EXPECT_EQ(s.worn.count(actor_def_shirt(equipped(), 1)->mesh_index), 1u);
  EXPECT_EQ(s.worn.count(neck_mesh(1)), 1u);
  EXPECT_EQ(s.texture(ACTOR_PART_TORSO), "t/robe.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_ARMS), "") << "the robe has no sleeves of its own";
  // Unknown body parts and ids change nothing.
  wear(9, 1);
  take_off(4);
  // There is no actor 99, so the message must find nothing and leave the queue of the actor with
  // ID alone.
  dispatch(ACTOR_WEAR_ITEM, test_server::wear_item_payload(99, parts::HELMET, 0));
  EXPECT_EQ(look_at(ID).a.item_change_count, 0);
}

TEST_F(EquippedActors, TheSeventeenthChangeIsAppliedAtOnce) {
  send(bare());
  // Fills the queue to its 16 places with alternating capes. Even rounds ask for 30, which is
  // none, and odd ones for cape 0; the last round, 15, is odd, so replaying them in order must end
  // with the cape on.
  for (int i = 0; i < 16; ++i) wear(parts::CAPE, i % 2 ? 0 : 30);
  seen_actor s = look_at(ID);
  EXPECT_EQ(s.a.item_change_count, 16);
  EXPECT_EQ(s.worn.count(cape_mesh(0)), 0u);
  wear(parts::HELMET, 0);
  s = look_at(ID);
  EXPECT_EQ(s.a.item_change_count, 16) << "not queued";
  EXPECT_EQ(s.worn.count(helmet_mesh(0)), 1u) << "worn at once";
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.worn.count(cape_mesh(0)), 1u) << "the last cape change put it on";
  EXPECT_EQ(s.worn.count(helmet_mesh(0)), 1u);

  // A seventeenth change of a part that is waiting already: the step must not replay the
  // older ones over it, while the other parts' changes still wait.
  for (int i = 0; i < 15; ++i) wear(parts::CAPE, i % 2 ? 30 : 0);
  // Fifteen cape changes, the last of them cape 0, and this shield fill the 16 places again.
  // Taking the cape off is then the seventeenth: it acts at once and drops the fifteen waiting
  // cape changes, leaving a count of 1. If they stayed, the step would put cape 0 back on.
  wear(parts::SHIELD, 0);
  take_off(parts::CAPE);
  s = look_at(ID);
  EXPECT_EQ(s.worn.count(cape_mesh(0)), 0u) << "taken off at once";
  EXPECT_EQ(s.a.item_change_count, 1) << "the shield still waits";
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.worn.count(cape_mesh(0)), 0u) << "the cape stays off";
  EXPECT_EQ(s.texture(ACTOR_PART_CAPE), "");
  EXPECT_EQ(s.worn.count(shield_mesh(0)), 1u);
}

TEST_F(EquippedActors, GlovesPaintTheHandsAndTakingThemOffBaresThem) {
  EquippedPlayer p = bare();
  // Weapon 47 is a glove: its skin and mask go into the hands and glove slots and not into the
  // weapon slot, while its mesh is attached as a weapon's is. The base hands stay stored, which is
  // what lets them come back when the glove goes.
  p.look.weapon = 47;
  send(p);
  seen_actor s = look_at(ID);
  EXPECT_EQ(s.texture(ACTOR_PART_HANDS), "t/glove.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_GLOVE), "t/glove_mask.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_HANDS_BASE), "t/hands.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_WEAPON), "") << "no weapon picture of its own";
  EXPECT_EQ(s.worn.count(weapon_mesh(47)), 1u);
  take_off(parts::WEAPON);
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.texture(ACTOR_PART_HANDS), "t/hands.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_GLOVE), "");
  EXPECT_EQ(s.worn.count(weapon_mesh(47)), 0u);
  // Taking a weapon off leaves number 0, the unarmed hand, and not a mark for "nothing".
  EXPECT_EQ(s.a.cur_weapon, 0);
  wear(parts::WEAPON, 47);
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.texture(ACTOR_PART_HANDS), "t/glove.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_GLOVE), "t/glove_mask.dds");
  // A sword put on over the glove takes the glove's place.
  wear(parts::WEAPON, 1);
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.texture(ACTOR_PART_HANDS), "t/hands.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_WEAPON), "t/sword.dds");
  EXPECT_EQ(s.worn.count(weapon_mesh(47)), 0u);
  EXPECT_EQ(s.worn.count(weapon_mesh(1)), 1u);
}

TEST_F(EquippedActors, WeaponsGlowByTheirKind) {
  struct Case {
    int weapon;
    int effect;  // -1 none
  } cases[] = {{10, EC_STAFF_EFFECT + 1}, {11, EC_STAFF_EFFECT},     {15, EC_SWORD_EFFECT + 7},
               {36, EC_SWORD_EFFECT + 7}, {17, EC_SWORD_EFFECT + 8}, {34, EC_SWORD_EFFECT + 8},
               {20, EC_SWORD_EFFECT + 9}, {35, EC_SWORD_EFFECT + 9}, {51, EC_SWORD_EFFECT + 2},
               {52, EC_SWORD_EFFECT + 1}, {53, EC_SWORD_EFFECT + 3}, {54, EC_SWORD_EFFECT + 4},
               {55, EC_SWORD_EFFECT + 5}, {57, EC_SWORD_EFFECT + 6}, {1, -1},
               {12, -1},                  {14, -1},                  {56, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    // A bare record on the stack is enough, since the effect depends on the weapon number alone;
    // these weapons need not exist in the test's definition.
    actor_record actor{};
    start_weapon_effect(&actor, c.weapon);
    int total = 0;
    // Goes through the whole range of weapon effects and adds them up, so a weapon that starts the
    // right glow and a second one as well fails on the total.
    for (int kind = EC_SWORD_EFFECT; kind <= EC_STAFF_EFFECT + 1; ++kind) {
      const int n = ec_actor_effects_of_kind(&actor, kind);
      total += n;
      if (kind == c.effect) EXPECT_EQ(n, 1);
    }
    EXPECT_EQ(total, c.effect < 0 ? 0 : 1);
    if (c.effect >= 0) EXPECT_EQ(ec_actor_effect_level_of_detail(&actor, c.effect), 10);
    // The effects belong to this record and must be let go before it leaves its scope. The next
    // round's record may well lie at the same address.
    ec_release_actor(&actor);
  }
  poor_man = 1;
  actor_record actor{};
  start_weapon_effect(&actor, 15);
  EXPECT_EQ(ec_actor_effect_level_of_detail(&actor, EC_SWORD_EFFECT + 7), 6) << "fewer particles for the poor man";
  ec_release_actor(&actor);
  poor_man = 0;

  // The actor's own: started with the model, recalled when the weapon comes off.
  EquippedPlayer p = bare();
  p.look.weapon = 15;
  send(p);
  // Asks about the live actor under the registry lock and not about a copy from look_at, because
  // the effects were started for the actor itself. -1 means the actor is missing, which is kept
  // apart from an actor without a glow.
  auto glows = [] {
    actor_record* actor = nullptr;
    actor_registry_token token = acquire_registry_actor_by_id(ID, &actor);
    const int n = actor ? ec_actor_effects_of_kind(actor, EC_SWORD_EFFECT + 7) : -1;
    release_actor_registry(token);
    return n;
  };
  EXPECT_EQ(glows(), 1);
  EXPECT_FLOAT_EQ(look_at(ID).e.weapon_glow, static_cast<float>(GLOW_FIRE));
  take_off(parts::WEAPON);
  EXPECT_EQ(glows(), 0) << "at once, before the step";
  wear(parts::WEAPON, 15);
  EXPECT_EQ(glows(), 0) << "waits for the step";
  command_step();
  EXPECT_EQ(glows(), 1);
}

TEST_F(EquippedActors, AShieldStaysOnWhileItsBearerAims) {
  send(dressed());
  {
    actor_record* actor = nullptr;
    actor_registry_token token = acquire_registry_actor_by_id(ID, &actor);
    actor->ranged_stance = 1;
    release_actor_registry(token);
  }
  // The queue is empty, so this would normally act at once. The ranged stance makes it wait
  // instead, and a step taken while aiming leaves it waiting; the first step after the stance is
  // lowered carries it out.
  take_off(parts::SHIELD);
  seen_actor s = look_at(ID);
  EXPECT_EQ(s.worn.count(shield_mesh(0)), 1u);
  EXPECT_EQ(s.a.item_change_count, 1);
  command_step();
  EXPECT_EQ(look_at(ID).worn.count(shield_mesh(0)), 1u) << "not while aiming";
  {
    actor_record* actor = nullptr;
    actor_registry_token token = acquire_registry_actor_by_id(ID, &actor);
    actor->ranged_stance = 0;
    release_actor_registry(token);
  }
  command_step();
  s = look_at(ID);
  EXPECT_EQ(s.worn.count(shield_mesh(0)), 0u);
  // With the shield off, cur_shield holds the "none" number 11, because 0 is a real shield.
  EXPECT_EQ(s.a.cur_shield, 11);
}

TEST_F(EquippedActors, DefinitionsWithoutANeckTableAreRefused) {
  LogWatch log;
  EquippedPlayer p = dressed();
  p.look.type = OLD;
  send(p);
  EXPECT_FALSE(look_at(ID).found);
  EXPECT_TRUE(log.has("Actor definition 21 has no neck table")) << log.text();
  // The preview refuses such a type as the message does, and tells its caller with a null pointer.
  EXPECT_EQ(add_actor_interface(OLD, "Newbie", 0, 0, 0, 0, 10, 10, 0, 1, 0, 0, 0), nullptr);
  // Types that are negative or not defined are refused too.
  for (int type : {-3, 99}) {
    // A new watch for each type, so that the message about the first type cannot satisfy the check
    // of the second.
    LogWatch refused;
    p.look.type = static_cast<int8_t>(type);
    send(p);
    EXPECT_FALSE(look_at(ID).found);
    EXPECT_TRUE(refused.has("Illegal/missing enhanced actor definition " + std::to_string(type))) << refused.text();
  }
}

TEST_F(EquippedActors, ThePreviewOfTheNewCharacterScreen) {
  // The file is there on purpose: with custom clothing switched on and a matching name, a preview
  // that looked for custom textures would find it.
  put_file("custom/player/newbie/t/shirt.dds");
  // The 12 asks for eyes beyond eleven, so eyes 0 are expected although the data has an entry 12.
  // The last argument picks head 1, which has no picture, so the head shows the skin's.
  actor_record* preview = add_actor_interface(EQUIPPED, "Newbie", 0, 0, 12, 0, 40, 60, 45, 1.5f, 0, 0, 1);
  ASSERT_NE(preview, nullptr);
  const seen_actor s = look_at(0);
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.a.actor_id, 0);
  EXPECT_DOUBLE_EQ(s.a.x, 20.0);
  EXPECT_DOUBLE_EQ(s.a.y, 30.0);
  // The preview is lifted off the ground by a tiny amount, so the height is checked as a range and
  // not as an exact value.
  EXPECT_GT(s.a.z, 0.0);
  EXPECT_LT(s.a.z, 0.001);
  EXPECT_EQ(s.a.tile_x, 40);
  EXPECT_EQ(s.a.tile_y, 60);
  EXPECT_FLOAT_EQ(s.a.rot_z, 45.0f);
  EXPECT_FLOAT_EQ(s.a.scale, 1.5f);
  EXPECT_EQ(s.a.cur_health, 20);
  EXPECT_EQ(s.a.max_health, 20);
  EXPECT_EQ(s.a.kind, 1);
  EXPECT_EQ(s.a.busy, 1);
  EXPECT_EQ(s.a.is_enhanced, 1);
  EXPECT_STREQ(s.a.name, "Newbie");
  EXPECT_EQ(s.a.cur_anim.anim_index, -1);
  EXPECT_EQ(s.worn, body_meshes()) << "head, shirt, legs and boots";
  // The preview takes no numbers for these items and uses the "none" entries itself: their meshes
  // are noted here, while the worn set above shows that none is attached.
  EXPECT_EQ(s.e.neck_mesh, neck_mesh(0));
  EXPECT_EQ(s.e.helmet_mesh, helmet_mesh(20));
  EXPECT_EQ(s.e.cape_mesh, cape_mesh(30));
  EXPECT_EQ(s.e.shield_mesh, shield_mesh(11));
  EXPECT_EQ(s.texture(ACTOR_PART_TORSO), "t/shirt.dds") << "no custom clothing for a character not made yet";
  EXPECT_EQ(s.texture(ACTOR_PART_TORSO_BASE), "t/skin_torso.dds") << "the skin shows through the clothes";
  EXPECT_EQ(s.texture(ACTOR_PART_EYES), "t/eyes0.dds");
  EXPECT_EQ(s.texture(ACTOR_PART_HELMET), "");
  EXPECT_EQ(s.texture(ACTOR_PART_HEAD), "t/skin_head.dds") << "head 1 has no picture of its own";
}

// ---- frames as the demo world's server sends them ----

namespace {

// The same fixture with a test server and a connection added, so that messages arrive as frames
// and pass the length checks. The wire opens after the base has its definitions loaded and closes
// before the base removes the actors and definitions.
class EquippedActorFrames : public EquippedActors {
 protected:
  void SetUp() override {
    EquippedActors::SetUp();
    ASSERT_NO_FATAL_FAILURE(wire.open());
  }
  void TearDown() override {
    wire.close();
    EquippedActors::TearDown();
  }
  void receive_and_dispatch(size_t frames) { wire.receive_and_dispatch(frames); }
  server_frames wire;
  // A shorthand bound to a member of wire, so wire has to be declared before it.
  test_server::Server& server = wire.server;
};

}  // namespace

TEST_F(EquippedActorFrames, ForgedFramesAreDroppedAndGoodOnesAddTheActor) {
  const std::vector<uint8_t> good = test_server::enhanced_actor_payload(dressed());
  // The name starts at byte 28 and "Mira \x87OAK" has 9 bytes, so 37 is the place of its
  // terminating zero. A cut at 37 loses the zero and is refused, a cut at 38 keeps it, and a cut
  // at 40 adds the two bytes of the scale.
  const size_t name_end = 28 + strlen("Mira \x87OAK");
  struct Case {
    const char* what;
    uint8_t type;
    std::vector<uint8_t> payload;
    bool added;
    const char* logged;
  } cases[] = {
      {"29 bytes", ADD_NEW_ENHANCED_ACTOR, std::vector<uint8_t>(good.begin(), good.begin() + 29), false,
       "forged ADD_NEW_ENHANCED_ACTOR"},
      {"a name without its end", ADD_NEW_ENHANCED_ACTOR, std::vector<uint8_t>(good.begin(), good.begin() + name_end),
       false, "forged ADD_NEW_ENHANCED_ACTOR"},
      {"the name's end and nothing after it", ADD_NEW_ENHANCED_ACTOR,
       std::vector<uint8_t>(good.begin(), good.begin() + name_end + 1), true, nullptr},
      {"the name's end and a scale only", ADD_NEW_ENHANCED_ACTOR,
       std::vector<uint8_t>(good.begin(), good.begin() + name_end + 3), true, nullptr},
      {"the whole frame", ADD_NEW_ENHANCED_ACTOR, good, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A line of its own, so that this case's message is not folded into the last one's.
    LOG_WARNING("---- %s", c.what);
    LogWatch log;
    server.send(c.type, c.payload);
    receive_and_dispatch(1);
    const seen_actor s = look_at(ID);
    EXPECT_EQ(s.found, c.added);
    if (c.logged) EXPECT_TRUE(log.has(c.logged)) << log.text();
    // A frame that ends before the scale must come out at 1.0 like the whole one, and not at 0,
    // which would make the actor vanish.
    if (s.found) EXPECT_FLOAT_EQ(s.a.scale, 1.0f);
    destroy_all_actors();
  }
  // Short wear and unwear frames are dropped; whole ones reach the actor.
  server.send(ADD_NEW_ENHANCED_ACTOR, test_server::enhanced_actor_payload(bare()));
  // An id takes two bytes, low byte first. This frame stops before the item number and the next
  // one before the body part, so each is one byte short.
  server.send(ACTOR_WEAR_ITEM, {ID, 0, parts::HELMET});
  server.send(ACTOR_UNWEAR_ITEM, {ID, 0});
  server.send(ACTOR_WEAR_ITEM, test_server::wear_item_payload(ID, parts::HELMET, 0));
  // The frames are already sent, but they are judged when they are dispatched, so a watch started
  // here still sees both refusals.
  LogWatch log;
  receive_and_dispatch(4);
  EXPECT_GE(log.count("forged"), 2u) << log.text();
  EXPECT_EQ(look_at(ID).texture(ACTOR_PART_HELMET), "t/helmet.dds");
}

// Ids of 32768 and above come back negative from the add message, as the plain actors' do; the
// wear messages find them the same way.
TEST_F(EquippedActorFrames, HighIdsAreFoundByTheWearMessages) {
  EquippedPlayer p = bare();
  // The id has 16 bits on the wire: -2 goes out as 65534 and is read back as -2. If the wear
  // message read it unsigned, it would look for actor 65534 and find none.
  p.id = -2;
  server.send(ADD_NEW_ENHANCED_ACTOR, test_server::enhanced_actor_payload(p));
  server.send(ACTOR_WEAR_ITEM, test_server::wear_item_payload(-2, parts::CAPE, 0));
  receive_and_dispatch(2);
  const seen_actor s = look_at(-2);
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.texture(ACTOR_PART_CAPE), "t/cape.dds");
}
