// The language selection window: on a first start, or when the options file names no
// language, the player chooses the language of the client's texts from the list in
// "languages/langsel.xml". Choosing the language in use goes on to the rules or the opening
// window; choosing another one stores it and restarts the client, since the localised texts
// are read only at start-up. A file that cannot be used shows an error display that lets the
// player go on in the current language or quit. Main thread only.
#pragma once

#include <cstdint>

// The full-screen background window (the language window is its child); -1 while absent.
extern int langsel_root_window_id;
// The language window itself; -1 while absent.
extern int langsel_window_id;

// Widget ids of the language window.
constexpr uint32_t LANGSEL_SAVE_BUTTON = 100;
constexpr uint32_t LANGSEL_QUIT_BUTTON = 101;
constexpr uint32_t LANGSEL_SCROLLBAR = 102;

// Reads the file, chooses the default entry and creates and shows the two windows.
void build_langsel_window();
// Frees the wrapped note and destroys both windows.
void close_langsel_window();
// Reads "languages/langsel.xml" into the entries and finds the default one; when the list
// cannot be used the error text says why. build_langsel_window starts with it.
void read_language_list();
// Frees every entry.
void free_language_list();

// For the tests: the entries read, the chosen one, the error text (empty when the list is
// usable) and the rows laid out.
int langsel_entry_count();
const char* langsel_entry_code(int i);
int langsel_chosen_entry();
const char* langsel_error_text();
struct langsel_layout_view {
  int rows_shown, row_height, widest, first_row;
  int has_scrollbar;
};
langsel_layout_view langsel_layout();
