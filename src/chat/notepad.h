// The notepad: the player's notes in categories, kept in "notes.xml" (or per character in
// "notes_<name>.xml"), shown in the "Notepad" tab of the notepad and URL window: a "Main" tab
// with a button per note, and a tab per opened note with its text. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Non-zero once notes are in memory (the notepad tab was filled): the save of all user data
// writes them only then, so that it never overwrites the file with an empty notepad.
extern int notepad_notes_changed;

// A note's name keeps at most this many characters.
constexpr int NOTE_NAME_MAX = 24;
// The notes' count is 16 bits wide; a file with more is read up to this many.
constexpr int NOTES_MAX = 65535;

// Writes the notes to the configuration folder, or to the data folder when that fails: 1
// when either took them, else 0 (logged).
int save_notes();
// The file the notes are read from and saved to, and whether it is the per-character one.
const char* notepad_file_name();
int notepad_per_character();
// Replaces the notes in memory with those of an XML document (the notes file's format).
// Returns the number of notes read; a document that is no notes file leaves none (logged).
int read_notes_document(const char* bytes, size_t size);
// The notes in memory.
int notepad_note_count();
const char* notepad_note_name(int index);
const char* notepad_note_text(int index);

// The notepad and URL window hands its "Notepad" tab window to this; the notepad is built in
// it and the notes are read from the file.
void fill_notepad_window(int window_id);
// The "Main" tab's window, the tab set and the ids of its widgets, for the window's tests;
// -1 (0 for widget ids) when not built.
int notepad_main_tab();
uint32_t notepad_tabset_id();
uint32_t notepad_new_button();
uint32_t notepad_save_button();
uint32_t notepad_scrollbar();
// The button of a note, its tab window (-1 while closed) and the rows the main tab shows.
uint32_t notepad_note_button(int index);
int notepad_note_tab(int index);
int notepad_rows_shown();
// The input popup that asks for a new note's name.
struct text_input_popup;
text_input_popup* notepad_name_popup();
// The save notice shown below the window, "" none; the save menu's id.
const char* notepad_notice();
int64_t notepad_save_menu();
// Frees the notes and forgets the window (tests and shutdown).
void reset_notepad();
