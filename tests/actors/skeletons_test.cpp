// Bone-role tables: the known skeletons by file name, the guess for unknown ones, the generated
// models' skeletons, and the role look-up for actors. The table is never emptied, so every
// test names skeleton files of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "actor_test_support.h"
#include "actors/skeletons.h"

using namespace actor_test;

namespace {

// A core model whose skeleton has bones of the given names, in order.
struct named_skeleton {
  CalCoreModel model{"Model"};
  explicit named_skeleton(const std::vector<std::string>& bones) {
    CalCoreSkeletonPtr skeleton(new CalCoreSkeleton());
    for (const std::string& name : bones) skeleton->addCoreBone(new CalCoreBone(name));
    model.setCoreSkeleton(skeleton.get());
  }
  CalCoreSkeleton* skeleton() { return model.getCoreSkeleton(); }
};

const int* roles(int index) { return skeleton_table[index].bone_ids; }

}  // namespace

TEST(Skeletons, KnownSkeletonsFillTheirRolesByFileName) {
  // A medium skeleton with every bone a role names, and two bones named "head".
  named_skeleton medium({"root", "back1", "head", "back3", "cape1", "cape2", "cape3", "weaponL", "weaponR", "staffR",
                         "arrow", "handL", "handR", "head"});
  LogWatch log;
  const int index = get_skeleton(&medium.model, "roles/a/medium.csf");
  ASSERT_GE(index, 0);
  const std::vector<int> want = {13, 13, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(std::vector<int>(roles(index), roles(index) + BONE_ROLE_COUNT), want);
  EXPECT_FALSE(log.has("no bone")) << log.text();
  // The same file again, from another definition: the same entry.
  EXPECT_EQ(get_skeleton(&medium.model, "roles/a/medium.csf"), index);

  named_skeleton target({"root", "head"});
  const int t = get_skeleton(&target.model, "roles/target.csf");
  EXPECT_EQ(std::vector<int>(roles(t), roles(t) + BONE_ROLE_COUNT),
            std::vector<int>({1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1}));

  // A missing bone leaves its role empty and is logged by name.
  named_skeleton horse({"head", "jaw", "front_body"});
  LogWatch missing;
  const int h = get_skeleton(&horse.model, "roles/horse.csf");
  EXPECT_EQ(roles(h)[BONE_ROLE_MOUTH], 1);
  EXPECT_EQ(roles(h)[BONE_ROLE_UPPER_BODY], -1);
  EXPECT_EQ(roles(h)[BONE_ROLE_LOWER_BODY], 2);
  EXPECT_TRUE(missing.has("no bone with name 'neck1' found in skeleton!")) << missing.text();
  EXPECT_FALSE(missing.has("unknown")) << missing.text();
  // The end must match exactly: "bird2.csf" is not "bird.csf" with something before it.
  named_skeleton bird({"head", "mouth", "body1", "body2"});
  const int b = get_skeleton(&bird.model, "roles/bird2.csf");
  EXPECT_EQ(roles(b)[BONE_ROLE_UPPER_BODY], 3);
  EXPECT_EQ(roles(b)[BONE_ROLE_LOWER_BODY], 2);
}

TEST(Skeletons, UnknownSkeletonsGuessHeadAndMouth) {
  struct Case {
    const char* file;
    std::vector<std::string> bones;
    std::vector<int> first_three;  // roles 0, 1, 2; role 13 is role 0
  } cases[] = {
      {"guess/jaw_only.csf", {"root", "jaw"}, {1, 1, 1}},
      {"guess/head_mouth.csf", {"mouth", "head", "jaw"}, {1, 0, 0}},
      {"guess/nothing.csf", {"root"}, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    named_skeleton s(c.bones);
    LogWatch log;
    const int i = get_skeleton(&s.model, c.file);
    EXPECT_TRUE(log.has(std::string("The skeleton '") + c.file + "' is unknown, trying to guess main parts")) << log.text();
    EXPECT_EQ(std::vector<int>(roles(i), roles(i) + 3), c.first_three) << c.file;
    EXPECT_EQ(roles(i)[BONE_ROLE_HEAD_COPY], roles(i)[BONE_ROLE_HEAD]);
    for (int r = 3; r < BONE_ROLE_HEAD_COPY; ++r) EXPECT_EQ(roles(i)[r], -1);
  }
}

TEST(Skeletons, FindBoneByNameMatchesCaseAndPrefersTheHighestId) {
  named_skeleton s({"Head", "head", "neck", "head"});
  EXPECT_EQ(find_bone_by_name(s.skeleton(), "head"), 3);
  EXPECT_EQ(find_bone_by_name(s.skeleton(), "Head"), 0);
  LogWatch log;
  EXPECT_EQ(find_bone_by_name(s.skeleton(), "HEAD"), -1);
  EXPECT_TRUE(log.has("no bone with name 'HEAD' found in skeleton!"));
  EXPECT_EQ(find_bone_by_name(nullptr, "head"), -1);
}

// The table has room for 20 skeletons; the 21st is refused and its definitions get -1.
TEST(Skeletons, ATwentyFirstSkeletonFindsNoRoom) {
  pid_t pid = fork();
  if (pid == 0) {
    named_skeleton s({"head"});
    const int start = skeleton_count;
    for (int i = start; i < MAX_SKELETONS; ++i)
      if (get_skeleton(&s.model, ("full/" + std::to_string(i) + ".csf").c_str()) != i) _exit(2);
    LogWatch log;
    if (get_skeleton(&s.model, "full/one_more.csf") != -1) _exit(3);
    if (!log.has("No room for the skeleton 'full/one_more.csf'")) _exit(4);
    // Known files are still found.
    if (get_skeleton(&s.model, ("full/" + std::to_string(start) + ".csf").c_str()) != start) _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The generated models' skeletons, as the demo data's definitions give them.
class GeneratedSkeletons : public DemoDataTest {};

TEST_F(GeneratedSkeletons, TheHumanoidFillsEveryRoleAndTheCreatureItsFour) {
  define(40, HUMAN);
  define(41, WOLF);
  const int human = get_skeleton(actors_defs[40].core_model, "actors/human/medium.csf");
  const int wolf = get_skeleton(actors_defs[41].core_model, "actors/wolf/canine.csf");
  actors_defs[40].skeleton_type = human;
  actors_defs[41].skeleton_type = wolf;
  CalCoreSkeleton* hs = actors_defs[40].core_model->getCoreSkeleton();
  const char* human_bones[] = {"head",    "head",    "back3",  "back1", "cape1", "cape2", "cape3",
                               "weaponL", "weaponR", "staffR", "arrow", "handL", "handR", "head"};
  for (int r = 0; r < BONE_ROLE_COUNT; ++r) {
    EXPECT_GE(roles(human)[r], 0) << r;
    EXPECT_EQ(roles(human)[r], hs->getCoreBoneId(human_bones[r])) << r;
  }
  CalCoreSkeleton* ws = actors_defs[41].core_model->getCoreSkeleton();
  const char* wolf_bones[] = {"head", "mouth", "neck", "bodyF"};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(roles(wolf)[r], ws->getCoreBoneId(wolf_bones[r])) << r;
  for (int r = 4; r < BONE_ROLE_HEAD_COPY; ++r) EXPECT_EQ(roles(wolf)[r], -1) << r;
  EXPECT_EQ(roles(wolf)[BONE_ROLE_HEAD_COPY], roles(wolf)[BONE_ROLE_HEAD]);

  // Actors find their bones through their type.
  actor_record a{};
  a.actor_type = 41;
  EXPECT_EQ(bone_id_for_actor_role(&a, BONE_ROLE_MOUTH), roles(wolf)[BONE_ROLE_MOUTH]);
  EXPECT_EQ(bone_id_for_actor_role(&a, BONE_ROLE_HAND_RIGHT), -1);
  a.actor_type = 40;
  EXPECT_EQ(bone_id_for_actor_role(&a, BONE_ROLE_ARROW), roles(human)[BONE_ROLE_ARROW]);
  EXPECT_EQ(bone_id_for_actor_role(&a, 14), -1);
  EXPECT_EQ(bone_id_for_actor_role(&a, -1), -1);
  EXPECT_EQ(bone_id_for_actor_role(nullptr, 0), -1);
  a.actor_type = -1;
  EXPECT_EQ(bone_id_for_actor_role(&a, 0), -1);
  a.actor_type = 42;  // never defined
  EXPECT_EQ(bone_id_for_actor_role(&a, 0), -1);
  a.actor_type = 41;
  actors_defs[41].skeleton_type = -1;  // a skeleton that failed
  EXPECT_EQ(bone_id_for_actor_role(&a, 0), -1);
}
