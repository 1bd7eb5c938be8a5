// The notepad: the player's notes in categories, kept in "notes.xml" (or per character),
// shown in the "Notepad" tab of the notepad and URL window. Main thread only.
#pragma once

// Set by every edit of the notes, cleared when they are written.
extern int notepad_notes_changed;
// Writes the notes: 1 when the first place took them, else 0.
int save_notes();

// The notepad and URL window hands its "Notepad" tab window to this; the notepad is built in
// it (nothing yet: the tab stays empty).
void fill_notepad_window(int window_id);
