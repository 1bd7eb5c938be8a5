// The action modes: which pointer the mode and the thing under the mouse choose, where a
// right click steps the mode, how the mode reaches the quickbar and the inventory, and the
// grab-mode mark of each pointer.
#include <gtest/gtest.h>

#include <array>

#include "actors/actor_banners.h"
#include "actors/actors.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/quickbar.h"
#include "items/inventory.h"
#include "items/storage.h"
#include "render/selection.h"
#include "ui/context_menus.h"
#include "ui/cursors.h"

namespace {

// A context with one thing under the mouse; the rest off.
hover_context over(int kind, int mode) {
  // Value-initialising the struct zeroes its flags, so a test row only has to set what differs.
  // One consequence is that creature_alive stays 0: a creature row stands for a dead creature
  // unless it sets the flag itself.
  hover_context c{};
  // The result is 0 or 17 and never -1, even for SEL_NONE. A caller that wants nothing under the
  // mouse has to write -1 into object itself, as the first contexts of the next test do.
  c.object = kind >= SEL_GROUND ? 0 : 17;
  c.kind = kind;
  c.mode = mode;
  // Only SEL_OBJECT gets this flag, so an object row describes a filled slot by default and the
  // empty slot has to clear it again.
  c.object_exists = kind == SEL_OBJECT;
  return c;
}

TEST(ActionModes, ThePointerFollowsTheModeAndWhatLiesUnderTheMouse) {
  hover_context nothing = over(SEL_NONE, ACTION_WALK);
  nothing.object = -1;
  // Copied after object became -1, so this differs from the plain case in awaits_location alone.
  // The change from the walk pointer to the wand can then come from nothing else.
  hover_context nothing_for_spell = nothing;
  nothing_for_spell.awaits_location = 1;
  hover_context empty_slot = over(SEL_OBJECT, ACTION_WALK);
  empty_slot.object_exists = 0;

  // The context arrives by value, so the change edits a copy and the edited copy is returned. The
  // parameter is a plain function pointer, so the lambdas in the table must not capture anything.
  auto with = [](hover_context c, void (*change)(hover_context&)) {
    change(c);
    return c;
  };
  // Several rows set two conditions at once to pin which one wins. Trade mode with alt held keeps
  // the trade pointer, a spell awaiting an actor beats alt, and shift over a creature gives the
  // eye even in attack mode. On a harvestable object in attack mode, ranged = 1 gives the attack
  // pointer and ranged = 0 the harvest one. The expected -1 is no pointer at all: it tells the
  // caller to leave the current one as it is.
  const struct Case {
    const char* what;
    hover_context context;
    int cursor;
  } cases[] = {
      {"nothing", nothing, CURSOR_WALK},
      {"nothing, a spell wants a place", nothing_for_spell, CURSOR_WAND},
      {"the ground", over(SEL_GROUND, ACTION_ATTACK), CURSOR_WALK},
      {"an object slot gone empty", empty_slot, CURSOR_WALK},
      {"npc, look", over(SEL_NPC, ACTION_LOOK), CURSOR_EYE},
      {"npc, walk", over(SEL_NPC, ACTION_WALK), CURSOR_TALK},
      {"npc, attack", over(SEL_NPC, ACTION_ATTACK), CURSOR_TALK},
      {"player, look", over(SEL_PLAYER, ACTION_LOOK), CURSOR_EYE},
      {"player, trade", over(SEL_PLAYER, ACTION_TRADE), CURSOR_TRADE},
      {"player, trade with alt", with(over(SEL_PLAYER, ACTION_TRADE), [](hover_context& c) { c.alt = 1; }),
       CURSOR_TRADE},
      {"player, use", over(SEL_PLAYER, ACTION_USE), CURSOR_USE},
      {"player, alt", with(over(SEL_PLAYER, ACTION_WALK), [](hover_context& c) { c.alt = 1; }), CURSOR_ATTACK},
      {"player, attack", over(SEL_PLAYER, ACTION_ATTACK), CURSOR_ATTACK},
      {"player, spell wants an actor",
       with(over(SEL_PLAYER, ACTION_WAND), [](hover_context& c) { c.awaits_actor = 1; }), CURSOR_WAND},
      {"player, mode 6 with nothing awaited", over(SEL_PLAYER, ACTION_WAND), CURSOR_EYE},
      {"player, walk", over(SEL_PLAYER, ACTION_WALK), CURSOR_EYE},
      {"creature, look", over(SEL_CREATURE, ACTION_LOOK), CURSOR_EYE},
      {"creature, use", over(SEL_CREATURE, ACTION_USE), CURSOR_USE},
      {"creature, shift in attack mode",
       with(over(SEL_CREATURE, ACTION_ATTACK), [](hover_context& c) { c.shift = 1; }), CURSOR_EYE},
      {"creature, spell wants an actor, alt held",
       with(over(SEL_CREATURE, ACTION_WAND), [](hover_context& c) { c.awaits_actor = c.alt = 1; }), CURSOR_WAND},
      {"dead creature, alt", with(over(SEL_CREATURE, ACTION_WALK), [](hover_context& c) { c.alt = 1; }),
       CURSOR_ATTACK},
      {"dead creature, attack", over(SEL_CREATURE, ACTION_ATTACK), CURSOR_ATTACK},
      {"living creature, walk",
       with(over(SEL_CREATURE, ACTION_WALK), [](hover_context& c) { c.creature_alive = 1; }), CURSOR_ATTACK},
      {"dead creature, walk: unchanged", over(SEL_CREATURE, ACTION_WALK), -1},
      {"object, look", with(over(SEL_OBJECT, ACTION_LOOK), [](hover_context& c) { c.object_is_bag = 1; }),
       CURSOR_EYE},
      {"bag, use", with(over(SEL_OBJECT, ACTION_USE), [](hover_context& c) { c.object_is_bag = 1; }), CURSOR_PICK},
      {"object, use", over(SEL_OBJECT, ACTION_USE), CURSOR_USE},
      {"object, use with an item", over(SEL_OBJECT, ACTION_USE_WITEM), CURSOR_USE_WITEM},
      {"object, attack with a bow",
       with(over(SEL_OBJECT, ACTION_ATTACK), [](hover_context& c) { c.ranged = c.object_harvestable = 1; }),
       CURSOR_ATTACK},
      {"object, alt+ctrl with a bow",
       with(over(SEL_OBJECT, ACTION_WALK), [](hover_context& c) { c.ranged = c.alt = c.ctrl = 1; }),
       CURSOR_ATTACK},
      {"harvestable, attack without a bow",
       with(over(SEL_OBJECT, ACTION_ATTACK), [](hover_context& c) { c.object_harvestable = 1; }), CURSOR_HARVEST},
      {"enterable", with(over(SEL_OBJECT, ACTION_WALK), [](hover_context& c) { c.object_enterable = 1; }),
       CURSOR_ENTER},
      {"plain object", over(SEL_OBJECT, ACTION_WALK), CURSOR_WALK},
      {"plain object, a spell wants a place",
       with(over(SEL_OBJECT, ACTION_WALK), [](hover_context& c) { c.awaits_location = 1; }), CURSOR_WAND},
  };
  for (const Case& c : cases) EXPECT_EQ(cursor_for_hover(c.context), c.cursor) << c.what;
}

TEST(ActionModes, ARightClickStepsTheModeByThePointerThePlayerSaw) {
  // Rows that differ in one column show what that column decides. With the trade pointer over a
  // player in mode 4, awaits_actor 0 steps to ACTION_ATTACK and 1 to ACTION_WAND. With the use
  // pointer over an object in mode 2, ranged 1 gives ACTION_ATTACK and 0 gives ACTION_WALK. With
  // the eye over a creature in mode 1, on_animal 1 gives ACTION_USE and 0 gives ACTION_WALK.
  const struct Case {
    int cursor, kind, mode, awaits_actor, on_animal, ranged;
    int result;
  } cases[] = {
      {CURSOR_EYE, SEL_CREATURE, 0, 1, 0, 0, ACTION_WAND},
      {CURSOR_EYE, SEL_OBJECT, 0, 0, 0, 0, ACTION_USE},
      {CURSOR_EYE, SEL_PLAYER, 1, 0, 0, 0, ACTION_TRADE},
      {CURSOR_EYE, SEL_CREATURE, 1, 0, 1, 0, ACTION_USE},
      {CURSOR_EYE, SEL_CREATURE, 1, 0, 0, 0, ACTION_WALK},
      {CURSOR_EYE, SEL_NPC, 1, 0, 0, 0, ACTION_WALK},
      {CURSOR_TALK, SEL_NPC, 0, 0, 0, 0, ACTION_WALK},
      {CURSOR_ATTACK, SEL_CREATURE, 5, 0, 0, 0, ACTION_LOOK},
      {CURSOR_ATTACK, SEL_PLAYER, 5, 0, 0, 0, ACTION_WALK},
      {CURSOR_ENTER, SEL_OBJECT, 0, 0, 0, 0, ACTION_LOOK},
      {CURSOR_PICK, SEL_GROUND, 0, 0, 0, 0, ACTION_WALK},
      {CURSOR_WALK, SEL_OBJECT, 0, 0, 0, 0, ACTION_LOOK},
      {CURSOR_WALK, SEL_GROUND, 3, 0, 0, 0, ACTION_WALK},
      {CURSOR_HARVEST, SEL_OBJECT, 0, 0, 0, 0, ACTION_LOOK},
      {CURSOR_ARROW, SEL_OBJECT, 2, 0, 0, 0, ACTION_WALK},
      {CURSOR_USE_WITEM, SEL_OBJECT, 3, 0, 0, 0, ACTION_WALK},
      {CURSOR_TRADE, SEL_PLAYER, 4, 0, 0, 0, ACTION_ATTACK},
      {CURSOR_TRADE, SEL_PLAYER, 4, 1, 0, 0, ACTION_WAND},
      {CURSOR_USE, SEL_OBJECT, 2, 0, 0, 1, ACTION_ATTACK},
      {CURSOR_USE, SEL_OBJECT, 2, 0, 0, 0, ACTION_WALK},
      {CURSOR_WAND, SEL_PLAYER, 6, 1, 0, 0, ACTION_ATTACK},
      {CURSOR_WAND, SEL_CREATURE, 6, 1, 0, 0, ACTION_ATTACK},
      {CURSOR_WAND, SEL_OBJECT, 6, 0, 0, 0, ACTION_LOOK},
      {CURSOR_WAND, SEL_GROUND, 6, 0, 0, 0, ACTION_WAND},  // over the ground the mode stays
      {CURSOR_WAND, SEL_GROUND, 3, 0, 0, 0, ACTION_USE_WITEM},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mode_after_right_click(c.cursor, c.kind, c.mode, c.awaits_actor, c.on_animal, c.ranged), c.result)
        << "pointer " << c.cursor << " over kind " << c.kind << " in mode " << c.mode;
}

// The function under test takes no arguments and works from globals, so the fixture sets those
// globals to a known state and puts them back afterwards for the other tests in the process.
class RightClick : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting from attack keeps the outcomes apart: the tests expect either walk or look, so a
    // click that did nothing fails both. Using assign rather than apply leaves the quickbar and
    // inventory modes alone.
    assign_action_mode(ACTION_ATTACK);
    object_under_mouse = 17;
    selection_kind = SEL_CREATURE;
    current_cursor = CURSOR_ATTACK;
    your_banner_hovered = 0;
  }
  void TearDown() override {
    // SetUp does not touch these three, so this is where a failed test's leftovers are cleared. -1
    // means nothing is held.
    dragged_slot = use_item = dragged_storage_item = -1;
    object_under_mouse = -1;
    selection_kind = SEL_NONE;
    current_cursor = -1;
    cm_banner_disabled = 0;
    your_banner_hovered = 0;
    assign_action_mode(ACTION_WALK);
  }
};

TEST_F(RightClick, SomethingHeldOrNothingUnderTheMouseGoesBackToWalking) {
  // Pointers to the globals let one loop body try each condition by itself. The first three are
  // set to 4, as something held; object_under_mouse is set to -1 instead, as nothing there.
  int* const held[] = {&dragged_slot, &use_item, &dragged_storage_item, &object_under_mouse};
  for (int* value : held) {
    // Called by hand because the previous pass left the mode at walk, which would make the next
    // check pass without proof. It does not clear the held values; the loop relies on the click
    // having done so, which the checks below confirm.
    SetUp();
    *value = value == &object_under_mouse ? -1 : 4;
    step_action_mode_on_right_click();
    // The same attack pointer over a creature gives look when nothing is held, so walk here can
    // only come from the condition set in this pass.
    EXPECT_EQ(current_action_mode(), ACTION_WALK);
    EXPECT_EQ(dragged_slot, -1);
    EXPECT_EQ(use_item, -1);
    EXPECT_EQ(dragged_storage_item, -1);
  }
  // Nothing held, the attack pointer over a creature: look.
  SetUp();
  step_action_mode_on_right_click();
  EXPECT_EQ(current_action_mode(), ACTION_LOOK);
}

TEST_F(RightClick, WithTheBannerMenuDisabledYourBannerStepsTheModeToo) {
  cm_banner_disabled = 1;
  your_banner_hovered = 1;
  // The creature set up by the fixture is still under the mouse, so the expected step is the
  // ordinary one from attack to look, the same as without the banner hovered.
  step_action_mode_on_right_click();
  EXPECT_EQ(ctxmenu_open_id(), -1) << "no banner menu";
  EXPECT_EQ(current_action_mode(), ACTION_LOOK);
}

TEST(ActionModes, TheModeReachesTheQuickbarAndInventoryForZeroToThree) {
  // Two different starting values, so that a write to either one by the next call would show.
  quickbar_action_mode = 2;
  inventory_action_mode = 0;
  apply_action_mode_everywhere(ACTION_ATTACK);
  EXPECT_EQ(current_action_mode(), ACTION_ATTACK);
  EXPECT_EQ(quickbar_action_mode, 2) << "5 is the game window's alone";
  EXPECT_EQ(inventory_action_mode, 0);

  apply_action_mode_everywhere(ACTION_LOOK);
  EXPECT_EQ(quickbar_action_mode, ACTION_LOOK);
  EXPECT_EQ(inventory_action_mode, ACTION_LOOK);

  // With the flag set, the quickbar must stay at look from the call before while the inventory
  // takes the new mode. The second half swaps the flags and expects the reverse: the quickbar
  // moves to ACTION_USE and the inventory stays at ACTION_USE_WITEM.
  independant_quickbar_action_modes = 1;
  apply_action_mode_everywhere(ACTION_USE_WITEM);
  EXPECT_EQ(quickbar_action_mode, ACTION_LOOK) << "an independent quickbar keeps its mode";
  EXPECT_EQ(inventory_action_mode, ACTION_USE_WITEM);
  independant_quickbar_action_modes = 0;
  independant_inventory_action_modes = 1;
  apply_action_mode_everywhere(ACTION_USE);
  EXPECT_EQ(quickbar_action_mode, ACTION_USE);
  EXPECT_EQ(inventory_action_mode, ACTION_USE_WITEM);
  // Both flags are globals and this test has no fixture to reset them, so each is cleared once its
  // part is done.
  independant_inventory_action_modes = 0;

  // assign stores the game window's mode alone; the remembered mode waits aside.
  assign_action_mode(ACTION_TRADE);
  EXPECT_EQ(quickbar_action_mode, ACTION_USE);
  // Stores the trade mode. The assign that follows must change the current mode only, so the two
  // are read back as different values.
  remember_action_mode();
  assign_action_mode(ACTION_WAND);
  EXPECT_EQ(remembered_action_mode(), ACTION_TRADE);
  EXPECT_EQ(current_action_mode(), ACTION_WAND);
  assign_action_mode(ACTION_WALK);
  quickbar_action_mode = 2;
  inventory_action_mode = 0;
}

TEST(ActionModes, TheGrabMarkPulsesForAWandAndTurnsForAnAttack) {
  // The wand's fourth number is 6 at time 0 and 12 at both 500 and 1500, so a value that simply
  // grew with time would fail. The attack rotations fit a steady turn that wraps at 360: 90
  // degrees in 500 is 0.18 per unit, and 3500 x 0.18 = 630, less 360 = 270. The walk and eye rows
  // expect the same mark at 700 and at 0.
  const struct Case {
    int cursor;
    uint32_t t;
    grab_mark mark;
  } cases[] = {
      {CURSOR_WAND, 0, {0, 0, 1, 6.0f, 15.0f, 0.0f}},
      {CURSOR_WAND, 500, {0, 0, 1, 12.0f, 15.0f, 0.0f}},
      {CURSOR_WAND, 1500, {0, 0, 1, 12.0f, 15.0f, 0.0f}},
      {CURSOR_ATTACK, 500, {1, 0, 0, 2.0f, 7.0f, 90.0f}},
      {CURSOR_ATTACK, 3500, {1, 0, 0, 2.0f, 7.0f, 270.0f}},
      {CURSOR_WALK, 700, {0, 1, 0, 3.0f, 7.0f, 45.0f}},
      {CURSOR_EYE, 0, {0, 1, 0, 3.0f, 7.0f, 45.0f}},
  };
  for (const Case& c : cases) {
    const grab_mark m = grab_mode_mark(c.cursor, c.t);
    // std::array supplies the equality comparison, so the three colour parts are checked as one
    // value.
    EXPECT_EQ((std::array<float, 3>{m.r, m.g, m.b}), (std::array<float, 3>{c.mark.r, c.mark.g, c.mark.b}))
        << c.cursor;
    // The gap and the rotation can vary with time, so they are compared with a tolerance, wider
    // for the rotation because its values are larger.
    EXPECT_NEAR(m.gap, c.mark.gap, 1e-4f) << c.cursor << " at " << c.t;
    EXPECT_FLOAT_EQ(m.length, c.mark.length);
    EXPECT_NEAR(m.rotation, c.mark.rotation, 1e-3f) << c.cursor << " at " << c.t;
  }
}

}  // namespace
