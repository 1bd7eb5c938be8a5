// The console's arithmetic: numbers with the k and m suffixes, + - * / % and parentheses, the
// last result ("m"), and the game's experience functions (L, X, Q over the experience table;
// E, N, Z over a skill's experience). A shift-reduce evaluation over a stack of 256 tokens;
// every value is a double. Main thread only (the last result is a plain global).
#pragma once

// Evaluation results; the calc command prints one message for each.
enum calc_error : int {
  CALC_OK = 0,
  CALC_SYNTAX_ERROR = 1,
  CALC_DIVIDE_BY_ZERO = 2,
  CALC_MEMORY_ERROR = 3,  // more than 256 tokens pending
  CALC_BAD_L = 4,
  CALC_BAD_X = 5,
  CALC_BAD_E = 6,
  CALC_BAD_N = 7,
  CALC_BAD_Z = 8,
  CALC_BAD_Q = 9,
};

// The value of the text; 0 whenever *error (when error is not null) is not CALC_OK. A
// successful evaluation becomes the last result that "m" reads.
double calc_evaluate(const char* text, int* error);

// The last result (0 at start); for tests.
double calc_last_result();
void calc_reset_last_result();
