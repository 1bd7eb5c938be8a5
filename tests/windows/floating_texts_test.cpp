// The floating-text store: where new texts go, how texts of one actor and direction are
// spaced apart in time, what a full store does, and how a text fades and moves over its life.
// The drawing itself is looked at in the actor drawing tests.
#include "windows/floating_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main_loop.h"

namespace {

class FloatingTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_floating_texts();
    loop_time_ms = 1000000;
  }
  void TearDown() override { reset_floating_texts(); }

  static void push(int actor, const char* text, int direction = FLOATING_UP) {
    push_floating_text(actor, text, direction, 1500, 0.3f, 1.0f, 0.3f);
  }
  // The start of the active text with these words.
  static uint32_t start_of(const std::string& text) {
    for (int i = 0; i < FLOATING_TEXT_SLOTS; ++i) {
      const floating_text& t = floating_text_slots()[i];
      if (t.active && t.text == text) return t.start;
    }
    ADD_FAILURE() << "no text " << text;
    return 0;
  }
  static int active_count() {
    int n = 0;
    for (int i = 0; i < FLOATING_TEXT_SLOTS; ++i) n += floating_text_slots()[i].active ? 1 : 0;
    return n;
  }
};

TEST_F(FloatingTexts, TextsOfOneActorAndDirectionStart550MsApart) {
  const uint32_t t0 = loop_time_ms;
  push(1, "first");
  loop_time_ms = t0 + 100;
  push(1, "second");
  EXPECT_EQ(start_of("first"), t0);
  EXPECT_EQ(start_of("second"), t0 + 550) << "100 ms later, yet 550 ms after the first";
  loop_time_ms = t0 + 200;
  push(1, "third");
  EXPECT_EQ(start_of("third"), t0 + 1100) << "spaced from the second, which has not started yet";

  // Another actor or another direction is not held back.
  push(2, "other actor");
  push(1, "falling", FLOATING_DOWN);
  EXPECT_EQ(start_of("other actor"), t0 + 200);
  EXPECT_EQ(start_of("falling"), t0 + 200);

  // Once the last start lies 550 ms or more back, a text starts at once.
  loop_time_ms = t0 + 1650;
  push(1, "later");
  EXPECT_EQ(start_of("later"), t0 + 1650);
}

TEST_F(FloatingTexts, OnlyTheLastFiveTextsCountForTheSpacing) {
  const uint32_t t0 = loop_time_ms;
  push(1, "gain");
  for (int i = 0; i < 5; ++i) push(10 + i, ("crowd " + std::to_string(i)).c_str());
  loop_time_ms = t0 + 100;
  push(1, "forgotten");
  EXPECT_EQ(start_of("forgotten"), t0 + 100) << "the first text fell out of the history";
}

TEST_F(FloatingTexts, AFullStoreDropsTheNewText) {
  for (int i = 0; i < FLOATING_TEXT_SLOTS; ++i) push(i, ("text " + std::to_string(i)).c_str());
  ASSERT_EQ(active_count(), FLOATING_TEXT_SLOTS);
  push(99, "one too many");
  EXPECT_EQ(active_count(), FLOATING_TEXT_SLOTS);
  for (int i = 0; i < FLOATING_TEXT_SLOTS; ++i) {
    EXPECT_EQ(floating_text_slots()[i].text, "text " + std::to_string(i)) << "nothing overwritten";
    EXPECT_EQ(floating_text_slots()[i].actor_id, i);
  }
  cleanup_floating_messages();
  EXPECT_EQ(active_count(), 0);
}

TEST_F(FloatingTexts, TextsFadeOverTheLastPartOfTheirLife) {
  struct Case {
    float g;
    uint32_t lifetime;
    float alpha;
  } cases[] = {
      {1.0f, 1500, 1.0f},   {0.376f, 1500, 1.0f},   {0.375f, 1500, 1.0f},  // fades over the last 0.375
      {0.1875f, 1500, 0.5f}, {0.0f, 1500, 0.0f},    {0.5f, 2000, 1.0f},
      {0.25f, 2000, 0.5f},   {0.3125f, 2500, 0.5f}, {-0.1f, 2500, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(floating_text_alpha(c.g, c.lifetime), c.alpha, 1e-5f) << c.g << " of " << c.lifetime;
}

TEST_F(FloatingTexts, EachDirectionMovesTheTextItsOwnWay) {
  // A 1000 x 500 window and a text 40 pixels wide, at the start (g 1), half way and the end.
  struct Case {
    int direction;
    float g;
    float dx, dy;
  } cases[] = {
      {FLOATING_UP, 1.0f, -20.0f, 0.0f},          {FLOATING_UP, 0.5f, -20.0f, 25.0f},
      {FLOATING_UP, 0.0f, -20.0f, 50.0f},         {FLOATING_FROM_LEFT, 1.0f, -120.0f, 50.0f},
      {FLOATING_FROM_LEFT, 0.0f, -20.0f, 50.0f},  {FLOATING_DOWN, 1.0f, -20.0f, 50.0f},
      {FLOATING_DOWN, 0.5f, -20.0f, 25.0f},       {FLOATING_FROM_RIGHT, 1.0f, 80.0f, 50.0f},
      {FLOATING_FROM_RIGHT, 0.5f, 30.0f, 50.0f},  {FLOATING_DOWN_SLOWLY, 1.0f, -20.0f, 25.0f},
      {FLOATING_DOWN_SLOWLY, 0.0f, -20.0f, 0.0f}, {9, 0.5f, -20.0f, 25.0f},  // unknown: up
  };
  for (const Case& c : cases) {
    float dx = 0.0f, dy = 0.0f;
    floating_text_offset(c.direction, c.g, 1000.0f, 500.0f, 40.0f, &dx, &dy);
    EXPECT_NEAR(dx, c.dx, 1e-3f) << "direction " << c.direction << " at " << c.g;
    EXPECT_NEAR(dy, c.dy, 1e-3f) << "direction " << c.direction << " at " << c.g;
  }
}

}  // namespace
