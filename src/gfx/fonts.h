// Every font the client draws with: seven bitmap fonts (256 x 256 textures of glyph cells
// with built-in metrics) and the TrueType fonts found in the data folder's "fonts" folder
// and in the system font folder, rendered through SDL2_ttf into one glyph atlas per face.
// Each font category (a text role) picks one font by index and has its own size scale; a
// face is one font at one pixel size with or without outline, built on first use and kept
// in the registry's cache under a 32-bit key for the rest of the run.
// Main thread only: faces are built while drawing and nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL_ttf.h>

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

// The text roles. Category 7 mirrors the UI font at the map-mark size; category 8 is the
// options window's copy of the UI font and scale.
enum font_category : int {
  FONT_CATEGORY_UI = 0,
  FONT_CATEGORY_CHAT = 1,
  FONT_CATEGORY_NAME = 2,
  FONT_CATEGORY_BOOK = 3,
  FONT_CATEGORY_NOTE = 4,
  FONT_CATEGORY_RULES = 5,
  FONT_CATEGORY_ENCYCLOPEDIA = 6,
  FONT_CATEGORY_UI_MIRROR = 7,
  FONT_CATEGORY_OPTIONS = 8,
};

// The registry's per-category scale and font index (an index into the description list).
// Several options are bound straight to these entries; their handlers change them.
constexpr int FONT_CATEGORY_COUNT = 9;
extern float font_category_scale[FONT_CATEGORY_COUNT];
extern uint64_t font_category_index[FONT_CATEGORY_COUNT];

// Every face has the same glyphs: characters 32 to 126, then 37 accented letters.
constexpr int GLYPH_COUNT = 132;
constexpr int BITMAP_FONT_COUNT = 7;
extern const uint32_t glyph_code_points[GLYPH_COUNT];
// The glyph of each text byte, -1 for none (colour codes, controls, unsupported letters).
extern const int glyph_index_of_byte[256];
// Letter frequencies (summing to 9999) that weight the mean advance.
extern const int glyph_frequency_weights[GLYPH_COUNT];
// Shown where a line was cut.
extern const char FONT_CUT_DOTS[];

// Bits of FontFace::flags.
constexpr uint32_t FONT_FACE_TRUETYPE = 1u << 0;
constexpr uint32_t FONT_FACE_FIXED_WIDTH = 1u << 1;
constexpr uint32_t FONT_FACE_TEXTURE_READY = 1u << 2;
constexpr uint32_t FONT_FACE_OUTLINED = 1u << 3;
constexpr uint32_t FONT_FACE_FAILED = 1u << 4;

// Key of the face cache: bits 0-15 font index (0xffff: faces the options window keeps after
// TrueType was switched off), bits 16-30 pixel size (0 for bitmap faces), bit 31 outlined.
using font_face_key = uint32_t;
constexpr uint32_t FONT_KEY_KEPT_INDEX = 0xffffu;
constexpr font_face_key font_make_face_key(uint32_t index, int pixel_size, bool outlined) {
  return (index & 0xffffu) | ((static_cast<uint32_t>(pixel_size) & 0x7fffu) << 16) | (outlined ? 0x80000000u : 0u);
}
// round(19 x zoom x scale) in 15 bits: the pixel size a TrueType face is built for.
int font_pixel_size(float zoom_times_scale);

// One glyph of a face, in face pixels at zoom 1 before the face's scales.
struct FontGlyph {
  int box_width = 0;
  int advance = 0;
  int x_offset = 0;  // 0 or negative
  int top = 0;       // topmost row of ink from the line top
  int bottom = 0;    // bottommost row of ink from the line top
  float u_left = 0, v_top = 0, u_right = 0, v_bottom = 0;
};

// One usable font file.
struct FontDescription {
  int64_t number = -1;    // bitmap font 0-6, -1 for TrueType
  std::string file_path;  // bitmap: the texture; TrueType: the path below the folder it was found in
  std::string file_name;  // after the last "/" or "\"; "ov.ini" stores this
  std::string description;
  bool is_truetype = false;
  bool fixed_width = false;
  bool failed = false;
};

struct TextStyle;
struct WrapResult;
struct text_line;
struct message_list_selection;
struct TextExtent {
  int width = 0;
  int height = 0;
};

// One font at one pixel size. Moved, never copied: the move takes the GL texture along.
class FontFace {
 public:
  FontFace() = default;
  explicit FontFace(const FontDescription& description);  // bitmap
  FontFace(const FontDescription& description, int pixel_size, bool outlined);  // TrueType
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  FontFace(FontFace&& other) noexcept;
  FontFace& operator=(FontFace&& other) noexcept;
  ~FontFace();

  // Makes the face drawable and its metrics known: builds a TrueType atlas (uploaded now when
  // a GL context is current, else at the first bind) or registers a bitmap texture. False and
  // the failed bit when the atlas cannot be built.
  bool ensure_texture();
  void bind_texture();
  bool is_truetype() const { return (flags & FONT_FACE_TRUETYPE) != 0; }
  bool failed() const { return (flags & FONT_FACE_FAILED) != 0; }
  bool ready() const { return (flags & FONT_FACE_TEXTURE_READY) != 0; }

  // The point size whose line skip equals the pixel size, by binary search; 0 when the file
  // does not open.
  static int find_point_size(const std::string& path, int pixel_size);

  // Measuring (text.cpp); zoom is final (category scale included). All results are whole
  // pixels, each advance rounded on its own before it is summed.
  int char_box_width(int glyph, float zoom) const;
  int char_advance(int glyph, float zoom) const;
  int text_width(const unsigned char* text, size_t len, float zoom) const;
  int plain_text_width(const unsigned char* text, size_t len, float zoom) const;
  int line_height(float zoom) const;
  int line_step(float zoom, float factor) const;
  int lines_fitting(int height, float zoom, float factor) const;
  int height_of_lines(int lines, float zoom, float factor) const;
  int widest_advance_width(float zoom) const;
  int mean_width(float zoom) const;
  int widest_digit_width(float zoom) const;
  int widest_name_char_width(float zoom) const;
  TextExtent text_extent(const unsigned char* text, size_t len, float zoom, float factor) const;
  // Topmost and bottommost glyph rows used, in face pixels; (line height, 0) without glyphs.
  void vertical_ink_extent(const unsigned char* text, size_t len, int* top, int* bottom) const;
  WrapResult wrap_text(const unsigned char* text, size_t len, const TextStyle& style, int cursor,
                       int* widest_line) const;

  // Drawing (text.cpp), inside 2D mode.
  void render(const unsigned char* text, size_t len, int x, int y, const TextStyle& style, size_t selection_start,
              size_t selection_end);
  void draw_message_list(int x, int y, const text_line* messages, int message_count, int channel_filter,
                         int first_message, float zoom, int first_offset, int cursor, int width, int height,
                         message_list_selection* selection);
  void draw_caret_row(int x, int y, int right_x, float zoom);
  void draw_in_world(const unsigned char* text, int max_lines, float x, float y, float z, float h_zoom, float v_zoom);

  std::string name;
  std::string file_path;
  uint32_t flags = 0;
  int texture_width = 0;
  int texture_height = 0;
  FontGlyph glyphs[GLYPH_COUNT];
  int max_glyph_width = 0;
  int line_height_px = 0;  // the face's line height
  int line_step_px = 0;    // one line's top to the next
  int top_offset = 0;
  int digit_centre = 0;
  int asterisk_centre = 0;
  int widest_advance = 0;
  int widest_digit = 0;
  int widest_name_char = 0;
  int mean_advance = 0;
  int spacing = 0;
  float h_scale = 1.0f;
  float v_scale = 1.0f;
  int point_size = 0;
  int outline_width = 0;
  uint32_t texture = 0;  // bitmap: texture handle; TrueType: GL texture name

 private:
  bool build_atlas();
  void upload_atlas();
  void release_texture();
  void compute_advance_summaries();
  void register_bitmap_texture();
  // RGBA atlas bytes waiting for a GL context (TrueType faces built before the window).
  std::vector<unsigned char> pending_atlas;
};

// The process-wide font manager.
class FontRegistry {
 public:
  static FontRegistry& instance();

  bool load_all();
  void scan_truetype();
  void publish_choices(bool update_window);
  // The face to draw a category with at a zoom (before the category scale). Never fails once
  // load_all succeeded: a category whose font cannot be used falls back to font 0.
  FontFace& face_for(int category, float zoom);
  size_t fixed_width_font(size_t n) const;
  void disable_truetype();
  void enable_truetype();
  // Copies the style, applies the category scale and draws with the category's face.
  void draw_text(int category, const unsigned char* text, size_t len, int x, int y, const TextStyle& style,
                 size_t selection_start, size_t selection_end);
  WrapResult wrap_text(int category, const unsigned char* text, size_t len, const TextStyle& style, int cursor,
                       int* widest_line);

  std::vector<FontDescription> descriptions;
  std::unordered_map<font_face_key, FontFace> faces;
  std::vector<size_t> fixed_width_fonts;
  std::string saved_font_paths[FONT_CATEGORY_COUNT];

 private:
  FontRegistry() { faces.max_load_factor(1.0f); }
  void scan_folder(const char* folder, const char* prefix, int depth);
};

// Start-up: loads the bitmap fonts, scans the TrueType fonts and publishes the choices;
// false (a fatal start-up failure) when no bitmap font exists.
bool font_load_all();
// The description index of the n-th fixed-width font; 0 when n is out of range.
size_t font_fixed_width_face_index(size_t n);
// Called by the `use_ttf` handler after it flipped the option.
void font_disable_truetype();
void font_enable_truetype();
// The options window takes the UI font and scale when it is built.
void font_options_category_from_ui();

// Opens a TrueType file found below the data folder, below `ttf_directory`, or as given; the
// caller closes it with TTF_CloseFont. Null when none opens.
TTF_Font* open_truetype_font(const std::string& path, int point_size);
// The description of one TrueType file (failed set and logged when unusable).
FontDescription make_truetype_description(const std::string& path);
FontDescription make_bitmap_description(size_t number);

// Shutdown, while the GL context is still current: frees every built face and its GL texture.
// Nothing may be drawn afterwards.
void font_free_faces();

// Test support: empties the registry and resets the category indices and scales.
void font_reset_for_tests();
