/*
 * Measures, wraps and draws byte strings as textured glyph quads. Drawing calls choose a face and
 * a scaled zoom through the font registry; the face then splits the text into lines, cuts them to
 * the width and sends quads and colours to the current draw target, which is OpenGL unless another
 * is set. Measuring and screen drawing round each glyph's advance in the same way, so computed
 * widths match pen movement. Colour codes are bytes inside the text that change the colour without
 * taking width. Glyph quads must lie between begin_glyphs and end_glyphs, and the draw target and
 * message filter are shared globals.
 */
#include "gfx/text.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "chat/text_line.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"

// A colour code picks its row by its distance from TEXT_COLOUR_CODE_FIRST, and
// font_wrap_coloured_text turns a colour number into a code the same way. Reordering rows
// therefore recolours existing text.
const unsigned char text_colour_table[TEXT_COLOUR_COUNT][3] = {
    {255, 179, 193}, {247, 196, 159}, {251, 250, 190}, {201, 254, 203}, {169, 239, 250}, {210, 180, 251}, {255, 255, 255},
    {250, 90, 90},   {252, 122, 58},  {252, 236, 56},  {5, 250, 155},   {118, 151, 248}, {217, 93, 244},  {153, 153, 153},
    {221, 2, 2},     {191, 102, 16},  {231, 174, 20},  {37, 196, 0},    {68, 72, 210},   {130, 84, 246},  {158, 158, 158},
    {126, 3, 3},     {131, 48, 3},    {130, 111, 6},   {20, 149, 4},    {15, 15, 186},   {106, 1, 172},   {40, 40, 40},
};

namespace {

// Halves away from zero, as every pixel quantity of text layout is rounded.
inline int round_px(float v) { return static_cast<int>(std::lround(v)); }

// A negative result marks a byte without a glyph. Callers either skip it or rely on the width
// functions returning 0 for it.
inline int glyph_of(unsigned char b) { return glyph_index_of_byte[b]; }

const unsigned char* dots_text() { return reinterpret_cast<const unsigned char*>(FONT_CUT_DOTS); }
// sizeof counts the NUL, so this is 4 - 1 = 3 bytes.
constexpr size_t DOTS_LEN = sizeof("...") - 1;

// Glyphs are numbered from the space character, 32: '_' is 95 and gives 63, '^' is 94 and gives
// 62.
constexpr int GLYPH_UNDERSCORE = '_' - 32;
constexpr int GLYPH_CARET = '^' - 32;

// Message boxes wrap in the UI font a little smaller than its windows' text.
constexpr float MESSAGE_BOX_ZOOM = 0.785f;

// Draws in OpenGL immediate mode. begin_glyphs leaves glBegin open until end_glyphs, and in
// between GL accepts little more than vertices, texture coordinates and colours, so state queries
// and the dark box have to come before the batch.
class GlTextTarget final : public TextDrawTarget {
 public:
  // Alpha is read but not passed on. The white start values stand if GL writes nothing.
  void current_colour(float out[3]) override {
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetFloatv(GL_CURRENT_COLOR, rgba);
    out[0] = rgba[0];
    out[1] = rgba[1];
    out[2] = rgba[2];
  }
  // glColor3f is allowed inside an open batch and sets alpha to 1, so a line can change colour
  // between two glyphs.
  void set_colour(float r, float g, float b) override { glColor3f(r, g, b); }
  // Opens a batch of its own and so cannot run inside a glyph batch. Colour and texturing are put
  // back afterwards, but blending is left off and the blend function stays changed.
  void dark_box(int x0, int y0, int x1, int y1) override {
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Black at half alpha halves what lies below: a background value of 200 becomes about 100.
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glBegin(GL_QUADS);
    glVertex2i(x0, y0);
    glVertex2i(x0, y1);
    glVertex2i(x1, y1);
    glVertex2i(x1, y0);
    glEnd();
    glDisable(GL_BLEND);
    if (textured) glEnable(GL_TEXTURE_2D);
    glColor4fv(colour);
  }
  // The alpha test drops texels with alpha of 0.1 or less, which keeps the empty part of a glyph's
  // cell from being drawn. TrueType faces also blend, so their partly transparent edges come out
  // smooth.
  void begin_glyphs(FontFace& face) override {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    if (face.is_truetype()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // The texture must be bound before glBegin, as GL refuses a bind inside a batch.
    face.bind_texture();
    glBegin(GL_QUADS);
  }
  // Screen coordinates grow downwards, so y0 is the upper edge and gets the top of the glyph's
  // texture cell.
  void glyph_quad(int x0, int y0, int x1, int y1, const FontGlyph& g) override {
    glTexCoord2f(g.u_left, g.v_top);
    glVertex2i(x0, y0);
    glTexCoord2f(g.u_left, g.v_bottom);
    glVertex2i(x0, y1);
    glTexCoord2f(g.u_right, g.v_bottom);
    glVertex2i(x1, y1);
    glTexCoord2f(g.u_right, g.v_top);
    glVertex2i(x1, y0);
  }
  // Here y grows upwards, so y0 is the lower edge and gets the bottom of the texture cell, the
  // reverse of glyph_quad.
  void world_quad(float x0, float y0, float x1, float y1, float z, const FontGlyph& g) override {
    glTexCoord2f(g.u_left, g.v_bottom);
    glVertex3f(x0, y0, z);
    glTexCoord2f(g.u_right, g.v_bottom);
    glVertex3f(x1, y0, z);
    glTexCoord2f(g.u_right, g.v_top);
    glVertex3f(x1, y1, z);
    glTexCoord2f(g.u_left, g.v_top);
    glVertex3f(x0, y1, z);
  }
  // glEnd has to come first, because enabling and disabling state is not allowed inside a batch.
  void end_glyphs(FontFace& face) override {
    glEnd();
    if (face.is_truetype()) glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
  }
};

GlTextTarget gl_text_target;
// Never null, since text_set_draw_target replaces null with the GL target; the drawing code uses
// it unchecked.
TextDrawTarget* draw_target = &gl_text_target;

// The colour that drawing has left current; kept here because GL cannot be asked inside a
// batch of quads.
struct colour_state {
  TextDrawTarget* target;
  float rgb[3];
  void set(const float c[3]) { set(c[0], c[1], c[2]); }
  void set(float r, float g, float b) {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
    target->set_colour(r, g, b);
  }
  // The code must have passed is_text_colour_code, as the table index is not checked here.
  void set_code(unsigned char code) {
    const unsigned char* c = text_colour_table[code - TEXT_COLOUR_CODE_FIRST];
    set(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
  }
};

// Where a line's bytes were cut to fit its width limit.
struct line_cut {
  size_t skip = 0;  // bytes dropped at the start
  size_t keep = 0;  // bytes drawn after them
  int width = 0;    // the width the alignment uses
  int head_code = -1;  // last colour code of a dropped head
  int tail_code = -1;  // last colour code of a dropped tail
  // When set, width is the limit itself and not the width of the kept bytes, so alignment places
  // the full box.
  bool cut = false;
};

}  // namespace

// A null hook hides nothing, and the filter value 255 bypasses the hook altogether.
int (*message_hidden_by_filter)(const text_line* line, int channel_filter) = nullptr;

// The target is not owned and must outlive its use. Passing null returns to OpenGL.
void text_set_draw_target(TextDrawTarget* target) { draw_target = target ? target : &gl_text_target; }

void TextStyle::set_gl_text_colour() const {
  if (has_text_colour())
    draw_target->set_colour(text_colour[0], text_colour[1], text_colour[2]);
  else
    draw_target->set_colour(1.0f, 1.0f, 1.0f);
}

// A negative red component means that no shadow colour was chosen, and black is used.
void TextStyle::set_gl_shadow_colour() const {
  if (shadow_colour[0] >= 0.0f)
    draw_target->set_colour(shadow_colour[0], shadow_colour[1], shadow_colour[2]);
  else
    draw_target->set_colour(0.0f, 0.0f, 0.0f);
}

void TextStyle::set_gl_selection_colour() const {
  draw_target->set_colour(selection_colour[0], selection_colour[1], selection_colour[2]);
}

// ---------------------------------------------------------------------------------------
// Measuring

int FontFace::char_box_width(int glyph, float zoom) const {
  if (glyph < 0 || glyph >= GLYPH_COUNT) return 0;
  return round_px(static_cast<float>(spacing + glyphs[glyph].box_width) * h_scale * zoom);
}

// This is how far the pen moves, while char_box_width is how wide the quad is; the two may differ
// for the same glyph.
int FontFace::char_advance(int glyph, float zoom) const {
  if (glyph < 0 || glyph >= GLYPH_COUNT) return 0;
  return round_px(static_cast<float>(spacing + glyphs[glyph].advance) * h_scale * zoom);
}

// Sums advances only, the last glyph included, which makes it the pen distance that cut_line can
// reduce byte by byte.
int FontFace::plain_text_width(const unsigned char* text, size_t len, float zoom) const {
  if (!text) return 0;
  int width = 0;
  for (size_t i = 0; i < len; ++i) width += char_advance(glyph_of(text[i]), zoom);
  return width;
}

// With two advances of 8 and a last box of 10 this gives 8 + 10 = 18, where plain_text_width gives
// 16. Bytes without a glyph at the end do not count as the last glyph. Line breaks are not
// handled, so callers pass one line at a time.
int FontFace::text_width(const unsigned char* text, size_t len, float zoom) const {
  if (!text) return 0;
  int width = 0;
  int last = -1;
  for (size_t i = 0; i < len; ++i) {
    const int g = glyph_of(text[i]);
    if (g < 0) continue;
    width += char_advance(g, zoom);
    last = g;
  }
  // The text ends where the last glyph's box ends, not at its advance.
  if (last >= 0) width += char_box_width(last, zoom) - char_advance(last, zoom);
  return width;
}

int FontFace::line_height(float zoom) const { return round_px(static_cast<float>(line_height_px) * v_scale * zoom); }

int FontFace::line_step(float zoom, float factor) const {
  return round_px(static_cast<float>(line_step_px) * v_scale * zoom * factor);
}

// The first line needs its full height and later ones only a step: 50 pixels with height 18 and
// step 15 hold (50 - 18) / 15 + 1 = 3 lines.
int FontFace::lines_fitting(int height, float zoom, float factor) const {
  const int first = line_height(zoom);
  const int step = line_step(zoom, factor);
  if (height < first) return 0;
  if (step <= 0) return 1;  // a zero step would stack endless lines on one another
  return (height - first) / step + 1;
}

// The counterpart of lines_fitting: 3 lines of height 18 and step 15 take 18 + 2 * 15 = 48 pixels.
int FontFace::height_of_lines(int lines, float zoom, float factor) const {
  if (lines <= 0) return 0;
  return line_height(zoom) + (lines - 1) * line_step(zoom, factor);
}

// Spacing is added before scaling, as in char_advance, so the result can be compared with the
// width of real characters. The three functions below do the same.
int FontFace::widest_advance_width(float zoom) const {
  return round_px(static_cast<float>(widest_advance + spacing) * h_scale * zoom);
}
int FontFace::mean_width(float zoom) const {
  return round_px(static_cast<float>(mean_advance + spacing) * h_scale * zoom);
}
int FontFace::widest_digit_width(float zoom) const {
  return round_px(static_cast<float>(widest_digit + spacing) * h_scale * zoom);
}
int FontFace::widest_name_char_width(float zoom) const {
  return round_px(static_cast<float>(widest_name_char + spacing) * h_scale * zoom);
}

// The width is that of the widest line. Both '\n' and '\r' end a line, so "\n\n" counts as two
// lines and a "\r\n" pair would break twice.
TextExtent FontFace::text_extent(const unsigned char* text, size_t len, float zoom, float factor) const {
  TextExtent extent;
  if (!text || len == 0) return extent;
  int lines = 0;
  size_t start = 0;
  while (start < len) {
    size_t end = start;
    while (end < len && text[end] != '\n' && text[end] != '\r') ++end;
    extent.width = std::max(extent.width, text_width(text + start, end - start, zoom));
    ++lines;
    start = end + 1;  // a separator at the very end starts no further line
  }
  extent.height = line_height(zoom) + (lines - 1) * line_step(zoom, factor);
  return extent;
}

// Works in unscaled font pixels. Text without a single glyph leaves top at the line height and
// bottom at 0, so top greater than bottom means there is no ink.
void FontFace::vertical_ink_extent(const unsigned char* text, size_t len, int* top, int* bottom) const {
  int t = line_height_px;
  int b = 0;
  for (size_t i = 0; text && i < len; ++i) {
    const int g = glyph_of(text[i]);
    if (g < 0) continue;
    t = std::min(t, glyphs[g].top);
    b = std::max(b, glyphs[g].bottom);
  }
  if (top) *top = t;
  if (bottom) *bottom = b;
}

// ---------------------------------------------------------------------------------------
// Wrapping

WrapResult FontFace::wrap_text(const unsigned char* text, size_t len, const TextStyle& style, int cursor,
                               int* widest_line) const {
  WrapResult result;
  if (widest_line) *widest_line = 0;
  if (!text) return result;
  const float zoom = style.zoom;
  const int limit = style.width_limit;
  const int widest_glyph = static_cast<int>(std::ceil(static_cast<float>(max_glyph_width) * h_scale * zoom));
  if (limit < widest_glyph) return result;
  const int cursor_width = char_advance(GLYPH_UNDERSCORE, zoom);
  const bool has_cursor = cursor != -1;
  const size_t cursor_at = has_cursor && cursor > 0 ? static_cast<size_t>(cursor) : 0;

  result.text.reserve(len + len / 8 + 2);
  size_t start = 0;
  while (start < len) {
    int width = 0;
    size_t break_at = 0;
    size_t end = len;
    for (size_t i = start; i < len; ++i) {
      const unsigned char b = text[i];
      if (b == '\r') continue;
      const int advance = char_advance(glyph_of(b), zoom);
      // While the widest glyph still fits, the second test is not needed. Room for the cursor is
      // kept even without one: with limit 100, widest glyph 12 and cursor 8, a 5-pixel glyph fits
      // at width 90 (98), but at 95 the line breaks (103).
      if (width + widest_glyph > limit && width + std::max(cursor_width, advance) > limit) {
        // Breaks after the last space, which stays on the upper line, or in the middle of a word
        // when the line has no space.
        end = break_at ? break_at : i;
        break;
      }
      width += advance;
      if (b == ' ') break_at = i + 1;
      if (b == '\n') {
        end = i + 1;
        break;
      }
    }
    // Without this a first byte that does not fit would leave start where it is and the loop would
    // not end.
    if (end <= start) end = start + 1;  // a line always takes at least one byte

    for (size_t i = start; i < end; ++i) {
      if (text[i] == '\r') {
        // Each dropped '\r' before the cursor moves it back one byte, and each inserted one at or
        // before it moves it forward. Rewrapping "hello \rworld" at the same place with the cursor
        // at 9 thus gives -1 + 1 = 0.
        if (has_cursor && i < cursor_at) --result.cursor_shift;
        continue;
      }
      result.text.push_back(static_cast<char>(text[i]));
    }
    // A line that ends in '\n' already breaks by itself, and the last line needs no break.
    if (end < len && (result.text.empty() || result.text.back() != '\n')) {
      result.text.push_back('\r');
      if (has_cursor && end <= cursor_at) ++result.cursor_shift;
    }
    if (widest_line) *widest_line = std::max(*widest_line, text_width(text + start, end - start, zoom));
    ++result.lines;
    start = end;
  }
  // A final '\n' opens an empty line that the loop above does not count.
  if (!result.text.empty() && result.text.back() == '\n') ++result.lines;

  if (has_cursor) {
    size_t last_start = result.text.find_last_of("\r\n");
    last_start = last_start == std::string::npos ? 0 : last_start + 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(result.text.data());
    // If the cursor would not fit behind the last line, an extra break gives it a line of its own.
    // This looks at the end of the text, wherever the cursor really is.
    if (text_width(bytes + last_start, result.text.size() - last_start, zoom) + cursor_width > limit) {
      result.text.push_back('\r');
      ++result.lines;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Drawing

namespace {

// Chooses which bytes of one line are drawn. Right-aligned text (halign 2) loses its start,
// centred text (1) loses both ends and the rest loses its end. Colour codes among the dropped
// bytes are remembered, so that the caller can set the colours they would have caused.
line_cut cut_line(const FontFace& face, const unsigned char* line, size_t n, const TextStyle& style, int dots_width) {
  line_cut cut;
  int limit = style.width_limit > 0 ? style.width_limit : window_width;
  if (limit <= 0) limit = INT_MAX;  // no window yet: nothing to cut against
  int width = face.plain_text_width(line, n, style.zoom);
  cut.keep = n;
  cut.width = width;
  if (width <= limit) return cut;

  cut.cut = true;
  cut.width = limit;
  int room = limit;
  // Centred text gets dots on both sides: with a limit of 100 and dots of 12, room is 100 - 24 =
  // 76. If the dots alone exceed the limit, room is negative and the loops stop once no byte is
  // left.
  if (style.flags & TEXT_FLAG_DOTS_WHEN_CUT) room -= style.halign == 1 ? 2 * dots_width : dots_width;
  size_t head = 0;
  size_t tail = n;
  auto advance_of = [&](unsigned char b) { return face.char_advance(glyph_of(b), style.zoom); };
  if (style.halign == 2) {
    while (width > room && head < tail) {
      // Later codes overwrite earlier ones, since the last dropped code is the one in force where
      // the kept bytes begin.
      const unsigned char b = line[head++];
      if (is_text_colour_code(b)) cut.head_code = b;
      width -= advance_of(b);
    }
  } else if (style.halign == 1) {
    int head_dropped = 0;
    int tail_dropped = 0;
    while (width > room && head < tail) {
      // Takes from the side that has lost less, and from the end when both are equal, so the kept
      // part stays near the middle.
      if (head_dropped < tail_dropped) {
        const unsigned char b = line[head++];
        if (is_text_colour_code(b)) cut.head_code = b;
        head_dropped += advance_of(b);
        width -= advance_of(b);
      } else {
        const unsigned char b = line[--tail];
        if (is_text_colour_code(b) && cut.tail_code < 0) cut.tail_code = b;
        tail_dropped += advance_of(b);
        width -= advance_of(b);
      }
    }
  } else {
    while (width > room && head < tail) {
      // Going backwards, the first code met is the last one of the line, so later finds must not
      // replace it.
      const unsigned char b = line[--tail];
      if (is_text_colour_code(b) && cut.tail_code < 0) cut.tail_code = b;
      width -= advance_of(b);
    }
  }
  cut.skip = head;
  cut.keep = tail - head;
  return cut;
}

}  // namespace

namespace {

// Draws bytes as glyph quads from (x, y); returns the pen position after them.
int draw_glyphs(const FontFace& face, colour_state& colour, const unsigned char* text, size_t n, int x, int y,
                float zoom, bool ignore_codes) {
  const int height = face.line_height(zoom);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = text[i];
    if (is_text_colour_code(b)) {
      if (!ignore_codes) colour.set_code(b);
      continue;
    }
    const int g = glyph_of(b);
    if (g < 0) continue;
    const FontGlyph& glyph = face.glyphs[g];
    const int x0 = x + glyph.x_offset;
    colour.target->glyph_quad(x0, y - face.outline_width, x0 + face.char_box_width(g, zoom),
                              y + height + face.outline_width, glyph);
    x += face.char_advance(g, zoom);
  }
  return x;
}

int last_colour_code(const unsigned char* text, size_t n) {
  for (size_t i = n; i > 0; --i)
    if (is_text_colour_code(text[i - 1])) return text[i - 1];
  return -1;
}

// One run of bytes with shadow and selection.
void draw_line(const FontFace& face, colour_state& colour, const unsigned char* text, size_t n, int x, int y,
               const TextStyle& style, size_t selection_start, size_t selection_end) {
  const bool ignore_codes = (style.flags & TEXT_FLAG_NO_COLOUR_CODES) != 0;
  if (style.flags & TEXT_FLAG_DROP_SHADOW) {
    // The shadow's distance grows with the zoom: 1.5 gives 2 pixels, while 0.4 rounds to 0 and
    // draws no shadow.
    const int d = round_px(style.zoom);
    if (d > 0) {
      float before[3] = {colour.rgb[0], colour.rgb[1], colour.rgb[2]};
      if (style.shadow_colour[0] >= 0.0f)
        colour.set(style.shadow_colour);
      else
        colour.set(0.0f, 0.0f, 0.0f);
      const int offsets[8][2] = {{-d, -d}, {-d, 0}, {-d, d}, {0, d}, {d, d}, {d, 0}, {d, -d}, {0, -d}};
      // Eight copies around the text form an outline. Colour codes are ignored here, otherwise the
      // shadow would take on the text's colours.
      for (const auto& o : offsets) draw_glyphs(face, colour, text, n, x + o[0], y + o[1], style.zoom, true);
      // Without a text colour the text keeps the colour it had, not the shadow's.
      if (!style.has_text_colour() || ignore_codes) colour.set(before);
    }
    TextStyle plain = style;
    plain.flags &= ~TEXT_FLAG_DROP_SHADOW;
    draw_line(face, colour, text, n, x, y, plain, selection_start, selection_end);
    return;
  }
  // Selection offsets are relative to this run. With colour codes turned off neither the selection
  // nor the style's text colour is applied, and the text is drawn in the current colour.
  if (selection_start >= n || selection_end <= selection_start || ignore_codes) {
    if (!ignore_codes && style.has_text_colour()) colour.set(style.text_colour);
    draw_glyphs(face, colour, text, n, x, y, style.zoom, ignore_codes);
    return;
  }
  const size_t end = std::min(selection_end, n);
  if (style.has_text_colour()) colour.set(style.text_colour);
  x = draw_glyphs(face, colour, text, selection_start, x, y, style.zoom, false);
  colour.set(style.selection_colour);
  x = draw_glyphs(face, colour, text + selection_start, end - selection_start, x, y, style.zoom, false);
  if (end < n) {
    // The search starts at the end of the selection and goes back to the start of the run, so a
    // code inside the selection also decides the colour after it.
    const int code = last_colour_code(text, end);
    if (code >= 0)
      colour.set_code(static_cast<unsigned char>(code));
    else if (style.has_text_colour())
      colour.set(style.text_colour);
    else
      colour.set(1.0f, 1.0f, 1.0f);
    draw_glyphs(face, colour, text + end, n - end, x, y, style.zoom, false);
  }
}

// Positions before the line become 0. A selection of 5 to 15 on a line starting at 10 becomes 0 to
// 5; one that ends before the line becomes 0 to 0, which counts as no selection.
size_t offset_in_line(size_t offset, size_t line_start) { return offset > line_start ? offset - line_start : 0; }

}  // namespace

// Draws a block of text line by line. What x and y mean depends on the alignment: x is the left
// edge, the centre or the right edge, and y is first turned into the top of the first line. Line
// breaks must already be in the text, since lines that are too wide are cut and not wrapped.
void FontFace::render(const unsigned char* text, size_t len, int x, int y, const TextStyle& style,
                      size_t selection_start, size_t selection_end) {
  if (!text) return;
  if ((style.flags & TEXT_FLAG_FIT_WIDTH) && style.width_limit > 0) {
    const int width = text_extent(text, len, style.zoom, 1.0f).width;
    if (width > style.width_limit) {
      TextStyle fitted = style;
      // Text 200 wide with a limit of 100 is drawn at half the zoom, which lowers its lines as
      // well. The flag is cleared to end the recursion, and the limit is dropped because rounding
      // each glyph may leave the text slightly wider than asked.
      fitted.zoom = style.zoom * static_cast<float>(style.width_limit) / static_cast<float>(width);
      fitted.width_limit = 0;
      fitted.flags &= ~TEXT_FLAG_FIT_WIDTH;
      render(text, len, x, y, fitted, selection_start, selection_end);
      return;
    }
  }
  TextExtent block;
  // The whole block is measured only when its size is needed, as this walks the text one more
  // time.
  if ((style.flags & TEXT_FLAG_DARK_BOX) || style.valign == 2 || style.valign == 3)
    block = text_extent(text, len, style.zoom, style.line_step_factor);
  const float v = v_scale * style.zoom;
  switch (style.valign) {
    case 1: y -= round_px(static_cast<float>(top_offset) * v); break;
    case 2: y -= block.height; break;
    case 3: y -= block.height / 2; break;
    case 4: y -= round_px(static_cast<float>(digit_centre) * v); break;
    case 5: y -= round_px(static_cast<float>(asterisk_centre) * v); break;
    default: break;
  }

  colour_state colour{draw_target, {1.0f, 1.0f, 1.0f}};
  // Asked before begin_glyphs, because GL cannot answer inside a batch. Shadows use this value to
  // put the previous colour back.
  draw_target->current_colour(colour.rgb);
  if (style.flags & TEXT_FLAG_DARK_BOX) {
    const int edge = style.halign == 2 ? x - block.width : style.halign == 1 ? x - block.width / 2 : x;
    draw_target->dark_box(edge - 1, y, edge + block.width, y + block.height);
  }
  draw_target->begin_glyphs(*this);
  const int step = line_step(style.zoom, style.line_step_factor);
  const int dots_width = plain_text_width(dots_text(), DOTS_LEN, style.zoom);
  TextStyle no_selection = style;
  int lines = 0;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < len && text[end] != '\n' && text[end] != '\r') ++end;
    const line_cut cut = cut_line(*this, text + start, end - start, style, dots_width);
    const bool dots = cut.cut && (style.flags & TEXT_FLAG_DOTS_WHEN_CUT);
    // A cut line is aligned by its full limit, so its box stays in place however many bytes were
    // dropped.
    const int left = style.halign == 2 ? x - cut.width : style.halign == 1 ? x - cut.width / 2 : x;
    if (cut.head_code >= 0) colour.set_code(static_cast<unsigned char>(cut.head_code));
    const unsigned char* kept = text + start + cut.skip;
    const size_t kept_start = start + cut.skip;
    // Selection offsets count from the start of the text, while draw_line counts from the first
    // kept byte. With the line at 20 and 3 bytes dropped, a selection of 25 to 30 becomes 2 to 7.
    const size_t sel_start = offset_in_line(selection_start, kept_start);
    const size_t sel_end = offset_in_line(selection_end, kept_start);
    if (!dots) {
      draw_line(*this, colour, kept, cut.keep, left, y, style, sel_start, sel_end);
    } else {
      int kept_x = left;
      // Dots stand on each side that lost bytes: left for right-aligned text, right for
      // left-aligned, both for centred. The left dots push the kept bytes along, and the right
      // dots sit against the limit, so a small gap may remain before them.
      if (style.halign != 0) {
        draw_line(*this, colour, dots_text(), DOTS_LEN, left, y, no_selection, 0, 0);
        kept_x = left + dots_width;
      }
      draw_line(*this, colour, kept, cut.keep, kept_x, y, style, sel_start, sel_end);
      if (style.halign != 2)
        draw_line(*this, colour, dots_text(), DOTS_LEN, left + cut.width - dots_width, y, no_selection, 0, 0);
    }
    // The colour after the line is the one the whole line would have left.
    if (cut.tail_code >= 0) colour.set_code(static_cast<unsigned char>(cut.tail_code));
    ++lines;
    // A line limit of 0 or less means no limit. Both exits from the loop lead to end_glyphs, which
    // must run to close the batch.
    if (style.line_limit > 0 && lines >= style.line_limit) break;
    if (end >= len) break;
    y += step;
    start = end + 1;
  }
  draw_target->end_glyphs(*this);
}

namespace {

constexpr float SELECTION_COLOUR[3] = {1.0f, 0.635f, 0.0f};

// (message, offset) positions in reading order.
bool position_before(int message_a, int offset_a, int message_b, int offset_b) {
  return message_a < message_b || (message_a == message_b && offset_a < offset_b);
}

// The message from m on that the filter shows, or -1 when the walk ends first: at the end of
// the list, or at a message without text or marked deleted.
int visible_message_from(const text_line* messages, int count, int m, int filter) {
  for (; m < count; ++m) {
    const text_line& line = messages[m];
    if (!line.text || line.deleted) return -1;
    if (filter == 255 || !message_hidden_by_filter || !message_hidden_by_filter(&line, filter)) return m;
  }
  return -1;
}

}  // namespace

// Draws messages one below the other inside a box of width by height, starting at a byte offset
// within the first. The text should already hold its line breaks, as whatever passes the right
// edge is left out. The cursor counts bytes from the starting offset across messages, colour codes
// and breaks included. If the caller supplies line_starts, it is filled with what each line shows.
void FontFace::draw_message_list(int x, int y, const text_line* messages, int message_count, int channel_filter,
                                 int first_message, float zoom, int first_offset, int cursor, int width, int height,
                                 message_list_selection* selection) {
  if (!messages || first_message < 0 || first_message >= message_count) return;
  const int widest_glyph = static_cast<int>(std::ceil(static_cast<float>(max_glyph_width) * h_scale * zoom));
  const int line_limit = lines_fitting(height, zoom, 1.0f);
  if (width < widest_glyph || line_limit <= 0) return;
  int m = visible_message_from(messages, message_count, first_message, channel_filter);
  if (m < 0) return;
  // The offset belongs to the requested message; when the filter skips that one, the next visible
  // message starts at its beginning.
  int offset = m == first_message ? std::clamp(first_offset, 0, static_cast<int>(messages[m].length)) : 0;

  bool has_selection = false;
  int sel_m0 = 0, sel_o0 = 0, sel_m1 = 0, sel_o1 = 0;
  if (selection && selection->start_message >= 0 && selection->end_message >= 0) {
    sel_m0 = selection->start_message;
    sel_o0 = selection->start_offset;
    sel_m1 = selection->end_message;
    sel_o1 = selection->end_offset;
    // A selection made backwards has its end before its start. Swapping the pairs lets the test
    // for each byte assume reading order.
    if (position_before(sel_m1, sel_o1, sel_m0, sel_o0)) {
      std::swap(sel_m0, sel_m1);
      std::swap(sel_o0, sel_o1);
    }
    has_selection = position_before(sel_m0, sel_o0, sel_m1, sel_o1);
  }
  // Stores the message and byte offset at which a screen line starts, two ints per line. Only
  // entries holding -1 are written, so the caller must fill the array with -1 to get fresh values.
  auto record_line = [&](int line, int message, int at) {
    if (!selection || !selection->line_starts || line >= selection->line_count) return;
    int* entry = selection->line_starts + 2 * line;
    if (entry[0] != -1) return;
    entry[0] = message;
    entry[1] = at;
  };

  colour_state colour{draw_target, {1.0f, 1.0f, 1.0f}};
  draw_target->current_colour(colour.rgb);
  const int step = line_step(zoom, 1.0f);
  const int cursor_width = char_box_width(GLYPH_UNDERSCORE, zoom);
  const int right = x + width;
  int line = 0;
  int pen = x;
  int walked = 0;
  bool cursor_pending = cursor >= 0;
  // Drawn as an underscore glyph inside the open batch, in whatever colour is current.
  auto draw_cursor = [&](int at_x, int at_y) {
    draw_target->glyph_quad(at_x + glyphs[GLYPH_UNDERSCORE].x_offset, at_y - outline_width, at_x + cursor_width,
                            at_y + line_height(zoom) + outline_width, glyphs[GLYPH_UNDERSCORE]);
    cursor_pending = false;
  };

  draw_target->begin_glyphs(*this);
  record_line(0, m, offset);
  for (bool first = true; m >= 0; first = false) {
    const text_line& message = messages[m];
    const auto* text = reinterpret_cast<const unsigned char*>(message.text);
    const int length = message.length;
    const bool own_colour = message.r >= 0.0f;
    // The colour the message's text is in where it starts drawing.
    int last_code = first && !(offset < length && is_text_colour_code(text[offset]))
                        ? last_colour_code(text, static_cast<size_t>(offset))
                        : -1;
    // The last colour code wins, then the message's own colour, then white.
    auto restore_colour = [&] {
      if (last_code >= 0)
        colour.set_code(static_cast<unsigned char>(last_code));
      else if (own_colour)
        colour.set(message.r, message.g, message.b);
      else
        colour.set(1.0f, 1.0f, 1.0f);
    };
    // When drawing starts in the middle of a message, the code before the offset still applies.
    // Text that begins with a code sets its own colour, and a message with neither keeps the
    // colour left by the one before.
    if (last_code >= 0)
      colour.set_code(static_cast<unsigned char>(last_code));
    else if (own_colour && !(offset < length && is_text_colour_code(text[offset])))
      colour.set(message.r, message.g, message.b);
    bool highlighted = false;
    bool skipping = false;  // the rest of the line lies past the width
    // Runs one step beyond the last byte, so that a cursor standing at the end of the text can be
    // drawn.
    for (int i = offset;; ++i) {
      // Tested before the byte is consumed. If the first message has 5 bytes left, a cursor of 5
      // is drawn behind them and not at the start of the next message, as no byte is counted
      // between messages.
      if (cursor_pending && walked == cursor) {
        if (!skipping && pen + cursor_width <= right)
          draw_cursor(pen, y);
        else if (i >= length && line + 1 < line_limit)
          draw_cursor(x, y + step);  // after the last byte, on a line of its own
        // Cleared even if there was no room, so a cursor beyond the right edge is not drawn
        // somewhere else later.
        cursor_pending = false;
      }
      if (i >= length) break;
      const unsigned char b = text[i];
      ++walked;
      if (b == '\n' || b == '\r') {
        if (++line >= line_limit) {
          // This return skips the end of the function, so the batch has to be closed here as well.
          draw_target->end_glyphs(*this);
          return;
        }
        y += step;
        pen = x;
        skipping = false;
        record_line(line, m, i + 1);
        continue;
      }
      const bool selected =
          has_selection && !position_before(m, i, sel_m0, sel_o0) && position_before(m, i, sel_m1, sel_o1);
      // The colour changes only at the edges of the selection, not for each byte in it.
      if (selected != highlighted) {
        if (selected)
          colour.set(SELECTION_COLOUR);
        else
          restore_colour();
        highlighted = selected;
      }
      if (is_text_colour_code(b)) {
        // Inside the selection a code is only remembered, so the highlight stays even and
        // restore_colour can apply the code afterwards.
        last_code = b;
        if (!selected) colour.set_code(b);
        continue;
      }
      // Bytes beyond the edge still pass through the loop up to here, which keeps the cursor
      // count, selection and colour codes right for the next line.
      if (skipping) continue;
      const int g = glyph_of(b);
      if (g < 0) continue;
      const int advance = char_advance(g, zoom);
      // A glyph is drawn whole or left out. After the first that does not fit, narrower ones are
      // skipped too, so the line has no holes.
      if (pen + advance > right) {
        skipping = true;
        continue;
      }
      const FontGlyph& glyph = glyphs[g];
      draw_target->glyph_quad(pen + glyph.x_offset, y - outline_width, pen + glyph.x_offset + char_box_width(g, zoom),
                              y + line_height(zoom) + outline_width, glyph);
      pen += advance;
    }
    // Without this a message that ends inside the selection would pass the highlight colour on to
    // the next one.
    if (highlighted) restore_colour();
    m = visible_message_from(messages, message_count, m + 1, channel_filter);
    if (m < 0 || ++line >= line_limit) break;
    y += step;
    pen = x;
    offset = 0;
    record_line(line, m, 0);
  }
  draw_target->end_glyphs(*this);
}

// Fills the space up to right_x with carets in pairs. With x 0, step and box 10 and right_x 60
// they stand at 0, 10, 30 and 40; the next would end at 70 and stops the loop.
void FontFace::draw_caret_row(int x, int y, int right_x, float zoom) {
  const int step = char_advance(GLYPH_CARET, zoom);
  const int box = char_box_width(GLYPH_CARET, zoom);
  // A step of 0 would keep left in place, and the loop below might never end.
  if (step <= 0) return;
  const int height = line_height(zoom);
  draw_target->begin_glyphs(*this);
  // Pairs: x, x + w, then a gap of one, x + 3w, x + 4w, ...
  for (int k = 0;; ++k) {
    if (k % 3 == 2) continue;
    const int left = x + k * step;
    if (left + box > right_x) break;
    draw_target->glyph_quad(left, y, left + box, y + height, glyphs[GLYPH_CARET]);
  }
  draw_target->end_glyphs(*this);
}

// Places text in 3D space, where y grows upwards: y is the lower edge of the first line and falls
// by a step for each further one. Sizes stay unrounded, since world units may be far smaller than
// a pixel. The text must end with a NUL, and without colour codes it is drawn in the current
// colour.
void FontFace::draw_in_world(const unsigned char* text, int max_lines, float x, float y, float z, float h_zoom,
                             float v_zoom) {
  if (!text) return;
  const float height = static_cast<float>(line_height_px) * v_scale * v_zoom;
  const float step = static_cast<float>(line_step_px) * v_scale * v_zoom;
  const float outline = static_cast<float>(outline_width);
  colour_state colour{draw_target, {1.0f, 1.0f, 1.0f}};
  draw_target->begin_glyphs(*this);
  float pen = x;
  int lines = 1;
  for (const unsigned char* p = text; *p; ++p) {
    const unsigned char b = *p;
    if (b == '\n' || b == '\r') {
      // Counting starts at 1, so a limit of 2 stops at the second break. A limit of 0 or less
      // draws all lines.
      if (max_lines > 0 && lines >= max_lines) break;
      ++lines;
      y -= step;
      pen = x;
      continue;
    }
    if (is_text_colour_code(b)) {
      // The colour cannot change inside a batch on every driver; break it.
      draw_target->end_glyphs(*this);
      colour.set_code(b);
      draw_target->begin_glyphs(*this);
      continue;
    }
    const int g = glyph_of(b);
    if (g < 0) continue;
    const float x0 = pen + static_cast<float>(glyphs[g].x_offset);
    const float width = static_cast<float>(spacing + glyphs[g].box_width) * h_scale * h_zoom;
    draw_target->world_quad(x0, y - outline, x0 + width, y + height + outline, z, glyphs[g]);
    pen += static_cast<float>(spacing + glyphs[g].advance) * h_scale * h_zoom;
  }
  draw_target->end_glyphs(*this);
}

// ---------------------------------------------------------------------------------------
// Registry entries and the C interface

void FontRegistry::draw_text(int category, const unsigned char* text, size_t len, int x, int y, const TextStyle& style,
                             size_t selection_start, size_t selection_end) {
  TextStyle scaled = style;
  FontFace& face = face_for(category, style.zoom);
  const int c = category >= 0 && category < FONT_CATEGORY_COUNT ? category : FONT_CATEGORY_UI;
  scaled.zoom = style.zoom * font_category_scale[c];
  face.render(text, len, x, y, scaled, selection_start, selection_end);
}

// Scales exactly as draw_text does, so text wrapped here breaks where it will fit when drawn with
// the same category and zoom.
WrapResult FontRegistry::wrap_text(int category, const unsigned char* text, size_t len, const TextStyle& style,
                                   int cursor, int* widest_line) {
  TextStyle scaled = style;
  FontFace& face = face_for(category, style.zoom);
  const int c = category >= 0 && category < FONT_CATEGORY_COUNT ? category : FONT_CATEGORY_UI;
  scaled.zoom = style.zoom * font_category_scale[c];
  return face.wrap_text(text, len, scaled, cursor, widest_line);
}

namespace {

// For callers that use a face directly. Passing its result to draw_text or wrap_text of the
// registry would apply the category scale twice.
float category_zoom(int category, float zoom) {
  return zoom * font_category_scale[category >= 0 && category < FONT_CATEGORY_COUNT ? category : FONT_CATEGORY_UI];
}

FontFace& category_face(int category, float zoom) { return FontRegistry::instance().face_for(category, zoom); }

// Floats passed through an ellipsis arrive as doubles and must be read as such. The list is taken
// by reference so that the caller's reading goes on after the three values.
void read_colour(va_list& options, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(va_arg(options, double));
}

void set_flag(TextStyle& style, uint32_t flag, int on) {
  if (on)
    style.flags |= flag;
  else
    style.flags &= ~flag;
}

}  // namespace

// Reads selectors, each followed by its value or by three colour components, until
// TEXT_OPTION_LIST_END. The end marker is required, since nothing else tells where the arguments
// stop.
void render_text_va(int x, int y, const unsigned char* text, size_t len, int category, va_list options) {
  TextStyle style;
  int selection_start = 0;
  int selection_end = 0;
  va_list list;
  // Reading a copy leaves the caller's list where it was; the caller still has to end its own.
  va_copy(list, options);
  for (bool reading = true; reading;) {
    const int selector = va_arg(list, int);
    switch (selector) {
      case TEXT_OPTION_WIDTH_LIMIT: style.width_limit = va_arg(list, int); break;
      case TEXT_OPTION_LINE_LIMIT: style.line_limit = va_arg(list, int); break;
      case TEXT_OPTION_SCALE: style.zoom = static_cast<float>(va_arg(list, double)); break;
      case TEXT_OPTION_LINE_STEP: style.line_step_factor = static_cast<float>(va_arg(list, double)); break;
      case TEXT_OPTION_HALIGN: style.halign = va_arg(list, int); break;
      case TEXT_OPTION_VALIGN: style.valign = va_arg(list, int); break;
      case TEXT_OPTION_DROP_SHADOW: set_flag(style, TEXT_FLAG_DROP_SHADOW, va_arg(list, int)); break;
      case TEXT_OPTION_TEXT_COLOUR: read_colour(list, style.text_colour); break;
      case TEXT_OPTION_SHADOW_COLOUR: read_colour(list, style.shadow_colour); break;
      case TEXT_OPTION_SELECTED_COLOUR: read_colour(list, style.selection_colour); break;
      case TEXT_OPTION_NO_COLOUR_CODES: set_flag(style, TEXT_FLAG_NO_COLOUR_CODES, va_arg(list, int)); break;
      case TEXT_OPTION_DARK_BOX: set_flag(style, TEXT_FLAG_DARK_BOX, va_arg(list, int)); break;
      case TEXT_OPTION_DOTS_WHEN_CUT: set_flag(style, TEXT_FLAG_DOTS_WHEN_CUT, va_arg(list, int)); break;
      case TEXT_OPTION_FIT_WIDTH: set_flag(style, TEXT_FLAG_FIT_WIDTH, va_arg(list, int)); break;
      case TEXT_OPTION_SELECTION_START: selection_start = va_arg(list, int); break;
      case TEXT_OPTION_SELECTION_END: selection_end = va_arg(list, int); break;
      case TEXT_OPTION_LIST_END: reading = false; break;
      default:
        LOG_ERROR("Unknown text draw option selector %d", selector);
        // The number and type of values behind an unknown selector cannot be known, so reading
        // stops. The text is still drawn with the options read so far.
        reading = false;
        break;
    }
  }
  va_end(list);
  FontRegistry::instance().draw_text(category, text, len, x, y, style,
                                     static_cast<size_t>(std::max(selection_start, 0)),
                                     static_cast<size_t>(std::max(selection_end, 0)));
}

void render_text(int x, int y, const unsigned char* text, size_t len, int category, ...) {
  va_list options;
  va_start(options, category);
  render_text_va(x, y, text, len, category, options);
  va_end(options);
}

void render_text(int x, int y, const char* text, size_t len, int category, ...) {
  va_list options;
  va_start(options, category);
  render_text_va(x, y, reinterpret_cast<const unsigned char*>(text), len, category, options);
  va_end(options);
}

// Like the measuring functions below, this picks the face by the caller's zoom and measures with
// the category's scaled zoom, which is how draw_text draws.
int font_char_width(unsigned char byte, int category, float zoom) {
  return category_face(category, zoom).char_advance(glyph_of(byte), category_zoom(category, zoom));
}
int font_widest_char_width(int category, float zoom) {
  return category_face(category, zoom).widest_advance_width(category_zoom(category, zoom));
}
int font_mean_char_width(int category, float zoom) {
  return category_face(category, zoom).mean_width(category_zoom(category, zoom));
}
int font_widest_digit_width(int category, float zoom) {
  return category_face(category, zoom).widest_digit_width(category_zoom(category, zoom));
}
int font_widest_alnum_width(int category, float zoom) {
  return category_face(category, zoom).widest_name_char_width(category_zoom(category, zoom));
}
int font_text_width(const unsigned char* text, size_t len, int category, float zoom) {
  return category_face(category, zoom).text_width(text, len, category_zoom(category, zoom));
}
int font_line_height(int category, float zoom) {
  return category_face(category, zoom).line_height(category_zoom(category, zoom));
}
int font_line_step(int category, float zoom) {
  return category_face(category, zoom).line_step(category_zoom(category, zoom), 1.0f);
}
int font_lines_fitting(int height, int category, float zoom) {
  return category_face(category, zoom).lines_fitting(height, category_zoom(category, zoom), 1.0f);
}
int font_height_of_lines(int lines, int category, float zoom) {
  return category_face(category, zoom).height_of_lines(lines, category_zoom(category, zoom), 1.0f);
}
// Either output pointer may be null when only one measure is wanted.
void font_text_extent(const unsigned char* text, size_t len, int category, int* width, int* height, float zoom) {
  const TextExtent e = category_face(category, zoom).text_extent(text, len, category_zoom(category, zoom), 1.0f);
  if (width) *width = e.width;
  if (height) *height = e.height;
}

// Tells how far the middle of the ink lies below the middle of the line. With a line height of 20
// and ink from 6 to 18 it is (6 + 18 - 20) / 2 = 2 at scale 1; ink that sits high gives a negative
// value. Text without glyphs gives 0.
int font_text_centre_offset(const unsigned char* text, size_t len, int category, float zoom) {
  const FontFace& face = category_face(category, zoom);
  bool any = false;
  for (size_t i = 0; text && i < len && !any; ++i) any = glyph_of(text[i]) >= 0;
  if (!any) return 0;
  int top = 0, bottom = 0;
  face.vertical_ink_extent(text, len, &top, &bottom);
  const double offset = static_cast<double>(top + bottom - face.line_height_px) *
                        static_cast<double>(category_zoom(category, zoom)) * static_cast<double>(face.v_scale) * 0.5;
  return static_cast<int>(std::lround(offset));
}

// Scales both edges to pixels. For text without glyphs top is the scaled line height and bottom 0,
// so callers can tell that there is no ink.
void font_text_ink_extent(const unsigned char* text, size_t len, int category, int* top, int* bottom, float zoom) {
  const FontFace& face = category_face(category, zoom);
  int t = 0, b = 0;
  face.vertical_ink_extent(text, len, &t, &b);
  const float scale = face.v_scale * category_zoom(category, zoom);
  if (top) *top = round_px(static_cast<float>(t) * scale);
  if (bottom) *bottom = round_px(static_cast<float>(b) * scale);
}

bool font_char_printable(unsigned char byte) { return glyph_of(byte) >= 0; }

// Wraps a buffer in place through a separate string, so reading and writing do not overlap. A
// result that is too long is cut to leave a byte for the NUL, while the returned count still
// covers all wrapped lines. When the width is below the widest glyph, the wrapped text is empty
// and so is the buffer afterwards.
int font_rewrap_buffer(unsigned char* buffer, size_t len, size_t buffer_size, int category, int width, int* cursor,
                       float zoom, int* widest_line) {
  if (!buffer || buffer_size == 0) return 0;
  TextStyle style;
  style.width_limit = width;
  style.zoom = zoom;
  const WrapResult r = FontRegistry::instance().wrap_text(category, buffer, std::min(len, buffer_size), style,
                                                          cursor ? *cursor : -1, widest_line);
  const size_t kept = std::min(r.text.size(), buffer_size - 1);
  std::memcpy(buffer, r.text.data(), kept);
  buffer[kept] = '\0';
  if (cursor) {
    // Follows the breaks added and removed before the cursor, then keeps it inside the buffer,
    // where the highest offset is buffer_size - 1.
    const long moved = static_cast<long>(*cursor) + r.cursor_shift;
    *cursor = static_cast<int>(std::clamp(moved, 0L, static_cast<long>(buffer_size - 1)));
  }
  return r.lines;
}

// Puts the colour's code in front unless the text starts with a code of its own or the colour
// number is outside the table. The output always ends with a NUL, and the text is cut if it is too
// long.
void font_wrap_coloured_text(int colour, const unsigned char* text, size_t len, int width, unsigned char* out,
                             size_t out_size, float zoom) {
  if (!out || out_size == 0) return;
  out[0] = '\0';
  TextStyle style;
  style.width_limit = width;
  style.zoom = zoom * MESSAGE_BOX_ZOOM;
  WrapResult r = FontRegistry::instance().wrap_text(FONT_CATEGORY_UI, text, text ? len : 0, style, -1, nullptr);
  // Also guarantees at least one byte, which the look at r.text[0] below depends on.
  if (r.text.empty() || r.text.back() != '\n') r.text.push_back('\n');
  size_t at = 0;
  if (!is_text_colour_code(static_cast<unsigned char>(r.text[0])) && colour >= 0 && colour < TEXT_COLOUR_COUNT &&
      out_size > 1)
    out[at++] = static_cast<unsigned char>(TEXT_COLOUR_CODE_FIRST + colour);
  // One byte is kept for the NUL and one for the code if it was written: an output of 10 bytes
  // with a code takes 8 bytes of text.
  const size_t kept = std::min(r.text.size(), out_size - 1 - at);
  std::memcpy(out + at, r.text.data(), kept);
  out[at + kept] = '\0';
}

// The first n bytes are right-aligned to end at x and the rest starts at x, so rows drawn with the
// same x line up at the split. If the text has n bytes or fewer, only the left part is drawn.
void font_draw_split_at_column(int x, int y, const unsigned char* text, size_t n, float zoom) {
  if (!text) return;
  const size_t len = std::strlen(reinterpret_cast<const char*>(text));
  FontFace& face = category_face(FONT_CATEGORY_UI, zoom);
  TextStyle style;
  // render is called on the face directly, without the registry's scaling, so the category scale
  // has to be applied here.
  style.zoom = category_zoom(FONT_CATEGORY_UI, zoom);
  style.halign = 2;
  face.render(text, std::min(n, len), x, y, style, 0, 0);
  if (len > n) {
    style.halign = 0;
    face.render(text + n, len - n, x, y, style, 0, 0);
  }
}

void font_draw_message_list(int x, int y, const text_line* messages, int message_count, int channel_filter,
                            int first_message, float zoom, int first_offset, int cursor, int width, int height,
                            int category, message_list_selection* selection) {
  category_face(category, zoom)
      .draw_message_list(x, y, messages, message_count, channel_filter, first_message, category_zoom(category, zoom),
                         first_offset, cursor, width, height, selection);
}

void font_draw_caret_row(int x, int y, int right_x, float zoom) {
  category_face(FONT_CATEGORY_CHAT, zoom).draw_caret_row(x, y, right_x, category_zoom(FONT_CATEGORY_CHAT, zoom));
}

// Both zooms get the category scale, but the vertical one alone selects the face, so stretching
// text sideways does not change its font.
void font_draw_in_world(const unsigned char* text, int max_lines, int category, float x, float y, float z,
                        float h_factor, float zoom) {
  category_face(category, zoom).draw_in_world(text, max_lines, x, y, z, category_zoom(category, h_factor),
                                              category_zoom(category, zoom));
}
