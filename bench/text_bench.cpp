// A console's worth of chat per frame: 5000 lines of mixed colour-coded text wrapped to the
// console's width and laid out into glyph quads (to a counting target, so the figure is the
// client's own work, not the GL driver's), against measuring the same lines with SDL2_ttf
// alone, the face's outline set on it too. Fonts: DejaVu Sans from fonts-dejavu-core, at the
// chat size of zoom 1. The widths of the two are compared where SDL2_ttf has no kerning to
// apply: they must be the same.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "config/options.h"
#include "config/string_utils.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

namespace {

constexpr int LINES = 5000;
constexpr int CONSOLE_WIDTH = 640;
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class CountingTarget : public TextDrawTarget {
 public:
  void current_colour(float out[3]) override { out[0] = out[1] = out[2] = 1.0f; }
  void set_colour(float, float, float) override { ++colours; }
  void dark_box(int, int, int, int) override {}
  void begin_glyphs(FontFace&) override {}
  void glyph_quad(int, int, int, int, const FontGlyph&) override { ++quads; }
  void world_quad(float, float, float, float, float, const FontGlyph&) override {}
  void end_glyphs(FontFace&) override {}
  long quads = 0;
  long colours = 0;
};

// Chat lines as the server sends them: a channel colour, a name, words, now and then a
// second colour code, lengths from one word to several wrapped lines.
std::vector<std::string> make_chat(unsigned seed) {
  static const char* words[] = {"hello", "anyone", "selling", "iron", "bars", "at", "the", "market", "near",
                                "Portland", "need", "help", "with", "quest", "lol", "ok", "thanks", "guild",
                                "meeting", "tonight", "\xe9t\xe9", "gr\xfc\xdf"};
  std::mt19937 random(seed);
  std::vector<std::string> lines;
  for (int i = 0; i < LINES; ++i) {
    std::string line(1, static_cast<char>(127 + random() % 28));
    line += "[Player" + std::to_string(random() % 500) + "]: ";
    const int count = 1 + static_cast<int>(random() % 40);
    for (int w = 0; w < count; ++w) {
      if (random() % 10 == 0) line += static_cast<char>(127 + random() % 28);
      line += words[random() % (sizeof(words) / sizeof(words[0]))];
      line += ' ';
    }
    lines.push_back(line);
  }
  return lines;
}

// Loads the fonts once from a scratch data folder with the bitmap font files present.
FontFace& chat_face() {
  static FontFace* face = nullptr;
  if (face) return *face;
  char folder[] = "/tmp/orvane_text_bench_XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  const std::string data = std::string(folder) + "/";
  std::system(("mkdir -p '" + data + "textures' && touch '" + data + "textures/font.dds' '" + data +
               "textures/font2.dds' '" + data + "textures/font3.dds'")
                  .c_str());
  strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
  init_zip_table();
  register_all_options();
  strcpy_capped(ttf_directory, "/usr/share/fonts/truetype", sizeof(ttf_directory));
  if (!font_load_all()) std::abort();
  const auto& list = FontRegistry::instance().descriptions;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].file_name == "DejaVuSans.ttf") font_category_index[FONT_CATEGORY_CHAT] = i;
  face = &FontRegistry::instance().face_for(FONT_CATEGORY_CHAT, 1.0f);
  if (!face->is_truetype()) std::abort();
  return *face;
}

void BM_WrapAndDrawConsole(benchmark::State& state) {
  FontFace& face = chat_face();
  const std::vector<std::string> chat = make_chat(7);
  CountingTarget target;
  text_set_draw_target(&target);
  TextStyle style;
  style.width_limit = CONSOLE_WIDTH;
  style.zoom = font_category_scale[FONT_CATEGORY_CHAT];
  long wrapped_lines = 0;
  for (auto _ : state) {
    for (const std::string& line : chat) {
      const auto* text = reinterpret_cast<const unsigned char*>(line.data());
      WrapResult r = face.wrap_text(text, line.size(), style, -1, nullptr);
      face.render(reinterpret_cast<const unsigned char*>(r.text.data()), r.text.size(), 0, 0, style, 0, 0);
      wrapped_lines += r.lines;
    }
  }
  text_set_draw_target(nullptr);
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * LINES,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["quads_per_frame"] = static_cast<double>(target.quads) / static_cast<double>(state.iterations());
  state.counters["screen_lines"] = static_cast<double>(wrapped_lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WrapAndDrawConsole)->Unit(benchmark::kMillisecond);

void BM_MeasureConsoleWithFaces(benchmark::State& state) {
  FontFace& face = chat_face();
  const std::vector<std::string> chat = make_chat(7);
  const float zoom = font_category_scale[FONT_CATEGORY_CHAT];
  long total = 0;
  for (auto _ : state) {
    for (const std::string& line : chat)
      total += face.text_width(reinterpret_cast<const unsigned char*>(line.data()), line.size(), zoom);
  }
  benchmark::DoNotOptimize(total);
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * LINES,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeasureConsoleWithFaces)->Unit(benchmark::kMillisecond);

// The line without its colour codes, as SDL2_ttf reads it: UTF-8.
std::string plain_utf8(const std::string& line) {
  std::string plain;
  for (char c : line)
    if (!is_text_colour_code(static_cast<unsigned char>(c))) plain += c;
  char* converted = latin1_to_utf8_copy(plain.c_str(), static_cast<int>(plain.size()));
  std::string result = converted ? converted : "";
  free(converted);
  return result;
}

// DejaVu Sans through SDL2_ttf as the face has it: at its point size, with its outline, so
// both give the same widths; null when the font does not open.
TTF_Font* open_as_face(const FontFace& face) {
  TTF_Font* font = TTF_OpenFont(DEJAVU, face.point_size);
  if (font) TTF_SetFontOutline(font, (face.flags & FONT_FACE_OUTLINED) ? face.outline_width : 0);
  return font;
}

// SDL2_ttf alone: the same lines without colour codes, converted to UTF-8, measured with
// TTF_SizeUTF8 (which also kerns).
void BM_MeasureConsoleWithSdlTtf(benchmark::State& state) {
  FontFace& face = chat_face();
  TTF_Font* font = open_as_face(face);
  if (!font) {
    state.SkipWithError("cannot open DejaVu Sans");
    return;
  }
  std::vector<std::string> utf8;
  for (const std::string& line : make_chat(7)) utf8.push_back(plain_utf8(line));
  long total = 0;
  for (auto _ : state) {
    for (const std::string& line : utf8) {
      int w = 0, h = 0;
      TTF_SizeUTF8(font, line.c_str(), &w, &h);
      total += w;
    }
  }
  benchmark::DoNotOptimize(total);
  TTF_CloseFont(font);
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * LINES,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeasureConsoleWithSdlTtf)->Unit(benchmark::kMillisecond);

// The two measure the same: wherever SDL2_ttf has no kerning to apply (the faces do not
// kern), the face's width at the zoom measured above equals TTF_SizeUTF8's. Most long lines
// hold a kerning pair somewhere, so each line's words are compared as well as the line. Not a
// speed: `compared` strings, of which `differing` (none, or the benchmark is skipped with the
// count) give another width.
void BM_WidthsAgreeWithSdlTtf(benchmark::State& state) {
  FontFace& face = chat_face();
  TTF_Font* font = open_as_face(face);
  if (!font) {
    state.SkipWithError("cannot open DejaVu Sans");
    return;
  }
  std::vector<std::string> strings;
  for (const std::string& line : make_chat(7)) {
    strings.push_back(line);
    size_t start = 0;
    for (size_t end = line.find(' '); end != std::string::npos; start = end + 1, end = line.find(' ', start))
      if (end > start) strings.push_back(line.substr(start, end - start));
  }
  const float zoom = font_category_scale[FONT_CATEGORY_CHAT];
  long compared = 0, differing = 0;
  std::string first_difference;
  for (auto _ : state) {
    compared = differing = 0;
    for (const std::string& text : strings) {
      const std::string utf8 = plain_utf8(text);
      bool kerned = false;
      uint32_t previous = 0;
      for (const unsigned char c : text) {
        if (is_text_colour_code(c)) continue;
        kerned = kerned || (previous && TTF_GetFontKerningSizeGlyphs32(font, previous, c) != 0);
        previous = c;  // Latin-1: the byte is the code point
      }
      if (kerned || utf8.empty()) continue;
      int w = 0, h = 0;
      TTF_SizeUTF8(font, utf8.c_str(), &w, &h);
      const int ours = face.text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(), zoom);
      ++compared;
      if (ours == w) continue;
      if (differing++ == 0)
        first_difference = "\"" + utf8 + "\": " + std::to_string(ours) + " against " + std::to_string(w);
    }
  }
  TTF_CloseFont(font);
  state.counters["compared"] = static_cast<double>(compared);
  state.counters["differing"] = static_cast<double>(differing);
  if (compared == 0) state.SkipWithError("no string without a kerning pair to compare");
  if (differing > 0) {
    static std::string message;
    message = std::to_string(differing) + " of " + std::to_string(compared) +
              " widths differ from SDL2_ttf's, the first " + first_difference;
    state.SkipWithError(message.c_str());
  }
}
BENCHMARK(BM_WidthsAgreeWithSdlTtf)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
