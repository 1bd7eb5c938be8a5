#include "chat/calculator.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hud/hud.h"
#include "windows/session.h"
#include "windows/stats.h"

namespace {

constexpr int CALC_STACK_SIZE = 256;

enum token_kind : int {
  TOKEN_NONE = 0,  // below the bottom of the stack
  TOKEN_OPEN = 1,
  TOKEN_CLOSE = 2,
  TOKEN_ADD = 3,
  TOKEN_SUB = 4,
  TOKEN_MUL = 5,
  TOKEN_DIV = 6,
  TOKEN_NUMBER = 7,
  TOKEN_END = 8,
  TOKEN_X = 9,   // level reached with an amount of experience, fractional
  TOKEN_L = 10,  // experience needed for a level
  TOKEN_MOD = 11,
  TOKEN_E = 12,  // a skill's experience
  TOKEN_N = 13,  // experience a skill still needs for its next level
  TOKEN_Z = 14,  // a skill's last gain
  TOKEN_Q = 15,  // whole level reached with an amount of experience
};

// A skill token names no skill.
constexpr int NO_SKILL = SKILL_COUNT;

struct token {
  int kind;
  double value;
};

struct calc_stack {
  token items[CALC_STACK_SIZE];
  int count;
  int error;
};

// Per run: the last successful result.
double last_result = 0.0;

token from_top(const calc_stack& s, int depth) {
  return depth < s.count ? s.items[s.count - 1 - depth] : token{TOKEN_NONE, 0.0};
}

bool push(calc_stack& s, token t) {
  if (s.count >= CALC_STACK_SIZE) {
    s.error = CALC_MEMORY_ERROR;
    return false;
  }
  s.items[s.count++] = t;
  return true;
}

// Replaces the top n tokens by one number.
void replace_top(calc_stack& s, int n, double value) {
  s.count -= n;
  s.items[s.count++] = token{TOKEN_NUMBER, value};
}

double experience_for_level(double v, int* error) {
  if (!(v >= 0.0 && v <= EXPERIENCE_TABLE_SIZE - 1)) {
    *error = CALC_BAD_L;
    return 0.0;
  }
  const int w = static_cast<int>(v);
  if (w == EXPERIENCE_TABLE_SIZE - 1) return experience_table[w];
  return experience_table[w] + (static_cast<double>(experience_table[w + 1]) - experience_table[w]) * (v - w);
}

double level_for_experience(double v, int* error) {
  const double top = experience_table[EXPERIENCE_TABLE_SIZE - 1];
  if (!(v >= 0.0 && v <= top)) {
    *error = CALC_BAD_X;
    return 0.0;
  }
  if (v == 0.0) return 0.0;
  int i = 0;
  while (experience_table[i] < v) ++i;  // ends at the last entry at the latest
  const double low = experience_table[i - 1];
  return (i - 1) + (v - low) / (experience_table[i] - low);
}

double whole_level_for_experience(double v, int* error) {
  if (v > experience_table[EXPERIENCE_TABLE_SIZE - 1]) {
    *error = CALC_BAD_Q;
    return 0.0;
  }
  for (int i = 0; i < EXPERIENCE_TABLE_SIZE; ++i)
    if (experience_table[i] > v) return i - 1;
  return EXPERIENCE_TABLE_SIZE - 1;
}

// One reduction at the top of the stack: true when something changed.
bool reduce_once(calc_stack& s) {
  const token t1 = from_top(s, 0), t2 = from_top(s, 1), t3 = from_top(s, 2), t4 = from_top(s, 3);
  const bool n1 = t1.kind == TOKEN_NUMBER, n2 = t2.kind == TOKEN_NUMBER, n3 = t3.kind == TOKEN_NUMBER;
  if (n1 && t2.kind == TOKEN_L) {
    replace_top(s, 2, experience_for_level(t1.value, &s.error));
    return true;
  }
  if (n1 && t2.kind == TOKEN_X) {
    replace_top(s, 2, level_for_experience(t1.value, &s.error));
    return true;
  }
  if (t1.kind == TOKEN_Z || t1.kind == TOKEN_N || t1.kind == TOKEN_E) {
    const int k = static_cast<int>(t1.value);
    if (k < 0 || k >= SKILL_COUNT) {
      s.error = t1.kind == TOKEN_Z ? CALC_BAD_Z : t1.kind == TOKEN_N ? CALC_BAD_N : CALC_BAD_E;
      return true;
    }
    const skill_display_row& row = skill_display_table[k];
    double value;
    if (t1.kind == TOKEN_Z)
      value = last_exp_gain[k];
    else if (t1.kind == TOKEN_N)
      value = static_cast<double>(*row.next_exp) - static_cast<double>(*row.exp);
    else
      value = *row.exp;
    replace_top(s, 1, value);
    return true;
  }
  if (n1 && t2.kind == TOKEN_Q) {
    replace_top(s, 2, whole_level_for_experience(t1.value, &s.error));
    return true;
  }
  if (n1 && t2.kind == TOKEN_MUL && n3) {
    replace_top(s, 3, t3.value * t1.value);
    return true;
  }
  if (n1 && t2.kind == TOKEN_DIV && n3) {
    if (t1.value == 0.0) {
      s.error = CALC_DIVIDE_BY_ZERO;
      return true;
    }
    replace_top(s, 3, t3.value / t1.value);
    return true;
  }
  if ((t1.kind == TOKEN_CLOSE || t1.kind == TOKEN_ADD || t1.kind == TOKEN_SUB || t1.kind == TOKEN_END) && n2 &&
      (t3.kind == TOKEN_ADD || t3.kind == TOKEN_SUB) && t4.kind == TOKEN_NUMBER) {
    // Addition and subtraction wait for what follows, so that * / % bind tighter.
    replace_top(s, 4, t3.kind == TOKEN_ADD ? t4.value + t2.value : t4.value - t2.value);
    s.items[s.count++] = t1;
    return true;
  }
  if (n1 && t2.kind == TOKEN_MOD && n3) {
    if (t1.value == 0.0) {
      s.error = CALC_DIVIDE_BY_ZERO;
      return true;
    }
    replace_top(s, 3, std::fmod(t3.value, t1.value));
    return true;
  }
  if (t1.kind == TOKEN_CLOSE && n2 && t3.kind == TOKEN_OPEN) {
    replace_top(s, 3, t2.value);
    return true;
  }
  if (t1.kind == TOKEN_END && n2 && t3.kind == TOKEN_NONE) {
    --s.count;
    return true;
  }
  return false;
}

void reduce(calc_stack& s) {
  while (s.error == CALC_OK && reduce_once(s)) {
  }
}

// The skill whose short name the text begins with (any case), skills in table order;
// NO_SKILL when none does. *length gets the name's length.
int skill_named_at(const char* text, int* length) {
  for (int k = 0; k < SKILL_COUNT; ++k) {
    const char* name = skill_display_table[k].name->shortname;
    const size_t n = strlen(name);
    if (n > 0 && strncasecmp(text, name, n) == 0) {
      *length = static_cast<int>(n);
      return k;
    }
  }
  *length = 0;
  return NO_SKILL;
}

// Reads the token at *position and moves past it; a character outside the grammar sets the
// syntax error and stays.
token read_token(const char* text, int* position, int* error) {
  const char* p = text + *position;
  while (*p == ' ') ++p;
  *position = static_cast<int>(p - text);
  if (*p == '\0') return token{TOKEN_END, 0.0};

  switch (*p) {
    case '%': ++*position; return token{TOKEN_MOD, 0.0};
    case '(': ++*position; return token{TOKEN_OPEN, 0.0};
    case ')': ++*position; return token{TOKEN_CLOSE, 0.0};
    case '*': ++*position; return token{TOKEN_MUL, 0.0};
    case '+': ++*position; return token{TOKEN_ADD, 0.0};
    case '-': ++*position; return token{TOKEN_SUB, 0.0};
    case '/': ++*position; return token{TOKEN_DIV, 0.0};
    case 'x': case 'X': ++*position; return token{TOKEN_X, 0.0};
    case 'l': case 'L': ++*position; return token{TOKEN_L, 0.0};
    case 'q': case 'Q': ++*position; return token{TOKEN_Q, 0.0};
    default: break;
  }
  if (isdigit(static_cast<unsigned char>(*p))) {
    char* end = nullptr;
    double value = strtod(p, &end);
    if (*end == 'k' || *end == 'K') {
      value *= 1000.0;
      ++end;
    } else if (*end == 'm' || *end == 'M') {
      value *= 1000000.0;
      ++end;
    }
    *position = static_cast<int>(end - text);
    return token{TOKEN_NUMBER, value};
  }
  if (*p == 'm' || *p == 'M') {
    ++*position;
    return token{TOKEN_NUMBER, last_result};
  }
  int kind = TOKEN_NONE;
  switch (*p) {
    case 'e': case 'E': kind = TOKEN_E; break;
    case 'n': case 'N': kind = TOKEN_N; break;
    case 'z': case 'Z': kind = TOKEN_Z; break;
    default: break;
  }
  if (kind != TOKEN_NONE) {
    // The skill's name follows the letter at once; without one the token names no skill.
    int name_length = 0;
    const int skill = skill_named_at(p + 1, &name_length);
    *position += 1 + name_length;
    return token{kind, static_cast<double>(skill)};
  }
  *error = CALC_SYNTAX_ERROR;
  return token{TOKEN_NONE, 0.0};
}

}  // namespace

double calc_evaluate(const char* text, int* error) {
  // A fresh stack for each evaluation.
  calc_stack* s = static_cast<calc_stack*>(calloc(1, sizeof(calc_stack)));
  if (!s) {
    if (error) *error = CALC_MEMORY_ERROR;
    return 0.0;
  }
  if (!text) text = "";
  int position = 0;
  for (;;) {
    const token t = read_token(text, &position, &s->error);
    if (s->error != CALC_OK || t.kind == TOKEN_END) break;
    if (!push(*s, t)) break;
    reduce(*s);
    if (s->error != CALC_OK) break;
  }
  if (s->error == CALC_OK && push(*s, token{TOKEN_END, 0.0})) reduce(*s);

  double result = 0.0;
  if (s->error == CALC_OK) {
    if (s->count == 1 && s->items[0].kind == TOKEN_NUMBER) {
      result = s->items[0].value;
      last_result = result;
    } else {
      s->error = CALC_SYNTAX_ERROR;
    }
  }
  const int code = s->error;
  free(s);
  if (error) *error = code;
  return code == CALC_OK ? result : 0.0;
}

double calc_last_result() { return last_result; }
void calc_reset_last_result() { last_result = 0.0; }
