// The figures behind the banners: how damage numbers fall, bounce, grow and fade, how full
// and in which colour the bars are drawn, the name colours and picking kinds by the kind
// byte, how long and how large speech bubbles are, and the notice when every banner toggle
// goes off.
#include <gtest/gtest.h>

#include "actors/actor_banners.h"
#include "actors/actor_drawing.h"
#include "render/selection.h"

namespace {

// The expected heights follow a fall of 50 - 0.0002·t², which reaches 0 at 500 ms, then arcs of
// v·t - 0.0002·t² with t counted from the last landing. An arc lasts v / 0.0002 ms: 0.09 gives 450
// ms, so the next landing is at 950, then 1355 and 1720. The row for 2000 is 280 ms into the arc
// that starts at 1720. Changing one speed therefore moves the later rows too.
TEST(ActorBanners, DamageNumbersFallOntoTheBannerAndBounceLowerEachTime) {
  struct Case {
    uint32_t ms;
    float height;
  } cases[] = {
      {0, 50.0f},     {250, 37.5f},
      {499, 50.0f - 0.0002f * 499 * 499},
      {500, 0.0f},    {725, 225 * 0.09f - 0.0002f * 225 * 225},  // the top of the first bounce
      {950, 0.0f},    {1152, 202 * 0.081f - 0.0002f * 202 * 202},
      {1355, 0.0f},   {1537, 182 * 0.073f - 0.0002f * 182 * 182},
      {1720, 0.0f},   {2000, 280 * 0.064f - 0.0002f * 280 * 280},
  };
  for (const Case& c : cases) EXPECT_NEAR(damage_number_height(c.ms), c.height, 0.01f) << c.ms << " ms";
  // Each bounce stays lower than the one before.
  EXPECT_GT(damage_number_height(725), damage_number_height(1152));
  EXPECT_GT(damage_number_height(1152), damage_number_height(1537));
}

// The sizes fit 10·(1 + |damage| / 2000)^4: 1000 gives 10·1.5^4 = 50.625, and healing (-100) is
// drawn as large as a hit of 100. The alpha falls with the square of the time, 1 - (ms / 2000)²,
// so half the time still leaves 0.75, not 0.5.
TEST(ActorBanners, DamageNumbersGrowWithTheHitAndFadeOverTwoSeconds) {
  struct Case {
    int damage;
    float size;
  } sizes[] = {{0, 10.0f}, {100, 12.155063f}, {-100, 12.155063f}, {1000, 50.625f}, {2000, 160.0f}};
  for (const Case& c : sizes) EXPECT_NEAR(damage_number_size(c.damage), c.size, 1e-3f) << c.damage;
  EXPECT_FLOAT_EQ(damage_number_alpha(0), 1.0f);
  EXPECT_FLOAT_EQ(damage_number_alpha(1000), 0.75f);
  EXPECT_NEAR(damage_number_alpha(2000), 0.0f, 1e-6f);
}

// The fill is value / maximum held between 0 and the cap: 150 / 100 = 1.5 becomes 1.1 or 1.0. A
// maximum of 0 gives an empty bar instead of a division, and a negative value does not go below 0.
TEST(ActorBanners, BarsFillToTheirCap) {
  struct Case {
    int value, maximum;
    float cap, fill;
  } cases[] = {
      {50, 100, 1.1f, 0.5f},    {100, 100, 1.1f, 1.0f}, {150, 100, 1.1f, 1.1f},  // health and mana stop at 1.1
      {150, 100, 1.0f, 1.0f},                                                     // food at 1.0
      {0, 100, 1.1f, 0.0f},     {5, 0, 1.1f, 0.0f},     {-5, 10, 1.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(bar_fill(c.value, c.maximum, c.cap), c.fill) << c.value << "/" << c.maximum;
}

// For health, green climbs by 0.4 per quarter up to the half (0.25 gives 0.4, 0.5 gives 0.8) while
// red stays at 1. A ratio above 1 keeps the full colour.
TEST(ActorBanners, BarColoursFollowTheirFill) {
  struct Case {
    float ratio;
    float rgb[3];
  } health[] = {{1.0f, {0.0f, 1.0f, 0.0f}},
                {1.1f, {0.0f, 1.0f, 0.0f}},
                {0.5f, {1.0f, 0.8f, 0.0f}},
                {0.25f, {1.0f, 0.4f, 0.0f}},
                {0.0f, {1.0f, 0.0f, 0.0f}}};
  for (const Case& c : health) {
    float rgb[3];
    dynamic_health_colour(c.ratio, rgb);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 1e-6f) << "ratio " << c.ratio << " channel " << i;
  }
  // Each channel is blended linearly from the empty to the full colour: 0.7 + (0.4 - 0.7)·0.5 =
  // 0.55.
  const float zero[3] = {0.7f, 0.7f, 1.0f}, full[3] = {0.4f, 0.4f, 1.0f};
  float rgb[3];
  dynamic_bar_colour(zero, full, 0.5f, rgb);
  EXPECT_NEAR(rgb[0], 0.55f, 1e-6f);
  EXPECT_NEAR(rgb[2], 1.0f, 1e-6f);
  // Past full the blend runs on beyond the full colour, and only the result is clamped: green is 1
  // + (0.5 - 1)·1.5 = 0.25, while red would be 1.5 and stops at 1.
  const float over[3] = {1.0f, 0.5f, 0.0f}, under[3] = {0.0f, 1.0f, 0.0f};
  dynamic_bar_colour(under, over, 1.5f, rgb);
  EXPECT_FLOAT_EQ(rgb[0], 1.0f) << "clamped to 1";
  EXPECT_FLOAT_EQ(rgb[1], 0.25f);
}

// The enhanced flag decides for kind 4: with it the name is red and picks as a player, without it
// yellow and a creature. Kind 2 ignores the flag, and an unlisted kind such as -1 falls to
// creature even with it.
TEST(ActorBanners, NamesAndPickingKindsByTheKindByte) {
  struct Case {
    int kind, enhanced;
    float rgb[3];
    int selection;
  } cases[] = {
      {2, 0, {0.3f, 0.8f, 1.0f}, SEL_NPC},    {2, 1, {0.3f, 0.8f, 1.0f}, SEL_NPC},
      {1, 0, {1.0f, 1.0f, 1.0f}, SEL_PLAYER}, {3, 1, {1.0f, 1.0f, 1.0f}, SEL_PLAYER},
      {4, 1, {1.0f, 0.0f, 0.0f}, SEL_PLAYER}, {5, 1, {1.0f, 0.0f, 0.0f}, SEL_PLAYER},
      {4, 0, {1.0f, 1.0f, 0.0f}, SEL_CREATURE}, {0, 0, {1.0f, 1.0f, 0.0f}, SEL_CREATURE},
      {-1, 1, {1.0f, 1.0f, 0.0f}, SEL_CREATURE},
  };
  for (const Case& c : cases) {
    float rgb[3];
    actor_name_colour(c.kind, c.enhanced, rgb);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], c.rgb[i]) << "kind " << c.kind << " enhanced " << c.enhanced;
    EXPECT_EQ(selection_kind_of_actor(c.kind, c.enhanced), c.selection) << "kind " << c.kind;
  }
}

// A bubble lives 500 ms plus 200 ms per unit of length: 30 gives 6500. At twice the target's
// distance the zoom keeps 0.625 of its size, so it shrinks more slowly than the distance grows.
TEST(ActorBanners, BubblesLastByTheirLengthAndShrinkWithDistance) {
  EXPECT_EQ(bubble_life_ms(30), 6500);
  EXPECT_EQ(bubble_life_ms(0), 500);
  EXPECT_EQ(bubble_life_ms(163), 33100);
  EXPECT_FLOAT_EQ(bubble_zoom(1, 40.0f, 7.5f), 1.4f) << "yours keeps its size";
  EXPECT_FLOAT_EQ(bubble_zoom(0, 7.5f, 7.5f), 1.4f) << "at the camera's target";
  EXPECT_FLOAT_EQ(bubble_zoom(0, 15.0f, 7.5f), 1.4f * 0.625f);
  EXPECT_FLOAT_EQ(bubble_zoom(0, 0.0f, 7.5f), 1.4f) << "no division by zero at the eye";
}

// The notice compares each call with the state remembered from the call before, so the order of
// these lines matters. The reset at both ends keeps that memory from leaking into or out of this
// test.
TEST(ActorBanners, TheAllOffNoticeComesOncePerChange) {
  reset_banner_off_notice();
  // Starting with all off prints nothing; staying off prints nothing.
  EXPECT_EQ(banner_off_notice_due(1), 0);
  EXPECT_EQ(banner_off_notice_due(1), 0);
  EXPECT_EQ(banner_off_notice_due(0), 0);
  EXPECT_EQ(banner_off_notice_due(1), 1) << "switched all off";
  EXPECT_EQ(banner_off_notice_due(1), 0);
  EXPECT_EQ(banner_off_notice_due(0), 0);
  EXPECT_EQ(banner_off_notice_due(0), 0);
  EXPECT_EQ(banner_off_notice_due(1), 1) << "one back on, then all off again";
  reset_banner_off_notice();
}

}  // namespace
