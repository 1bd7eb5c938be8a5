// Text drawing and measuring: byte strings in the client's single-byte character set,
// with colour codes (bytes 127-154) inside, turned into glyph quads of a font face, and the
// layout answers windows need first (widths, heights, lines that fit, soft line breaks).
// Every pixel quantity is a whole number, rounded half away from zero, each glyph advance
// rounded on its own before it is summed. Drawing runs on the main thread in 2D mode with the
// fixed-function pipeline; measuring needs no GL once the face exists.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/fonts.h"

// Option selectors of render_text; each is followed by its value (ints as int, reals as
// double), the list ends with TEXT_OPTION_LIST_END.
enum text_option_selector : int {
  TEXT_OPTION_WIDTH_LIMIT = 0,      // int
  TEXT_OPTION_LINE_LIMIT = 1,       // int
  TEXT_OPTION_SCALE = 2,            // double
  TEXT_OPTION_LINE_STEP = 3,        // double
  TEXT_OPTION_HALIGN = 4,           // int: 0 left, 1 centre, 2 right
  TEXT_OPTION_VALIGN = 5,           // int: 0 to 5
  TEXT_OPTION_DROP_SHADOW = 6,      // int
  TEXT_OPTION_TEXT_COLOUR = 7,      // 3 doubles
  TEXT_OPTION_SHADOW_COLOUR = 8,    // 3 doubles
  TEXT_OPTION_SELECTED_COLOUR = 9,  // 3 doubles
  TEXT_OPTION_NO_COLOUR_CODES = 10, // int
  TEXT_OPTION_DARK_BOX = 11,        // int
  TEXT_OPTION_DOTS_WHEN_CUT = 12,   // int
  TEXT_OPTION_FIT_WIDTH = 13,       // int
  TEXT_OPTION_SELECTION_START = 14, // int
  TEXT_OPTION_SELECTION_END = 15,   // int
  TEXT_OPTION_LIST_END = 16,
};

// TextStyle::flags bits.
constexpr uint32_t TEXT_FLAG_DROP_SHADOW = 1u << 0;
constexpr uint32_t TEXT_FLAG_NO_COLOUR_CODES = 1u << 1;
constexpr uint32_t TEXT_FLAG_DARK_BOX = 1u << 2;
constexpr uint32_t TEXT_FLAG_DOTS_WHEN_CUT = 1u << 3;
constexpr uint32_t TEXT_FLAG_FIT_WIDTH = 1u << 4;

// The 28 text colours selected by bytes 127-154 (seven hues in four levels); other modules
// read the table directly to draw in the same colours.
constexpr int TEXT_COLOUR_COUNT = 28;
constexpr unsigned char TEXT_COLOUR_CODE_FIRST = 127;
constexpr unsigned char TEXT_COLOUR_CODE_LAST = 154;
extern const unsigned char text_colour_table[TEXT_COLOUR_COUNT][3];
inline bool is_text_colour_code(unsigned char b) { return b >= TEXT_COLOUR_CODE_FIRST && b <= TEXT_COLOUR_CODE_LAST; }

// How one text is drawn.
struct TextStyle {
  int width_limit = 0;  // pixels; 0 or less: none
  int line_limit = 0;   // lines drawn; 0 or less: all
  float zoom = 1.0f;    // 1.0: a 19-pixel line at category scale 1.0
  float line_step_factor = 1.0f;
  int halign = 0;  // 0: x is the left edge, 1: the centre, 2: the right edge
  int valign = 0;  // 0 line top, 1 glyph box top, 2 block bottom, 3 block middle, 4 digit centre, 5 asterisk centre
  uint32_t flags = 0;
  float text_colour[3] = {-1.0f, -1.0f, -1.0f};       // negative red: keep the current colour
  float shadow_colour[3] = {-1.0f, -1.0f, -1.0f};     // negative red: black
  float selection_colour[3] = {1.0f, 0.635f, 0.0f};

  bool has_text_colour() const { return text_colour[0] >= 0.0f; }
  void set_gl_text_colour() const;
  void set_gl_shadow_colour() const;
  void set_gl_selection_colour() const;
};

// A wrapped text with "\r" soft breaks, its line count and how far a cursor offset moved.
struct WrapResult {
  std::string text;
  int lines = 0;
  int cursor_shift = 0;
};

// The primitives text drawing goes through. The default target draws with GL; tests and
// benchmarks put a recorder in its place to check layout without a window.
class TextDrawTarget {
 public:
  virtual ~TextDrawTarget() = default;
  // Only called outside a glyph batch.
  virtual void current_colour(float out[3]) = 0;
  virtual void set_colour(float r, float g, float b) = 0;
  virtual void dark_box(int x0, int y0, int x1, int y1) = 0;
  virtual void begin_glyphs(FontFace& face) = 0;
  virtual void glyph_quad(int x0, int y0, int x1, int y1, const FontGlyph& glyph) = 0;
  // In-world text: y grows upwards, the glyph's top edge at y1.
  virtual void world_quad(float x0, float y0, float x1, float y1, float z, const FontGlyph& glyph) = 0;
  virtual void end_glyphs(FontFace& face) = 0;
};
// Null restores the GL target.
void text_set_draw_target(TextDrawTarget* target);

// The drawing entry of procedural code: reads the selectors into a default style and draws
// with the category's face. An unknown selector is logged and ends the list.
void render_text_va(int x, int y, const unsigned char* text, size_t len, int category, va_list options);
void render_text(int x, int y, const unsigned char* text, size_t len, int category, ...);
void render_text(int x, int y, const char* text, size_t len, int category, ...);

// Measuring by category; the zoom is multiplied by the category's scale.
int font_char_width(unsigned char byte, int category, float zoom);
int font_widest_char_width(int category, float zoom);
int font_mean_char_width(int category, float zoom);
int font_widest_digit_width(int category, float zoom);
int font_widest_alnum_width(int category, float zoom);
int font_text_width(const unsigned char* text, size_t len, int category, float zoom);
int font_line_height(int category, float zoom);
int font_line_step(int category, float zoom);
int font_lines_fitting(int height, int category, float zoom);
int font_height_of_lines(int lines, int category, float zoom);
void font_text_extent(const unsigned char* text, size_t len, int category, int* width, int* height, float zoom);
int font_text_centre_offset(const unsigned char* text, size_t len, int category, float zoom);
void font_text_ink_extent(const unsigned char* text, size_t len, int category, int* top, int* bottom, float zoom);
bool font_char_printable(unsigned char byte);

// Wraps the buffer's text in place for the width; returns the line count. At most
// buffer_size - 1 bytes of the result are kept, zero-terminated. With a cursor, it moves with
// the breaks inserted or removed before it.
int font_rewrap_buffer(unsigned char* buffer, size_t len, size_t buffer_size, int category, int width, int* cursor,
                       float zoom, int* widest_line);
// Wraps a text in the UI font at zoom x 0.785 for a message box: the result ends in "\n" and
// starts with colour code colour + 127 unless it starts with a colour code already. The buffer
// should hold 2 x len + 3 bytes; a smaller one gets a cut, still terminated, text.
void font_wrap_coloured_text(int colour, const unsigned char* text, size_t len, int width, unsigned char* out,
                             size_t out_size, float zoom);

struct text_line;

// Where a message list's lines start and what of it is selected: text widgets keep one and
// the message-list drawer fills the line starts of the lines it draws.
struct message_list_selection {
  int* line_starts;  // line_count pairs (message index, byte offset); message -1: not recorded
  int line_count;
  int start_message, start_offset;  // where the selection began; -1 none
  int end_message, end_offset;      // where it ends (exclusive); -1: no selection
};

// Asked whether a view with that channel filter (not 255) leaves a message out; null leaves
// every message in. The chat fills it in at start-up.
extern int (*message_hidden_by_filter)(const text_line* line, int channel_filter);

// Draws messages[first_message] from byte first_offset on, and the messages after it, into
// the box (x, y, width, height): one message after another, each starting on a new line,
// messages that the channel filter hides skipped, the walk ending at the first message
// without text or marked deleted. Bytes past the width are left out up to the next line
// break. The cursor "_" is drawn before the byte that lies cursor bytes after the start
// (-1: none). With a selection record, the line starts are recorded and the selection drawn
// highlighted.
void font_draw_message_list(int x, int y, const text_line* messages, int message_count, int channel_filter,
                            int first_message, float zoom, int first_offset, int cursor, int width, int height,
                            int category, message_list_selection* selection);

// Draws a zero-terminated text in the UI font so that its first n bytes end at x and the
// rest starts there.
void font_draw_split_at_column(int x, int y, const unsigned char* text, size_t n, float zoom);
// Pairs of "^" from x towards right_x in the chat font, one line high below y.
void font_draw_caret_row(int x, int y, int right_x, float zoom);
// Zero-terminated text as quads at depth z in the 3D scene; y is the bottom of the first line.
void font_draw_in_world(const unsigned char* text, int max_lines, int category, float x, float y, float z,
                        float h_factor, float zoom);
