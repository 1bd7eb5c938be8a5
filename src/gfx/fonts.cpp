/*
 * Turns the nine font categories into drawable faces, made either from built-in bitmap textures or
 * from TrueType files rendered into a texture atlas. The registry first lists descriptions, bitmap
 * fonts ahead of TrueType ones, and offers them as option choices; a category then holds a
 * position in that list. A request for a category and zoom becomes a pixel size and a key, and the
 * face behind that key is created on first use and cached. A face gets its texture in a later
 * step, and an atlas built without a GL context waits in memory until one can take it. When a face
 * fails, its category falls back to the first description. The registry has to be loaded before
 * TrueType can be switched off or on again.
 */
#include "gfx/fonts.h"

#include <GL/gl.h>
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <utility>

#include "config/options.h"
#include "engine/logging.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "platform/system_fonts.h"

// Option variables. The category arrays are the variables of the size and font options;
// index 4 starts at 0.8 because notes are drawn smaller than the rest.
float font_category_scale[FONT_CATEGORY_COUNT] = {1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f};
// Positions in FontRegistry::descriptions, not bitmap font numbers. face_for writes 0 back here
// when a position is out of range or its face fails, and disable_truetype may store
// FONT_KEY_KEPT_INDEX for the options category.
uint64_t font_category_index[FONT_CATEGORY_COUNT] = {0, 0, 0, 2, 0, 3, 0, 0, 0};

// Read at each scan; scan_truetype clears it when SDL_ttf cannot start, so later scans return at
// once.
int use_ttf = 1;
// Scanned one folder level deeper than the data folder's fonts, and the second place
// open_truetype_font looks.
char ttf_directory[256] = PLATFORM_SYSTEM_FONT_DIR;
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

const char FONT_CUT_DOTS[] = "...";

// The position in this table is the glyph number used by the width, top, bottom and weight tables
// and by the cell order of each texture, so all of them have to change together. Example: byte 233
// maps to glyph 96, whose code point here is 233. Code point 252 stands at 95 and at 108; the byte
// table uses 108.
const uint32_t glyph_code_points[GLYPH_COUNT] = {
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,
    51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,
    70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,
    89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107,
    108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
    252, 233, 226, 224, 231, 234, 235, 232, 239, 244, 249, 228, 246, 252, 196, 214, 220, 223, 230,
    248, 229, 198, 216, 197, 241, 209, 225, 193, 201, 237, 205, 243, 211, 250, 218, 251, 238,
};

// Bytes 32-126 map to glyphs 0-94; the accented ISO-8859-1 letters to the glyph shown
// (ì and ò borrow í and ó); everything else, colour codes included, has no glyph.
const int glyph_index_of_byte[256] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 0-15
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 16-31
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  // 32-47
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,  // 48-63
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,  // 64-79
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,  // 80-95
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,  // 96-111
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, -1,  // 112-127
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 128-143
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 144-159
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 160-175
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 176-191
    -1, 122, -1, -1, 109, 118, 116, -1, -1, 123, -1, -1, -1, 125, -1, -1,  // 192-207
    -1, 120, -1, 127, -1, -1, 110, -1, 117, -1, 129, -1, 111, -1, -1, 112,  // 208-223
    98, 121, 97, -1, 106, 115, 113, 99, 102, 96, 100, 101, 124, 124, -1, 103,  // 224-239
    -1, 119, 126, 126, 104, -1, 107, -1, 114, 105, 128, -1, 108, -1, -1, -1,  // 240-255
};

// Weights for the mean advance in compute_advance_summaries, in glyph order. A weight of 0 keeps a
// glyph out of the mean but not out of the widest values; the space at position 0 counts most,
// with 1647.
const int glyph_frequency_weights[GLYPH_COUNT] = {
    1647, 0,   33,  0,   6,   0,   1,   24,  6,   6,   2,   0,   116, 30,  111, 1,   64, 54,  39,  22,  23,  44,  18,
    14,   21,  33,  6,   4,   0,   0,   0,   1,   0,   33,  20,  27,  15,  16,  12,  11, 15,  26,  9,   5,   13,  31,
    24,   12,  17,  1,   17,  36,  38,  7,   4,   13,  1,   11,  1,   0,   0,   0,   0,  0,   0,   619, 102, 231, 279,
    911,  153, 142, 348, 533, 8,   54,  300, 173, 534, 556, 148, 6,   487, 492, 648, 190, 77, 119, 15,  125, 8,
};

// ---------------------------------------------------------------------------------------
// Bitmap fonts

namespace {

// What sets one bitmap font apart from another; the FontFace constructor expands it into the glyph
// boxes and texture coordinates.
struct bitmap_font_spec {
  const char* texture;
  const int* widths;  // null: every glyph 12 wide
  // Widens the texture span sampled around a glyph; it is not added to the advance in the glyph
  // table.
  int spacing;
  bool table_rows;  // tops and bottoms from the tables below, else 0 and 19
  int digit_centre;
  int asterisk_centre;
};

// Advances in glyph order for the proportional variant of the first texture, which font 0 draws
// with a fixed 12.
constexpr int width_table_a[GLYPH_COUNT] = {
    4,  2,  7,  11, 8,  12, 12, 2,  7,  7,  9,  10, 3,  8,  2,  10, 10, 10, 8,  8,  10, 7,  9,  9,  9,  9,  3,
    3,  10, 10, 10, 9,  12, 12, 9,  10, 10, 9,  9,  10, 9,  8,  7,  11, 8,  11, 10, 11, 9,  11, 11, 9,  10, 9,
    12, 12, 12, 12, 10, 6,  10, 6,  10, 12, 3,  11, 9,  9,  9,  9,  8,  9,  9,  4,  6,  10, 4,  11, 9,  10, 9,
    9,  8,  8,  8,  9,  10, 12, 10, 10, 9,  8,  2,  8,  10, 8,  12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
};

// The last 14 entries are 0, so glyphs 118 to 131 take no room in a line with this font.
constexpr int width_table_b[GLYPH_COUNT] = {
    8,  8,  8,  10, 8,  10, 10, 8,  8,  8,  8,  10, 8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
    8,  10, 10, 10, 8,  12, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 8,  10, 10, 10,
    10, 10, 10, 10, 10, 10, 10, 10, 10, 8,  8,  8,  8,  8,  8,  8,  10, 8,  8,  8,  8,  8,  8,  10, 8,  8,  8,
    8,  8,  8,  8,  8,  8,  10, 8,  8,  8,  10, 8,  10, 10, 8,  10, 8,  8,  8,  10, 10, 10, 8,  10, 10, 8,  8,
    8,  12, 12, 12, 10, 10, 12, 10, 12, 12, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// Pixels from the top of the line down to the first inked row; -1 reaches one pixel above the
// line. The space has 15 both here and in the bottoms, which gives it an empty box.
constexpr int glyph_tops_01[GLYPH_COUNT] = {
    15, 2,  2, 2, 1, 2, 3, 2, 2, 2, 2, 6, 11, 8, 11, 0, 2, 2, 2, 2,  2,  2,  2, 2, 2, 2, 6, 6, 6, 7, 6, 2, 3,
    2,  2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  2, 2,  2, 2, 2, 2, 2,  2,  2,  2, 2, 2, 2, 1, 0, 1, -1, 4, 1, 5,
    2,  5,  2, 5, 2, 5, 2, 1, 1, 2, 2, 5, 5,  5, 5,  5, 5, 5, 3, 5,  5,  5,  5, 5, 5, 2, 2, 2, 8, 2, 1, 1, 1,
    6,  1,  2, 1, 2, 1, 1, 2, 2, 2, -1, -1, -1, 2, 5, 5, 1, 2, 2, -1, 2, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1,
};

// Pixels from the top of the line down to the lower edge, paired entry by entry with
// glyph_tops_01. Digit 0 (glyph 16) runs from 2 to 15.
constexpr int glyph_bottoms_01[GLYPH_COUNT] = {
    15, 15, 9,  17, 18, 15, 15, 9,  17, 17, 12, 15, 18, 11, 15, 17, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    17, 15, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 18, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 17, 17, 17, 6,  17, 6,  15, 15, 15, 15, 15, 15, 18, 15, 15, 18, 15, 15, 15, 15, 15, 18,
    18, 15, 15, 15, 15, 15, 15, 15, 18, 15, 19, 19, 19, 12, 15, 15, 15, 15, 19, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 16, 16, 16, 15, 15, 15, 15, 15, 15, 16, 15, 15, 15, 16, 16, 15, 16, 15, 16, 15, 16, 15, 15,
};

// The position is the font number that FontDescription::number carries, so reordering entries
// changes which font a number means. Fonts 0 and 1 share one texture and differ in widths and
// spacing.
constexpr bitmap_font_spec bitmap_fonts[BITMAP_FONT_COUNT] = {
    {"textures/font.dds", nullptr, 0, true, 9, 7},        {"textures/font.dds", width_table_a, 4, true, 9, 7},
    {"textures/font2.dds", width_table_b, 2, false, 10, 7}, {"textures/font3.dds", nullptr, 0, false, 9, 7},
    {"textures/font5.dds", nullptr, 0, false, 9, 6},      {"textures/font6.dds", nullptr, 0, false, 9, 5},
    {"textures/font7.dds", nullptr, 0, false, 9, 6},
};

// The bitmap glyph cells: 18 x 21 pixels, 14 to a row of the 256 x 256 texture.
constexpr int BITMAP_CELL_WIDTH = 18;
// Two pixels more than the 19-pixel line, so neighbouring rows of glyphs do not touch.
constexpr int BITMAP_CELL_HEIGHT = 21;
// Also the column count of the TrueType atlas, whose width is computed with a literal 14 in
// build_atlas; change both together. Here 14 cells of 18 pixels take 252 of the 256.
constexpr int GLYPHS_PER_ROW = 14;
constexpr float BITMAP_TEXTURE_SIZE = 256.0f;
// The bitmap fonts' built-in line: 19 pixels high, 18 from one top to the next.
constexpr int BITMAP_LINE_HEIGHT = 19;
constexpr int BITMAP_LINE_STEP = 18;
// The line height every zoom refers to: zoom 1.0 draws a 19-pixel line in any font.
constexpr float REFERENCE_LINE_HEIGHT = 19.0f;
// Point size at which TrueType files are opened to describe them and as a last resort.
constexpr int DESCRIBE_POINT_SIZE = 40;

// Subtracting 32 is right for codes 32 to 126 only, since the glyph order starts with those in
// sequence: '0' is 16, 'A' is 33, 'a' is 65.
constexpr int GLYPH_DIGIT_0 = '0' - 32;
constexpr int GLYPH_CAPITAL_A = 'A' - 32;
constexpr int GLYPH_SMALL_A = 'a' - 32;
constexpr int GLYPH_UNDERSCORE = '_' - 32;
constexpr int GLYPH_ASTERISK = '*' - 32;

// The bitmap fallback of each category when TrueType is switched off.
constexpr uint64_t bitmap_fallback_index[FONT_CATEGORY_COUNT] = {0, 0, 0, 2, 0, 3, 0, 0, 0};

// The seven font options and the category each one chooses for (the last lists positions
// in the fixed-width list).
constexpr const char* font_option_names[7] = {"ui_font",   "chat_font",  "name_font",        "book_font",
                                              "note_font", "rules_font", "encyclopedia_font"};

// Adds a slash only when neither side brings one. An empty folder returns the path unchanged, so a
// relative path then stays relative to the working directory.
std::string join_path(const std::string& folder, const std::string& path) {
  if (folder.empty()) return path;
  if (folder.back() == '/' || (!path.empty() && path.front() == '/')) return folder + path;
  return folder + "/" + path;
}

// Cuts at either kind of slash; a path without one is returned whole.
std::string after_last_separator(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Uses stat, so a symbolic link to a folder counts as a folder; a path that cannot be read counts
// as none.
int is_folder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Rounds up: 0 and 1 give 1, 256 stays 256, 266 gives 512. The argument has to stay at or below 2
// to the power 31, the largest power an unsigned of 32 bits holds.
unsigned next_power_of_two(unsigned v) {
  unsigned p = 1;
  while (p < v) p <<= 1;
  return p;
}

}  // namespace

// Zoom 1.0 at category scale 0.8 gives 19 * 0.8 = 15.2, so 15; a product of 1.5 gives 28.5, which
// lround takes up to 29. The mask keeps the result within 0 to 32767.
int font_pixel_size(float zoom_times_scale) {
  return static_cast<int>(std::lround(REFERENCE_LINE_HEIGHT * zoom_times_scale)) & 0x7fff;
}

// Describes a built-in font without loading its image. A missing texture file still fills in the
// fields but sets failed, which makes load_all leave the font out.
FontDescription make_bitmap_description(size_t number) {
  FontDescription d;
  if (number >= BITMAP_FONT_COUNT) {
    LOG_ERROR("Invalid font number %zu", number);
    d.failed = true;
    return d;
  }
  const bitmap_font_spec& spec = bitmap_fonts[number];
  d.number = static_cast<int64_t>(number);
  d.file_path = spec.texture;
  d.file_name = after_last_separator(d.file_path);
  if (number == 0) {
    d.description = "Type 1 (fixed)";
  } else {
    std::string stem = d.file_name.substr(0, d.file_name.find_last_of('.'));
    d.description = "Type " + std::to_string(number) + " - " + stem;
  }
  d.is_truetype = false;
  d.fixed_width = number != 1 && number != 2;
  if (!vfs_exists(spec.texture)) {
    LOG_ERROR("Unable to find font file '%s'", spec.texture);
    d.failed = true;
  }
  return d;
}

// ---------------------------------------------------------------------------------------
// TrueType files

TTF_Font* open_truetype_font(const std::string& path, int point_size) {
  // The data folder comes first, so a font shipped there wins over a system font with the same
  // relative path; the bare path comes last and serves absolute paths. The caller owns the opened
  // font and closes it, and null means that none of the three could be opened.
  const std::string candidates[3] = {join_path(data_dir, path), join_path(ttf_directory, path), path};
  for (const std::string& candidate : candidates) {
    if (TTF_Font* font = TTF_OpenFont(candidate.c_str(), point_size)) return font;
  }
  return nullptr;
}

// Opens the file once to read its names and closes it again. The number -1 marks a font that has
// no entry in bitmap_fonts.
FontDescription make_truetype_description(const std::string& path) {
  FontDescription d;
  d.number = -1;
  d.is_truetype = true;
  d.file_path = path;
  TTF_Font* font = open_truetype_font(path, DESCRIBE_POINT_SIZE);
  if (!font) {
    LOG_ERROR("Failed to open TTF font file '%s'", path.c_str());
    d.failed = true;
    return d;
  }
  // A quick test with two characters that weeds out symbol fonts during the scan. It does not
  // promise a usable face: build_atlas later needs each code point of glyph_code_points and fails
  // the whole face if one is absent.
  if (!TTF_GlyphIsProvided32(font, 'A') || !TTF_GlyphIsProvided32(font, '!')) {
    LOG_ERROR("Unable to render text with TTF font file '%s'", path.c_str());
    TTF_CloseFont(font);
    d.failed = true;
    return d;
  }
  d.file_name = after_last_separator(path);
  // SDL_ttf may return null for either name, and building a std::string from null is undefined,
  // hence the empty text instead.
  const char* family = TTF_FontFaceFamilyName(font);
  const char* style = TTF_FontFaceStyleName(font);
  d.description = std::string(family ? family : "") + " " + (style ? style : "");
  d.fixed_width = TTF_FontFaceIsFixedWidth(font) != 0;
  TTF_CloseFont(font);
  return d;
}

// ---------------------------------------------------------------------------------------
// Faces

FontFace::FontFace(const FontDescription& description) {
  // A number outside the table, such as the -1 of a TrueType description, falls back to font 0
  // instead of indexing past the array.
  const size_t number = description.number >= 0 && description.number < BITMAP_FONT_COUNT
                            ? static_cast<size_t>(description.number)
                            : 0;
  const bitmap_font_spec& spec = bitmap_fonts[number];
  name = description.description;
  file_path = description.file_path;
  flags = description.fixed_width ? FONT_FACE_FIXED_WIDTH : 0;
  texture_width = texture_height = static_cast<int>(BITMAP_TEXTURE_SIZE);
  spacing = spec.spacing;
  for (int i = 0; i < GLYPH_COUNT; ++i) {
    FontGlyph& g = glyphs[i];
    const int width = spec.widths ? spec.widths[i] : 12;
    g.box_width = g.advance = width;
    g.x_offset = 0;
    g.top = spec.table_rows ? glyph_tops_01[i] : 0;
    g.bottom = spec.table_rows ? glyph_bottoms_01[i] : BITMAP_LINE_HEIGHT;
    // Margin that centres the sampled span in a 12-pixel cell. In font 1 the '!' (glyph 1, width
    // 2, spacing 4) gives (12 - 2 - 4) / 2 = 3, so it samples from 18 + 3 = 21 to 18 + 11 - 3 =
    // 26. For a 12-wide glyph the margin is -2 and the span reaches beyond the cell's nominal
    // edges.
    const int c = (12 - width - spacing) / 2;
    const int left = BITMAP_CELL_WIDTH * (i % GLYPHS_PER_ROW);
    const int top = BITMAP_CELL_HEIGHT * (i / GLYPHS_PER_ROW);
    g.u_left = static_cast<float>(left + c) / BITMAP_TEXTURE_SIZE;
    g.u_right = static_cast<float>(left + 11 - c) / BITMAP_TEXTURE_SIZE;
    g.v_top = static_cast<float>(top) / BITMAP_TEXTURE_SIZE;
    g.v_bottom = static_cast<float>(top + BITMAP_LINE_HEIGHT) / BITMAP_TEXTURE_SIZE;
  }
  max_glyph_width = BITMAP_CELL_WIDTH;
  line_height_px = BITMAP_LINE_HEIGHT;
  line_step_px = BITMAP_LINE_STEP;
  top_offset = 0;
  digit_centre = spec.digit_centre;
  asterisk_centre = spec.asterisk_centre;
  widest_advance = 12;
  // A 12-wide glyph without spacing samples 11 texture pixels for an advance of 12.
  h_scale = 11.0f / 12.0f;
  v_scale = 1.0f;
  point_size = 0;
  outline_width = 0;
  // Bitmap faces hold a handle of the texture system, with TEXTURE_NONE for none; TrueType faces
  // hold a raw GL name, with 0 for none. The two must not be mixed.
  texture = TEXTURE_NONE;
  // Has to come after the glyph loop, because it reads the advances and replaces the summary
  // fields.
  compute_advance_summaries();
}

// Only picks sizes; glyph boxes and line metrics are not set until build_atlas has run, so call
// ensure_texture before measuring text with such a face.
FontFace::FontFace(const FontDescription& description, int pixel_size, bool outlined) {
  name = description.description;
  file_path = description.file_path;
  flags = FONT_FACE_TRUETYPE | (description.fixed_width ? FONT_FACE_FIXED_WIDTH : 0) |
          (outlined ? FONT_FACE_OUTLINED : 0);
  // One outline pixel for each 19 pixels of line, rounded: 9 gives 0, 19 gives 1 and 29 gives 2.
  // It is kept for faces without an outline too, since build_atlas reserves the same room for
  // both.
  outline_width = static_cast<int>(std::lround(pixel_size / REFERENCE_LINE_HEIGHT));
  point_size = find_point_size(file_path, pixel_size);
}

// Leaves the work to the move assignment, so a new field of the class has to be added to the list
// there or it is lost when a face enters the cache.
FontFace::FontFace(FontFace&& other) noexcept { *this = std::move(other); }

FontFace& FontFace::operator=(FontFace&& other) noexcept {
  if (this == &other) return *this;
  // Frees the texture this face still owns before its name is overwritten; afterwards nothing
  // would refer to it.
  release_texture();
  name = std::move(other.name);
  file_path = std::move(other.file_path);
  flags = other.flags;
  texture_width = other.texture_width;
  texture_height = other.texture_height;
  std::copy(std::begin(other.glyphs), std::end(other.glyphs), glyphs);
  max_glyph_width = other.max_glyph_width;
  line_height_px = other.line_height_px;
  line_step_px = other.line_step_px;
  top_offset = other.top_offset;
  digit_centre = other.digit_centre;
  asterisk_centre = other.asterisk_centre;
  widest_advance = other.widest_advance;
  widest_digit = other.widest_digit;
  widest_name_char = other.widest_name_char;
  mean_advance = other.mean_advance;
  spacing = other.spacing;
  h_scale = other.h_scale;
  v_scale = other.v_scale;
  point_size = other.point_size;
  outline_width = other.outline_width;
  texture = other.texture;
  pending_atlas = std::move(other.pending_atlas);
  // The texture moves with the face: the source must not delete it.
  other.flags &= ~FONT_FACE_TEXTURE_READY;
  // The flags were copied above, so is_truetype() here tells the kind of the source as well and
  // picks its matching empty value.
  other.texture = is_truetype() ? 0 : TEXTURE_NONE;
  return *this;
}

FontFace::~FontFace() { release_texture(); }

// Deletes the GL name of a TrueType face only; bitmap textures belong to the texture system and
// may be shared by several faces.
void FontFace::release_texture() {
  // Without a current context the GL texture is gone with it (or was never made).
  if (is_truetype() && ready() && texture != 0 && SDL_GL_GetCurrentContext()) {
    GLuint name_gl = texture;
    glDeleteTextures(1, &name_gl);
    // GL unbinds a deleted texture; the cache must not skip the next bind of a reused name.
    if (last_bound_texture == static_cast<int>(name_gl)) last_bound_texture = -1;
  }
  if (is_truetype()) texture = 0;
}

// Derives the layout widths from the glyph advances. The mean is weighted by letter frequency, so
// wide but rare glyphs hardly move it; in a fixed-width font of 12 it comes out as 12. Both
// constructors' kinds of face need this rerun whenever their advances change.
void FontFace::compute_advance_summaries() {
  widest_advance = 0;
  widest_digit = 0;
  int widest_capital = 0;
  int widest_small = 0;
  long weighted = 0;
  long weights = 0;
  for (int i = 0; i < GLYPH_COUNT; ++i) {
    const int a = glyphs[i].advance;
    widest_advance = std::max(widest_advance, a);
    if (i >= GLYPH_DIGIT_0 && i < GLYPH_DIGIT_0 + 10) widest_digit = std::max(widest_digit, a);
    if (i >= GLYPH_CAPITAL_A && i < GLYPH_CAPITAL_A + 26) widest_capital = std::max(widest_capital, a);
    if (i >= GLYPH_SMALL_A && i < GLYPH_SMALL_A + 26) widest_small = std::max(widest_small, a);
    weighted += static_cast<long>(glyph_frequency_weights[i]) * a;
    weights += glyph_frequency_weights[i];
  }
  // Covers digits, underscore and the unaccented letters only; a wider accented letter or symbol
  // does not raise it.
  widest_name_char = std::max({widest_digit, glyphs[GLYPH_UNDERSCORE].advance, widest_capital, widest_small});
  mean_advance = static_cast<int>(std::lround(static_cast<double>(weighted) / static_cast<double>(weights)));
}

// Bisects for the point size whose line skip equals pixel_size, opening the file anew at each
// step. Suppose the goal is 19: the bounds 6 and 38 try 22, then 14, 18 and 16 if the skips are
// 26, 16 and 21, and 16 is returned once it skips 19. A result of 0 means the file could not be
// opened.
int FontFace::find_point_size(const std::string& path, int pixel_size) {
  // Below 4 the upper bound of twice the size would be at most 6, leaving nothing to search, so
  // the smallest size is used if the file opens at all.
  if (pixel_size < 4) {
    TTF_Font* font = open_truetype_font(path, 6);
    if (!font) return 0;
    TTF_CloseFont(font);
    return 6;
  }
  int lo = 6;
  int hi = 2 * pixel_size;
  while (hi > lo + 1) {
    const int mid = (lo + hi) / 2;
    TTF_Font* font = open_truetype_font(path, mid);
    if (!font) return 0;
    const int skip = TTF_FontLineSkip(font);
    TTF_CloseFont(font);
    if (skip == pixel_size) return mid;
    if (skip > pixel_size)
      hi = mid;
    else
      lo = mid;
  }
  // No exact match: the upper bound is the smallest size found to be too tall, or the untried
  // starting bound if none was. The line may therefore differ from the request, which h_scale and
  // v_scale make up for.
  return hi;
}

namespace {

// A glyph printed under the user's locale, as the messages show it.
std::string code_point_text(uint32_t cp) {
  // MB_LEN_MAX bytes hold the longest character of any locale. A character the current locale
  // cannot express gives "?", so logging does not fail on it.
  char buffer[MB_LEN_MAX + 1] = {};
  std::mbstate_t state{};
  size_t n = std::wcrtomb(buffer, static_cast<wchar_t>(cp), &state);
  if (n == static_cast<size_t>(-1)) return "?";
  return std::string(buffer, n);
}

// The rendered image of one glyph in white, with a black outline of o pixels when o > 0.
SDL_Surface* render_glyph_image(TTF_Font* font, uint32_t cp, int o, const std::string& face_name) {
  const SDL_Color white = {255, 255, 255, 255};
  const SDL_Color black = {0, 0, 0, 255};
  if (o <= 0) {
    SDL_Surface* image = TTF_RenderGlyph32_Blended(font, cp, white);
    if (!image)
      LOG_ERROR("Failed to render TTF glyph '%s' in font \"%s\": %s", code_point_text(cp).c_str(), face_name.c_str(),
                TTF_GetError());
    return image;
  }
  // The outline is a setting of the font, not of the call, so it goes back to 0 straight after the
  // render, before the error check. Otherwise the white image and the metrics read later would
  // include it.
  TTF_SetFontOutline(font, o);
  SDL_Surface* outline = TTF_RenderGlyph32_Blended(font, cp, black);
  TTF_SetFontOutline(font, 0);
  if (!outline) {
    LOG_ERROR("Failed to render outline for TTF glyph '%s' in font \"%s\": %s", code_point_text(cp).c_str(),
              face_name.c_str(), TTF_GetError());
    return nullptr;
  }
  SDL_Surface* inner = TTF_RenderGlyph32_Blended(font, cp, white);
  if (!inner) {
    LOG_ERROR("Failed to render TTF glyph '%s' in font \"%s\": %s", code_point_text(cp).c_str(), face_name.c_str(),
              TTF_GetError());
    SDL_FreeSurface(outline);
    return nullptr;
  }
  // The outlined image is o pixels larger on each side, so shifting the white glyph by o centres
  // it on the black one. Blending keeps the black visible under the white glyph's soft edges. The
  // caller frees the returned surface.
  SDL_Rect at = {o, o, inner->w, inner->h};
  SDL_SetSurfaceBlendMode(inner, SDL_BLENDMODE_BLEND);
  SDL_BlitSurface(inner, nullptr, outline, &at);
  SDL_FreeSurface(inner);
  return outline;
}

}  // namespace

// Renders the whole glyph set into one image, fills in the metrics and then uploads or keeps the
// pixels. A failure on any glyph sets FONT_FACE_FAILED, which ensure_texture treats as final, so
// the face is not tried again.
bool FontFace::build_atlas() {
  if (!is_truetype()) return false;
  TTF_Font* font = open_truetype_font(file_path, point_size > 0 ? point_size : DESCRIBE_POINT_SIZE);
  if (!font) {
    LOG_ERROR("Failed to open TrueType font %s: %s", file_path.c_str(), TTF_GetError());
    flags |= FONT_FACE_FAILED;
    return false;
  }
  // The line skip is both column width and line height of the atlas. With k = 19 and W = 1 the
  // width is 14 * 19 = 266, rounded to 512, and the height 10 * 21 + 20 = 230, rounded to 256.
  const int k = TTF_FontLineSkip(font);
  const int W = outline_width;
  const int o = (flags & FONT_FACE_OUTLINED) ? W : 0;
  const int w = static_cast<int>(next_power_of_two(static_cast<unsigned>(std::max(1, 14 * k))));
  const int h = static_cast<int>(next_power_of_two(static_cast<unsigned>(std::max(1, 10 * (k + 2 * W) + 20))));
  // Red goes in the lowest byte, so on a little-endian machine the bytes lie in the order that
  // GL_RGBA with GL_UNSIGNED_BYTE reads. A new surface starts out fully transparent.
  SDL_Surface* atlas = SDL_CreateRGBSurface(0, w, h, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
  if (!atlas) {
    LOG_ERROR("Failed to create surface for TTF texture atlas: %s", SDL_GetError());
    TTF_CloseFont(font);
    flags |= FONT_FACE_FAILED;
    return false;
  }
  const int yoff = (k - TTF_FontHeight(font)) / 2;
  const int ascent = TTF_FontAscent(font);
  // One spare pixel row above and one below each line keep linear filtering from picking up the
  // neighbouring row. Ten such cells equal the height asked for above: 10 * 23 = 230 for k = 19
  // and W = 1.
  const int cell_height = k + 2 * W + 2;
  bool ok = true;
  for (int i = 0; i < GLYPH_COUNT && ok; ++i) {
    const uint32_t cp = glyph_code_points[i];
    if (!TTF_GlyphIsProvided32(font, cp)) {
      LOG_ERROR("Font '%s' does not provide glyph for code point '%d': %s", name.c_str(), static_cast<int>(cp),
                TTF_GetError());
      ok = false;
      break;
    }
    SDL_Surface* image = render_glyph_image(font, cp, o, name);
    if (!image) {
      ok = false;
      break;
    }
    const int row = i / GLYPHS_PER_ROW;
    const int x = (i % GLYPHS_PER_ROW) * k;
    // An outlined image starts o rows higher in its own surface, so subtracting o puts the letter
    // itself at the same height with or without an outline.
    SDL_Rect at = {x, row * cell_height + yoff - o + W + 1, image->w, image->h};
    SDL_SetSurfaceAlphaMod(image, 255);
    // Copies colour and alpha as they are; blending onto the transparent atlas would change the
    // edge pixels.
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
    if (SDL_BlitSurface(image, nullptr, atlas, &at) != 0) {
      LOG_ERROR("Failed to write glyph to surface: %s", SDL_GetError());
      SDL_FreeSurface(image);
      ok = false;
      break;
    }
    // Metrics are read with the outline at 0, so advance is that of the plain letter while
    // box_width includes the outline.
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    TTF_GlyphMetrics32(font, cp, &min_x, &max_x, &min_y, &max_y, &advance);
    FontGlyph& g = glyphs[i];
    g.box_width = image->w;
    g.advance = advance;
    // A glyph that reaches left of its origin is drawn that much further left; a positive bearing
    // is left at 0.
    g.x_offset = min_x < 0 ? min_x : 0;
    // SDL_ttf measures up from the baseline, the layout down from the top of the line. With ascent
    // 15, yoff 0, max_y 11 and min_y -3, top is 4 and bottom is 18.
    g.top = ascent + yoff - max_y;
    g.bottom = ascent + yoff - min_y;
    g.u_left = static_cast<float>(x) / static_cast<float>(w);
    g.u_right = static_cast<float>(x + image->w) / static_cast<float>(w);
    // Spans the cell without its two spare rows, so each glyph quad is k + 2 * W pixels high
    // whatever the letter's own height.
    g.v_top = static_cast<float>(row * cell_height + 1) / static_cast<float>(h);
    g.v_bottom = static_cast<float>((row + 1) * cell_height - 1) / static_cast<float>(h);
    SDL_FreeSurface(image);
  }
  if (!ok) {
    SDL_FreeSurface(atlas);
    TTF_CloseFont(font);
    flags |= FONT_FACE_FAILED;
    return false;
  }

  // Keep the pixels row by row without the surface's padding until a GL context takes them.
  pending_atlas.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  SDL_LockSurface(atlas);
  for (int y = 0; y < h; ++y)
    std::memcpy(&pending_atlas[static_cast<size_t>(y) * static_cast<size_t>(w) * 4],
                static_cast<const unsigned char*>(atlas->pixels) + static_cast<size_t>(y) * atlas->pitch,
                static_cast<size_t>(w) * 4);
  SDL_UnlockSurface(atlas);
  SDL_FreeSurface(atlas);
  texture_width = w;
  texture_height = h;

  max_glyph_width = line_height_px = line_step_px = k;
  top_offset = yoff;
  // Uses the extremes of all ten digits, so the centre stays the same whichever number is shown.
  int digit_top = glyphs[GLYPH_DIGIT_0].top;
  int digit_bottom = glyphs[GLYPH_DIGIT_0].bottom;
  for (int i = GLYPH_DIGIT_0; i < GLYPH_DIGIT_0 + 10; ++i) {
    digit_top = std::min(digit_top, glyphs[i].top);
    digit_bottom = std::max(digit_bottom, glyphs[i].bottom);
  }
  digit_centre = (digit_top + digit_bottom) / 2;
  asterisk_centre = (glyphs[GLYPH_ASTERISK].top + glyphs[GLYPH_ASTERISK].bottom) / 2;
  compute_advance_summaries();
  // Scales back to the 19-pixel reference line: a face with a skip of 38 gets 0.5.
  h_scale = v_scale = k > 0 ? REFERENCE_LINE_HEIGHT / static_cast<float>(k) : 1.0f;
  // For a TrueType face this means the pixels and metrics exist, not that GL has them; texture
  // stays 0 until upload_atlas runs.
  flags |= FONT_FACE_TEXTURE_READY;
  TTF_CloseFont(font);
  if (SDL_GL_GetCurrentContext()) upload_atlas();
  return true;
}

// Needs a current GL context. The pixels are dropped once GL has its copy, so a second call does
// nothing, and the atlas cannot be sent again to a new context without building a new face.
void FontFace::upload_atlas() {
  if (pending_atlas.empty()) return;
  GLuint name_gl = 0;
  glGenTextures(1, &name_gl);
  // Binding through the cache keeps last_bound_texture true to what GL has bound.
  bind_gl_texture_cached(name_gl);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture_width, texture_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pending_atlas.data());
  texture = name_gl;
  pending_atlas.clear();
  pending_atlas.shrink_to_fit();
}

// Cheap to call on each request: a failed face returns false and a ready one true before any work
// is done.
bool FontFace::ensure_texture() {
  if (failed()) return false;
  if (ready()) return true;
  if (is_truetype()) return build_atlas();
  register_bitmap_texture();
  flags |= FONT_FACE_TEXTURE_READY;
  return true;
}

void FontFace::register_bitmap_texture() {
  // The image itself loads at the first bind, so registering cannot fail; before the texture
  // system exists there is nothing to register with yet, and the first bind tries again.
  if (texture == TEXTURE_NONE) texture = register_texture(file_path.c_str(), TEXTURE_FONT);
}

// Requires a current context. An atlas built before GL existed is uploaded here, at its first use.
void FontFace::bind_texture() {
  if (is_truetype()) {
    if (texture == 0) upload_atlas();
    bind_gl_texture_cached(texture);
  } else {
    register_bitmap_texture();
    bind_texture_handle(texture);
  }
}

// ---------------------------------------------------------------------------------------
// The registry

FontRegistry& FontRegistry::instance() {
  // Created at the first call and destroyed at program exit, where the faces' destructors skip GL
  // if no context is current.
  static FontRegistry registry;
  return registry;
}

// Starts over from empty lists, so references to earlier faces become invalid. Fails only when no
// bitmap font has its texture file. A missing one moves the later fonts up, so positions can
// differ from font numbers.
bool FontRegistry::load_all() {
  descriptions.clear();
  faces.clear();
  fixed_width_fonts.clear();
  for (size_t n = 0; n < BITMAP_FONT_COUNT; ++n) {
    FontDescription d = make_bitmap_description(n);
    if (!d.failed) descriptions.push_back(std::move(d));
  }
  if (descriptions.empty()) return false;
  scan_truetype();
  publish_choices(false);
  // This key is the one face_for looks up as plain 0 for its fallback, so the two have to stay in
  // step.
  faces.emplace(font_make_face_key(0, 0, false), FontFace(descriptions[0]));
  return true;
}

namespace {
// The scan's callback has no user data: the registry and the folder prefix wait here.
FontRegistry* scan_target = nullptr;
std::string scan_prefix;

// Stores the path without its folder prefix, because open_truetype_font puts the folders in front
// again: "fonts/x.ttf" rather than the data folder's full path. A file that cannot be described is
// skipped and the scan goes on to the next.
int add_scanned_font(const char* path) {
  std::string rest = path;
  if (!scan_prefix.empty() && rest.compare(0, scan_prefix.size(), scan_prefix) == 0) rest.erase(0, scan_prefix.size());
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  FontDescription d = make_truetype_description(rest);
  if (!d.failed) scan_target->descriptions.push_back(std::move(d));
  return 0;
}
}  // namespace

// The callback reaches the registry through shared variables, so scans must not overlap or be
// nested.
void FontRegistry::scan_folder(const char* folder, const char* prefix, int depth) {
  if (!is_folder(folder)) return;  // no fonts there; nothing to report
  scan_target = this;
  scan_prefix = prefix;
  for (const char* pattern : {"*.ttf", "*.ttc", "*.otf"}) scan_dir_with_pattern(folder, pattern, add_scanned_font, depth);
  scan_target = nullptr;
}

// Appends to descriptions without removing older TrueType entries, so the caller has to start with
// bitmap fonts only. The bitmap fonts stay in front, which disable_truetype relies on when it cuts
// the tail off.
void FontRegistry::scan_truetype() {
  if (!use_ttf) return;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    LOG_ERROR("Failed to initialize True Type fonts: %s", SDL_GetError());
    use_ttf = 0;
    return;
  }
  const size_t first = descriptions.size();
  // Paths keep "fonts/" below the data folder; system fonts keep their subfolder.
  scan_folder(join_path(data_dir, "fonts").c_str(), data_dir, 0);
  scan_folder(ttf_directory, ttf_directory, 1);

  auto begin = descriptions.begin() + static_cast<std::ptrdiff_t>(first);
  // std::unique drops only neighbouring duplicates, so this order groups them first. Being stable,
  // it keeps the data folder's copy ahead of the system one, and that copy survives.
  std::stable_sort(begin, descriptions.end(), [](const FontDescription& a, const FontDescription& b) {
    if (a.file_name != b.file_name) return a.file_name < b.file_name;
    return a.description < b.description;
  });
  auto end = std::unique(begin, descriptions.end(), [](const FontDescription& a, const FontDescription& b) {
    return a.file_name == b.file_name && a.description == b.description;
  });
  descriptions.erase(end, descriptions.end());
  begin = descriptions.begin() + static_cast<std::ptrdiff_t>(first);
  // Second order, for the lists the user sees; fonts with the same description stay sorted by file
  // name.
  std::stable_sort(begin, descriptions.end(),
                   [](const FontDescription& a, const FontDescription& b) { return a.description < b.description; });
}

// Rebuilds the choice lists. For six options the choice number equals the position in
// descriptions, but encyclopedia_font counts within fixed_width_fonts: with all seven bitmap files
// there, that list starts 0, 3, 4, 5, 6, so description 3 is choice 1.
void FontRegistry::publish_choices(bool update_window) {
  for (const char* option : font_option_names) clear_option_choices(option);
  fixed_width_fonts.clear();
  for (size_t i = 0; i < descriptions.size(); ++i) {
    const FontDescription& d = descriptions[i];
    for (int o = 0; o < 6; ++o)
      append_option_choice(font_option_names[o], d.description.c_str(), d.file_name.c_str(), update_window);
    if (d.fixed_width) {
      fixed_width_fonts.push_back(i);
      append_option_choice("encyclopedia_font", d.description.c_str(), d.file_name.c_str(), update_window);
    }
  }
  if (!update_window) return;
  constexpr int option_category[6] = {FONT_CATEGORY_UI,   FONT_CATEGORY_CHAT, FONT_CATEGORY_NAME,
                                      FONT_CATEGORY_BOOK, FONT_CATEGORY_NOTE, FONT_CATEGORY_RULES};
  for (int o = 0; o < 6; ++o) {
    const uint64_t index = font_category_index[option_category[o]];
    if (index < descriptions.size()) select_option_choice(font_option_names[o], static_cast<int>(index), 1);
  }
  auto at = std::find(fixed_width_fonts.begin(), fixed_width_fonts.end(),
                      static_cast<size_t>(font_category_index[FONT_CATEGORY_ENCYCLOPEDIA]));
  if (at != fixed_width_fonts.end())
    select_option_choice("encyclopedia_font", static_cast<int>(at - fixed_width_fonts.begin()), 1);
}

// Returns a face for any input, falling back step by step to font 0. The reference points into the
// cache, so do not hold it across disable_truetype, font_free_faces or a reload.
FontFace& FontRegistry::face_for(int category, float zoom) {
  if (category < 0 || category >= FONT_CATEGORY_COUNT) {
    LOG_ERROR("Unknown font category %d", category);
    category = FONT_CATEGORY_UI;
  }
  // A reference on purpose: the resets to 0 below change the category's stored choice, so a font
  // that failed is not asked for again.
  uint64_t& index = font_category_index[category];
  const int pixel_size = font_pixel_size(zoom * font_category_scale[category]);
  const bool outlined = category != FONT_CATEGORY_BOOK;
  if (index >= descriptions.size()) {
    // With TrueType switched off, the options category can go on using its old face, but only at
    // pixel sizes that were already built; another size falls through to position 0.
    if (category == FONT_CATEGORY_OPTIONS) {
      auto kept = faces.find(font_make_face_key(FONT_KEY_KEPT_INDEX, pixel_size, true));
      if (kept != faces.end()) return kept->second;
    }
    index = 0;
  }
  if (!descriptions.empty()) {
    const FontDescription& d = descriptions[index];
    // Bitmap faces are scaled when drawn, so size 0 lets one cached face serve every zoom.
    const int size = d.is_truetype ? pixel_size : 0;
    const font_face_key key = font_make_face_key(static_cast<uint32_t>(index), size, outlined);
    auto found = faces.find(key);
    if (found == faces.end())
      found = faces.emplace(key, d.is_truetype ? FontFace(d, size, outlined) : FontFace(d)).first;
    FontFace& face = found->second;
    if (!face.failed() && face.ensure_texture()) return face;
    index = 0;
  }
  auto fallback = faces.find(0);
  if (fallback != faces.end()) {
    fallback->second.ensure_texture();
    return fallback->second;
  }
  // Only before font_load_all succeeded: font 0's built-in metrics answer layout questions
  // (its texture is looked up at the first bind, like any bitmap face's).
  static FontFace builtin_face = [] {
    FontDescription d;
    d.number = 0;
    d.file_path = bitmap_fonts[0].texture;
    d.fixed_width = true;
    return FontFace(d);
  }();
  builtin_face.ensure_texture();
  return builtin_face;
}

// Translates a choice number of encyclopedia_font into a position in descriptions; a number past
// the end gives 0.
size_t FontRegistry::fixed_width_font(size_t n) const { return n < fixed_width_fonts.size() ? fixed_width_fonts[n] : 0; }

// Remembers each category's file, moves TrueType choices to bitmap fonts and drops the TrueType
// descriptions and faces. Paths are saved rather than positions, since a later scan may order the
// fonts differently.
void FontRegistry::disable_truetype() {
  if (descriptions.empty()) return;
  const uint64_t options_index = font_category_index[FONT_CATEGORY_OPTIONS];
  for (int c = 0; c < FONT_CATEGORY_COUNT; ++c) {
    const size_t index = font_category_index[c] < descriptions.size() ? font_category_index[c] : 0;
    saved_font_paths[c] = descriptions[index].file_path;
    if (descriptions[index].is_truetype)
      font_category_index[c] = c == FONT_CATEGORY_OPTIONS ? FONT_KEY_KEPT_INDEX : bitmap_fallback_index[c];
  }
  auto first_truetype = std::find_if(descriptions.begin(), descriptions.end(),
                                     [](const FontDescription& d) { return d.is_truetype; });
  // Valid because scan_truetype only ever appends TrueType entries behind the bitmap ones.
  descriptions.erase(first_truetype, descriptions.end());

  // Collected apart and inserted after the loop, so the map is not given new entries while it is
  // being walked.
  std::vector<std::pair<font_face_key, FontFace>> kept;
  for (auto it = faces.begin(); it != faces.end();) {
    if (!it->second.is_truetype()) {
      ++it;
      continue;
    }
    // The low 16 bits of a key are the font position. Only they are replaced, so pixel size and
    // outline stay in the key and face_for finds the face again under FONT_KEY_KEPT_INDEX.
    if ((it->first & 0xffffu) == (options_index & 0xffffu))
      kept.emplace_back((it->first & ~0xffffu) | FONT_KEY_KEPT_INDEX, std::move(it->second));
    it = faces.erase(it);
  }
  for (auto& entry : kept) faces.insert_or_assign(entry.first, std::move(entry.second));
  publish_choices(true);
}

// use_ttf has to be set before the call, or the scan adds nothing. A category whose saved file is
// no longer found keeps its present choice, as does one that had a bitmap font before.
void FontRegistry::enable_truetype() {
  if (descriptions.empty()) return;
  scan_truetype();
  for (int c = 0; c < FONT_CATEGORY_UI_MIRROR + 1; ++c) {
    if (saved_font_paths[c].empty()) continue;
    for (size_t i = 0; i < descriptions.size(); ++i) {
      if (descriptions[i].is_truetype && descriptions[i].file_path == saved_font_paths[c]) {
        font_category_index[c] = i;
        break;
      }
    }
  }
  publish_choices(true);
}

bool font_load_all() { return FontRegistry::instance().load_all(); }

size_t font_fixed_width_face_index(size_t n) { return FontRegistry::instance().fixed_width_font(n); }

void font_disable_truetype() { FontRegistry::instance().disable_truetype(); }

void font_enable_truetype() { FontRegistry::instance().enable_truetype(); }

// Copies position and scale once; later changes to the UI category do not follow by themselves.
void font_options_category_from_ui() {
  font_category_index[FONT_CATEGORY_OPTIONS] = font_category_index[FONT_CATEGORY_UI];
  font_category_scale[FONT_CATEGORY_OPTIONS] = font_category_scale[FONT_CATEGORY_UI];
}

// Call it while the GL context is still current, since the faces delete their textures only then.
// Descriptions and choices stay, so face_for builds faces anew on demand.
void font_free_faces() { FontRegistry::instance().faces.clear(); }

// Puts the registry, scales and positions back to their starting values; use_ttf, ttf_directory
// and the option texts stay as the test left them. The scales repeat the initial values of
// font_category_scale and have to be changed with them.
void font_reset_for_tests() {
  FontRegistry& r = FontRegistry::instance();
  r.descriptions.clear();
  r.faces.clear();
  r.fixed_width_fonts.clear();
  for (std::string& path : r.saved_font_paths) path.clear();
  const float scales[FONT_CATEGORY_COUNT] = {1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f};
  for (int c = 0; c < FONT_CATEGORY_COUNT; ++c) {
    font_category_scale[c] = scales[c];
    font_category_index[c] = bitmap_fallback_index[c];
  }
}
