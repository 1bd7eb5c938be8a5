// Ignore lists: the player names whose text is dropped before it reaches the text buffer, and
// the last private-message partner that the pre-check remembers. Main thread only.
#pragma once

constexpr int LAST_PM_PARTNER_SIZE = 32;  // 31 characters
// The sender of the last private message that passed the pre-check ("" for none).
extern char last_pm_partner[LAST_PM_PARTNER_SIZE];

// 1 when a used slot holds the name (any case), else 0.
int ignore_is_listed(const char* name);
// The pre-check of every incoming line (text begins with its colour byte): 1 to drop it.
int ignore_screen_line(const char* text, int length, int channel);
