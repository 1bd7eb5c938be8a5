#include "gfx/fonts.h"

float font_category_scale[FONT_CATEGORY_COUNT] = {1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f};
uint64_t font_category_index[FONT_CATEGORY_COUNT];

int use_ttf = 1;
char ttf_directory[256] = "/System/Library/Fonts";
float name_text_size = 1.0f;
float chat_text_size = 1.0f;
uint64_t encyclopedia_font = 0;
char def_ui_font[80] = "20(Ubuntu-R.ttf)";
char def_name_font[80] = "20(Ubuntu-R.ttf)";
char def_chat_font[80] = "20(Ubuntu-R.ttf)";
char def_note_font[80] = "20(Ubuntu-R.ttf)";
char def_book_font[80] = "7(MarckScript-Regular.ttf)";
char def_rules_font[80] = "20(Ubuntu-R.ttf)";
char def_encyclopedia_font[80] = "8(UbuntuMono-R.ttf)";

int font_load_all() { return 1; }
