// The Statistics tab: its two columns fit side by side in the width it asks for, every value it
// shows is the record's, each group in its colour, and a click on a skill row changes the
// stats bar's watched skills (the row then shows in the watched colour). Text goes to a
// recording target, so no window system is needed.
#include "windows/stats_tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/translations.h"
#include "core/events.h"
#include "gfx/font_fixture.h"
#include "hud/stats_bar.h"
#include "ui/windows.h"
#include "windows/stats.h"

namespace {

bool same_colour(const float a[3], float r, float g, float b) {
  return std::fabs(a[0] - r) < 1e-5f && std::fabs(a[1] - g) < 1e-5f && std::fabs(a[2] - b) < 1e-5f;
}

int width_of(const std::string& text, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text.c_str()), text.size(), FONT_CATEGORY_UI, zoom);
}

class StatsTab : public font_test::FontFixture {
 protected:
  static constexpr float ZOOM = 0.785f;

  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    win_free_all();
    player_stats = player_stats_record{.researching = NO_RESEARCH};
    install_derived_attribute_formulas();
    init_skill_display_table();
    watched_stats_locked = 0;
    const int first_only[WATCHED_STAT_COUNT] = {13, 0, 0, 0, 0};
    set_watched_stats(first_only);
    // The watched skills change only while the stats bar exists.
    open_stats_bar_window();
    layout = make_stats_tab_layout(FONT_CATEGORY_UI, ZOOM);
  }
  void TearDown() override {
    destroy_stats_bar_window();
    win_free_all();
    init_skill_display_table();
    FontFixture::TearDown();
  }

  // The text drawn in the row of a name, right of it (the value, or the first of two).
  // The colour pointer stays valid until the next call.
  std::string value_beside(const std::string& name, const float** colour = nullptr, int which = 0) {
    texts_ = stats_tab_texts(layout);
    const std::vector<stats_tab_text>& texts = texts_;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (texts[i].text != name) continue;
      for (size_t j = i + 1; j < texts.size(); ++j)
        if (texts[j].y == texts[i].y && texts[j].x > texts[i].x && which-- == 0) {
          if (colour) *colour = texts[j].colour;
          return texts[j].text;
        }
    }
    return "<none>";
  }
  // The middle of a skill's row in the right column.
  void skill_row_point(int row, int* x, int* y) {
    const std::vector<stats_tab_text> texts = stats_tab_texts(layout);
    for (const stats_tab_text& t : texts)
      if (t.text == skill_display_table[row].name->name && t.x == layout.right_x && t.y > skills_title_y()) {
        *x = t.x + 5;
        *y = t.y + layout.line_height / 2;
        return;
      }
    ADD_FAILURE() << "no row " << row;
  }

  // The skills follow their title in the ninth row; the nexus rows above them share a name.
  int skills_title_y() const { return layout.top + 8 * layout.line_height; }

  stats_tab_layout layout{};
  std::vector<stats_tab_text> texts_;
};

TEST_F(StatsTab, TheColumnsFitTheWidthAndTheBottomLineStandsBelowTheRows) {
  for (float zoom : {ZOOM, 2 * ZOOM}) {
    SCOPED_TRACE(zoom);
    const stats_tab_layout l = make_stats_tab_layout(FONT_CATEGORY_UI, zoom);
    EXPECT_EQ(l.line_height, font_line_height(FONT_CATEGORY_UI, zoom));
    EXPECT_EQ(l.height, 24 * l.line_height);
    EXPECT_EQ(l.gap, 2 * font_widest_digit_width(FONT_CATEGORY_UI, zoom));
    // The left column's widest value ends two gaps before the right column.
    EXPECT_EQ(l.right_x - (l.left_x + l.name_column + l.gap + l.value_width), 2 * l.gap);
    // The right column's experience field ends half a gap inside the right edge.
    EXPECT_EQ(l.width - (l.right_x + l.name_column + 2 * l.gap + l.value_width + l.exp_width), l.gap / 2);
    // Every text lies inside the tab, the bottom line below the last skill row.
    int last_row_bottom = 0, bottom_line = 0, widest_name = 0;
    const std::vector<stats_tab_text> texts = stats_tab_texts(l);
    for (size_t i = 0; i + 1 < texts.size(); ++i)
      if (texts[i].halign == 0 && texts[i + 1].y == texts[i].y)
        widest_name = std::max(widest_name, width_of(texts[i].text, zoom));
    EXPECT_EQ(l.name_column, widest_name) << "as wide as the widest name shown";
    for (const stats_tab_text& t : texts) {
      const int w = width_of(t.text, zoom);
      const int left = t.halign == 1 ? t.x - w / 2 : t.x;
      EXPECT_GE(left, 0) << t.text;
      EXPECT_LE(left + w, l.width) << t.text;
      EXPECT_LE(t.y + l.line_height, l.height) << t.text;
      if (t.text == "Pickpoints") bottom_line = t.y;
      if (t.text == "Overall") last_row_bottom = t.y + l.line_height;
    }
    EXPECT_GT(bottom_line, last_row_bottom);
  }
}

TEST_F(StatsTab, EveryValueIsTheRecordsInItsGroupsColour) {
  player_stats_record& s = player_stats;
  s.phy = {8, 9};  // base, cur
  s.coo = {8, 7};
  s.vit = {9, 10};
  s.human = {2, 2};
  s.magic_nexus = {1, 3};
  s.material_points = {60, 52};
  s.ethereal_points = {40, 31};
  s.action_points = {10, 8};
  s.attack = {7, 6};
  s.attack_exp = 1260;
  s.attack_exp_next = 1300;
  s.overall = {12, 9};
  s.food_level = 36;
  struct Case {
    const char* name;
    const char* value;
    float rgb[3];
  } cases[] = {
      {"Physique", "   9 / 8", {1.0f, 1.0f, 1.0f}},       {"Coordination", "   7 / 8", {1.0f, 1.0f, 1.0f}},
      {"Vitality", "  10 / 9", {1.0f, 1.0f, 1.0f}},       {"Might", "  8 / 8", {1.0f, 1.0f, 0.0f}},
      {"Toughness", "  9 / 8", {1.0f, 1.0f, 0.0f}},       {"Material Points", "  52 / 60", {0.5f, 0.5f, 1.0f}},
      {"Ethereal Points", "  31 / 40", {0.5f, 0.5f, 1.0f}}, {"Action Points", "   8 / 10", {0.5f, 0.5f, 1.0f}},
      {"Human", "   2 / 2", {1.0f, 1.0f, 1.0f}},          {"Attack", "  6 / 7", {1.0f, 0.5f, 0.2f}},
      {"Overall", "  9 / 12", {1.0f, 0.5f, 0.5f}},        {"Food level", " 36", {1.0f, 1.0f, 1.0f}},
      {"Pickpoints", "  3", {1.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    const float* colour = nullptr;
    EXPECT_EQ(value_beside(c.name, &colour), c.value) << c.name;
    ASSERT_NE(colour, nullptr) << c.name;
    EXPECT_TRUE(same_colour(colour, c.rgb[0], c.rgb[1], c.rgb[2])) << c.name << " (overall is watched)";
  }
  // The nexus magic and the skill magic are two rows of the same name.
  EXPECT_EQ(value_beside("Magic"), "   3 / 1");
  EXPECT_EQ(value_beside("Attack", nullptr, 1), "      1260 / 1300");
  // Titles in their groups' colours.
  const std::vector<stats_tab_text> texts = stats_tab_texts(layout);
  auto title_colour = [&](const char* title) -> const float* {
    for (const stats_tab_text& t : texts)
      if (t.text == title) return t.colour;
    return nullptr;
  };
  ASSERT_NE(title_colour("Cross Attributes"), nullptr);
  EXPECT_TRUE(same_colour(title_colour("Cross Attributes"), 1.0f, 1.0f, 0.0f));
  EXPECT_TRUE(same_colour(title_colour("Skills"), 1.0f, 0.5f, 0.2f));
  EXPECT_TRUE(same_colour(title_colour("Nexus"), 1.0f, 1.0f, 1.0f));

  // The skills in the display table's order, one row apart.
  std::vector<int> rows;
  for (const skill_display_row& row : skill_display_table)
    for (const stats_tab_text& t : texts)
      if (t.text == row.name->name && t.x == layout.right_x && t.y > skills_title_y()) rows.push_back(t.y);
  ASSERT_EQ(rows.size(), static_cast<size_t>(SKILL_COUNT));
  for (int i = 1; i < SKILL_COUNT; ++i) EXPECT_EQ(rows[i] - rows[i - 1], layout.line_height) << i;
}

TEST_F(StatsTab, ClicksOnSkillRowsChooseTheWatchedSkills) {
  const int tab = win_create("Statistics tab", -1, 0, 0, 0, 0, 0, WF_UI_SCALED);
  ASSERT_GE(tab, 0);
  init_stats_tab(tab);
  ui_window* win = win_get(tab);
  EXPECT_EQ(win->width, layout.width) << "the tab takes its layout's size";
  EXPECT_EQ(win->min_width, layout.width);
  EXPECT_EQ(win->height, layout.height);

  auto watched = [] {
    int w[WATCHED_STAT_COUNT];
    get_watched_stats(w);
    return std::vector<int>(w, w + WATCHED_STAT_COUNT);
  };
  auto click_skill = [&](int row, int flags) {
    int x = 0, y = 0;
    skill_row_point(row, &x, &y);
    return win_click(tab, win->screen_x + x, win->screen_y + y, flags);
  };
  const float* colour = nullptr;

  // A plain click puts the skill in the first place; its row turns to the watched colour.
  EXPECT_EQ(click_skill(SKILL_HARVESTING, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(watched(), (std::vector<int>{3, 0, 0, 0, 0}));
  EXPECT_EQ(skill_display_table[SKILL_HARVESTING].watched, 1);
  EXPECT_EQ(skill_display_table[SKILL_OVERALL].watched, 0);
  value_beside("Harvest", &colour);
  EXPECT_TRUE(same_colour(colour, 1.0f, 0.5f, 0.5f));
  // With shift (or alt), any button, another skill joins it.
  EXPECT_EQ(click_skill(SKILL_RANGING, CLICK_FLAG_RIGHT | 0x1), 1);
  EXPECT_EQ(click_skill(SKILL_ATTACK, CLICK_FLAG_MIDDLE | 0x200), 1);
  EXPECT_EQ(watched(), (std::vector<int>{3, 12, 1, 0, 0}));
  // A watched skill clicked again goes, the others move up; the last one leaving brings
  // back overall, as the first place always names a skill.
  EXPECT_EQ(click_skill(SKILL_HARVESTING, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(watched(), (std::vector<int>{12, 1, 0, 0, 0}));
  click_skill(SKILL_RANGING, CLICK_FLAG_LEFT);
  click_skill(SKILL_ATTACK, CLICK_FLAG_LEFT);
  EXPECT_EQ(watched(), (std::vector<int>{13, 0, 0, 0, 0}));

  // The wheel, the left column, the titles and the lines below the skills are no choice.
  click_skill(SKILL_MAGIC, CLICK_FLAG_WHEEL_UP);
  const int skills_top = skills_title_y() + layout.line_height;
  win_click(tab, win->screen_x + layout.left_x + 5, win->screen_y + skills_top + 2, CLICK_FLAG_LEFT);
  win_click(tab, win->screen_x + layout.right_x + 5, win->screen_y + skills_top - 2, CLICK_FLAG_LEFT);
  win_click(tab, win->screen_x + layout.right_x + 5, win->screen_y + skills_top + SKILL_COUNT * layout.line_height + 1,
            CLICK_FLAG_LEFT);
  EXPECT_EQ(watched(), (std::vector<int>{13, 0, 0, 0, 0}));

  // While the selection is locked, nothing changes.
  watched_stats_locked = 1;
  click_skill(SKILL_POTION, CLICK_FLAG_LEFT);
  EXPECT_EQ(watched(), (std::vector<int>{13, 0, 0, 0, 0}));
  watched_stats_locked = 0;
}

TEST_F(StatsTab, TheTabIsLaidOutAgainForANewScaleAndDrawsInItsColours) {
  const int tab = win_create("Statistics tab", -1, 0, 0, 0, 0, 0, WF_UI_SCALED);
  ASSERT_GE(tab, 0);
  init_stats_tab(tab);
  const int width = win_get(tab)->width;
  win_set_ui_scale_all(2.0f);
  EXPECT_EQ(win_get(tab)->width, make_stats_tab_layout(FONT_CATEGORY_UI, 2 * ZOOM).width);
  EXPECT_GT(win_get(tab)->width, width + width / 2);
  win_set_ui_scale_all(1.0f);
  EXPECT_EQ(win_get(tab)->width, width);

  // The draw handler sends every text in its colour.
  target.events.clear();
  win_call_plain(win_get(tab), WHK_DRAW, 0);
  int yellow = 0, blue = 0, orange = 0;
  for (const font_test::DrawEvent& e : target.events) {
    if (e.kind != font_test::DrawEvent::COLOUR) continue;
    yellow += same_colour(e.rgb, 1.0f, 1.0f, 0.0f);
    blue += same_colour(e.rgb, 0.5f, 0.5f, 1.0f);
    orange += same_colour(e.rgb, 1.0f, 0.5f, 0.2f);
  }
  EXPECT_GE(yellow, 10) << "the cross attributes and their title";
  EXPECT_GE(blue, 3) << "the points";
  EXPECT_GE(orange, 12) << "the skills not watched and their title";
  EXPECT_GT(target.quads().size(), 300u) << "every text's glyphs";
}

}  // namespace
