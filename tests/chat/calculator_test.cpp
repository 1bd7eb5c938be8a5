// The console calculator: its grammar, precedence, the last result, the game functions over
// the experience table and the skills, and every error.
#include <gtest/gtest.h>

#include <string>

#include "chat/calculator.h"
#include "config/translations.h"
#include "hud/hud.h"
#include "windows/session.h"
#include "windows/stats.h"

namespace {

// Each test starts with a filled experience table, no last result and every skill at zero. These
// are globals of the client, so without the reset one test's values would show up in the next.
class CalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma expression makes the call part of a static's initialiser, so the texts are loaded
    // once per program run, not once per test.
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    fill_experience_table();
    calc_reset_last_result();
    for (int i = 0; i < SKILL_COUNT; ++i) {
      *skill_display_table[i].exp = 0;
      *skill_display_table[i].next_exp = 0;
      last_exp_gain[i] = 0;
    }
  }
};

struct calc_case {
  const char* text;
  double value;
  int error;
};

// Evaluates the cases in order against the same globals, so a case may read the last result left
// by the one before it. The error is set to -1 for each case, so no code is carried over.
void expect_cases(const std::initializer_list<calc_case>& cases) {
  for (const calc_case& c : cases) {
    SCOPED_TRACE(c.text);
    int error = -1;
    const double value = calc_evaluate(c.text, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

}  // namespace

// "1+2*3-4/2" is 1+6-2 = 5, and "7.5%2" is 1.5 because the remainder keeps fractions.
TEST_F(CalculatorTest, PrecedenceGroupingAndNumbers) {
  expect_cases({
      {"2+3*4", 14, CALC_OK},
      {"(2+3)*4", 20, CALC_OK},
      {"7%3", 1, CALC_OK},
      {"10/4", 2.5, CALC_OK},
      {"10-4-3", 3, CALC_OK},  // from the left
      {"100/10/5", 2, CALC_OK},
      {"2*3+4*5", 26, CALC_OK},
      {"1+2*3-4/2", 5, CALC_OK},
      {"  ( ( 1 + 2 ) )  ", 3, CALC_OK},
      {"1.5k", 1500, CALC_OK},
      {"2M", 2000000, CALC_OK},
      {"2e3", 2000, CALC_OK},
      {"0x10", 16, CALC_OK},
      {"7.5%2", 1.5, CALC_OK},
  });
}

TEST_F(CalculatorTest, TheLastResultIsKeptUntilTheNextSuccess) {
  // A number followed by "m" is millions, while "m" on its own is the last result: 2000000, then
  // doubled to 4000000, then 4000001.
  expect_cases({{"2m", 2000000, CALC_OK}, {"m*2", 4000000, CALC_OK}, {"M+1", 4000001, CALC_OK}});
  // A failed evaluation leaves it.
  expect_cases({{"1/0", 0, CALC_DIVIDE_BY_ZERO}, {"m", 4000001, CALC_OK}});
  EXPECT_DOUBLE_EQ(calc_last_result(), 4000001);
}

// The limit is on what the stack holds, not on length: 255 brackets and the end token make 256 and
// only break the grammar, one more bracket overflows, yet 200 nested pairs evaluate because closed
// groups leave the stack.
TEST_F(CalculatorTest, ErrorsGiveZero) {
  expect_cases({
      {"1/0", 0, CALC_DIVIDE_BY_ZERO},
      {"5%0", 0, CALC_DIVIDE_BY_ZERO},
      {"-3", 0, CALC_SYNTAX_ERROR},  // no unary minus
      {"2^3", 0, CALC_SYNTAX_ERROR},
      {"abc", 0, CALC_SYNTAX_ERROR},
      {"", 0, CALC_SYNTAX_ERROR},
      {"(1+2", 0, CALC_SYNTAX_ERROR},
      {"1+2)", 0, CALC_SYNTAX_ERROR},
      {"3 4", 0, CALC_SYNTAX_ERROR},
      {"2*", 0, CALC_SYNTAX_ERROR},
      {"L180", 0, CALC_BAD_L},
      {"X3000000000", 0, CALC_BAD_X},
      {"Q3000000000", 0, CALC_BAD_Q},
      {"Eatt", 0, CALC_OK},
      {"E att", 0, CALC_BAD_E},  // no blank between the letter and the skill
      {"Exyz", 0, CALC_BAD_E},
      {"N", 0, CALC_BAD_N},
      {"Zq", 0, CALC_BAD_Z},
  });
  // 256 tokens fit on the stack, the end token included.
  expect_cases({{std::string(255, '(').c_str(), 0, CALC_SYNTAX_ERROR},
                {std::string(256, '(').c_str(), 0, CALC_MEMORY_ERROR},
                {std::string(257, '(').c_str(), 0, CALC_MEMORY_ERROR},
                {(std::string(200, '(') + "1" + std::string(200, ')')).c_str(), 1, CALC_OK}});
  // The error pointer may be null.
  EXPECT_EQ(calc_evaluate("1/0", nullptr), 0.0);
}

// L reads the table and interpolates, X is its inverse with a fraction, and Q gives the whole
// level. Between levels 1 and 2 (140 and 196), L1.5 is 140 + 56 * 0.5 = 168, so X168 is 1.5 and
// Q168 is 1.
TEST_F(CalculatorTest, LevelsAndExperienceFollowTheTable) {
  ASSERT_EQ(experience_table[1], 140u);
  ASSERT_EQ(experience_table[10], 2881u);
  ASSERT_EQ(experience_table[179], 2063709481u);
  expect_cases({
      {"L10", 2881, CALC_OK},
      {"l 0", 0, CALC_OK},
      {"L179", 2063709481.0, CALC_OK},
      {"L1.5", 140 + (196 - 140) * 0.5, CALC_OK},
      {"L2*2", 392, CALC_OK},  // L takes the number at once
      {"X0", 0, CALC_OK},
      {"X140", 1, CALC_OK},
      {"X168", 1.5, CALC_OK},
      {"Q168", 1, CALC_OK},
      {"Q2881", 10, CALC_OK},
      {"Q2063709481", 179, CALC_OK},
  });
}

// E reads a skill's experience, N what is left to the next level (6000 - 5000 = 1000) and Z the
// last gain. "Eoa/1k" is 70000 / 1000 = 70.
TEST_F(CalculatorTest, SkillsByTheirShortNames) {
  *skill_display_table[0].exp = 5000;       // attack
  *skill_display_table[0].next_exp = 6000;
  *skill_display_table[12].exp = 70000;     // overall
  last_exp_gain[11] = 42;                   // ranging
  expect_cases({
      {"Eatt", 5000, CALC_OK},
      {"eATT+1", 5001, CALC_OK},
      {"Natt", 1000, CALC_OK},
      {"Zran", 42, CALC_OK},
      {"Eoa/1k", 70, CALC_OK},
  });
}
