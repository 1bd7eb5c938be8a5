// Bitmap and TrueType fonts.
#pragma once

#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_ttf;
extern char ttf_directory[256];
extern float name_text_size;
extern float chat_text_size;
extern uint64_t encyclopedia_font;
extern char def_ui_font[80];
extern char def_name_font[80];
extern char def_chat_font[80];
extern char def_note_font[80];
extern char def_book_font[80];
extern char def_rules_font[80];
extern char def_encyclopedia_font[80];

// The font registry's per-category scale and font index (categories: 0 UI, 1 chat, 2 names,
// 3 books, 4 notes, 5 rules, 6 encyclopedia, 7 map marks, 8 options window). Several options
// are bound straight to these entries.
constexpr int FONT_CATEGORY_COUNT = 9;
extern float font_category_scale[FONT_CATEGORY_COUNT];
extern uint64_t font_category_index[FONT_CATEGORY_COUNT];

// 1 when every font category has a font.
int font_load_all();
