// Bitmap and TrueType fonts.
#pragma once

// 1 when every font category has a font.
int font_load_all();
