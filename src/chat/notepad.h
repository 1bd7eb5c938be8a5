// The notepad: the player's notes in categories, kept in a file of their own.
#pragma once

// Set by every edit of the notes, cleared when they are written.
extern int notepad_notes_changed;
// Writes the notes: 1 when the first place took them, else 0.
int save_notes();
