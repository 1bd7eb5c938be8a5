// Achievements: what another player has achieved, as the server's bitmap after a look at them,
// shown in small windows of icons titled with the player's name, page by page, with a popup of
// the achievement's title and text over the icon under the mouse. The titles, texts, icon
// sheets and layout come from the language's "achievements.xml".
//
// One process-wide Achievements::Achievements_System holds all of it, built on first use; the
// plain functions at the end are what the rest of the client calls. Main thread only: a call
// from another thread than the creator's is reported on the standard error stream.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gfx/textures.h"
#include "xml/xml_types.h"

struct ui_window;

namespace Achievements {

// Ids the XML may define: 0 to MAX_ACHIEVEMENTS - 1.
constexpr int MAX_ACHIEVEMENTS = 1024;
// Windows open or hidden at once.
constexpr size_t MAX_WINDOWS = 15;
// Icon sheets are this many pixels wide, whatever their file says.
constexpr int SHEET_PIXELS = 256;

class Achievement {
 public:
  Achievement(std::string text, std::string title, int id, int image_id)
      : text_(std::move(text)), title_(std::move(title)), id_(id), image_id_(image_id) {}
  const std::string& text() const { return text_; }
  const std::string& title() const { return title_; }
  int id() const { return id_; }
  int image_id() const { return image_id_; }
  bool prepared() const { return prepared_; }
  const std::string& wrapped_text() const { return wrapped_; }
  int64_t wrapped_lines() const { return wrapped_lines_; }
  // Wraps the text to width pixels at zoom in the UI font unless it is wrapped already and
  // force is false.
  void prepare(int width, float zoom, bool force);

 private:
  std::string text_;   // Latin-1
  std::string title_;  // Latin-1
  int id_;
  int image_id_;  // over all icon sheets
  bool prepared_ = false;
  std::string wrapped_;
  int64_t wrapped_lines_ = 0;
};

class Achievements_Window {
 public:
  Achievements_Window() = default;
  ~Achievements_Window();
  Achievements_Window(const Achievements_Window&) = delete;
  Achievements_Window& operator=(const Achievements_Window&) = delete;

  // Each set bit gives one id, ascending.
  void set_achievements(const std::vector<uint32_t>& bitmap);
  // The name up to its first blank; "<?>" for an empty name.
  void set_window_title(const char* name, int length);
  // Creates the window at (x, y) the first time, shows it after.
  void show_achievements_window(int x, int y);
  void hide();
  bool shown() const;
  // The size for the icons of a page and the label row, at the system's scale.
  void resize_achievements_window();

  // Window handlers' work.
  int draw_achievements_window(ui_window* win);
  void record_click(bool ctrl) { (ctrl ? ctrl_clicked_ : clicked_) = 1; }
  void record_mouse(int x, int y) {
    mouse_x_ = x;
    mouse_y_ = y;
  }

  const std::vector<uint64_t>& ids() const { return ids_; }
  const std::string& title() const { return title_; }
  int window_id() const { return window_id_; }
  int popup_window_id() const { return popup_window_id_; }
  int rows() const { return rows_; }
  int shown_rows() const { return shown_rows_; }
  uint64_t page_start() const { return page_start_; }
  int64_t hovered_id() const { return hovered_id_; }

 private:
  // The window and popup records while they are still this object's (ids are reused).
  ui_window* own_window() const;
  ui_window* own_popup() const;
  void show_achievement_popup();
  void hide_popup();
  void draw_icons(bool* more);
  void update_hover();
  void handle_labels(ui_window* win, bool more);

  std::vector<uint64_t> ids_;  // ascending
  std::string title_;
  int mouse_x_ = -1, mouse_y_ = -1;  // window coordinates; -1 while not over it this frame
  uint8_t clicked_ = 0, ctrl_clicked_ = 0;  // cleared after each draw
  int window_id_ = -1;
  int popup_window_id_ = -1;
  int rows_ = 0, shown_rows_ = 0;
  uint64_t page_start_ = 0;  // index into ids_ of the first icon shown
  int64_t hovered_id_ = -1;  // achievement id under the mouse; the popup's owner data
};

class Achievements_System {
 public:
  // The one instance, built (and its XML loaded) on first use.
  static Achievements_System* get_instance();

  void store_achievements_bitmap(const uint32_t* words, int count);
  void open_achievements_window(const char* name, int length);
  // 1 when any window was shown.
  int hide_all_achievements_windows();
  void note_achievements_click(int x, int y, bool ctrl) {
    next_x_ = x;
    next_y_ = y;
    ctrl_at_click_ = ctrl;
  }
  // Nothing for an id without an achievement; else wraps its text (again when forced) and
  // raises the largest line count.
  void prepare_achievement_text(int64_t id, bool force);
  void rewrap_all_achievements();

  // The achievement of an id, null when none is defined (any id is safe to ask).
  const Achievement* achievement(int64_t id) const;
  // The icon sheet and the texture coordinates of an image id; false when its sheet was not
  // loaded.
  bool icon_cell(int image_id, texture_handle* sheet, float* u, float* v, float* cell) const;

  // Layout at the current scale, rounded.
  int display_px() const { return rounded(display_); }
  int border_px() const { return rounded(border_); }
  int gap_px() const { return rounded(POPUP_GAP); }
  float zoom() const;
  // Line height of the UI font at zoom().
  int line_height() const;
  // Content width of a popup: the icons' or the widest title's, whichever is wider.
  int popup_width() const;

  int per_row() const { return per_row_; }
  int min_rows() const { return min_rows_; }
  int max_rows() const { return max_rows_; }
  int icon_size() const { return size_; }
  int icon_display() const { return display_; }
  int64_t largest_lines() const { return largest_lines_; }
  int widest_title_id() const { return widest_title_id_; }
  float scale() const { return scale_; }
  void set_scale(float scale) { scale_ = scale; }
  size_t achievement_count() const;
  size_t texture_count() const { return textures_.size(); }
  const std::vector<uint32_t>& pending_bitmap() const { return pending_; }
  const std::list<std::unique_ptr<Achievements_Window>>& windows() const { return windows_; }
  // The label and message strings, by their attribute names.
  const std::string& prev_label() const { return prev_; }
  const std::string& next_label() const { return next_; }
  const std::string& close_label() const { return close_; }
  struct message_strings {
    std::string too_many = "Too many achievement windows open already";
    std::string xml_fail = "Failed to load achievement data";
    std::string texture_fail = "Failed to load achievement texture";
    std::string close_help = "Close or +ctrl close all";
    std::string no_next_help = "No more pages";
    std::string no_prev_help = "No previous page";
    std::string next_help = "Next page";
    std::string prev_help = "Previous page";
  };
  const message_strings& strings() const { return strings_; }

  Achievements_System();
  ~Achievements_System();
  Achievements_System(const Achievements_System&) = delete;
  Achievements_System& operator=(const Achievements_System&) = delete;

 private:
  static constexpr int POPUP_GAP = 10;  // pixels at scale 1
  int rounded(int pixels) const { return static_cast<int>(static_cast<float>(pixels) * scale_ + 0.5f); }
  void load_achievements_xml();
  void read_root(const xmlNode* root);
  void read_achievement(const xmlNode* node);
  void read_image_settings(const xmlNode* node);
  void read_window_settings(const xmlNode* node);
  void read_strings(const xmlNode* node);
  void read_texture(const xmlNode* node);

  // Per run: what the XML gave, filled once by the constructor.
  std::vector<std::unique_ptr<Achievement>> achievements_;  // by id, null where undefined
  std::vector<texture_handle> textures_;                    // the sheets, in file order
  int size_ = 32;     // pixels of one icon in its sheet
  int display_ = 32;  // pixels of one icon on screen at scale 1
  int per_row_ = 5;
  int min_rows_ = 1;  // read and kept; no layout uses it
  int max_rows_ = 12;
  int border_ = 2;  // pixels at scale 1
  std::string prev_ = "[<]", next_ = "[>]", close_ = "[close]";
  message_strings strings_;
  int widest_title_id_ = 0;
  std::thread::id creator_;

  // Per run, changed as texts are wrapped and windows scaled.
  int64_t largest_lines_ = 2;
  float scale_ = 1.0f;

  // Per look: the bitmap until the next opening, where the window goes and the ctrl flag.
  std::vector<uint32_t> pending_;
  int next_x_ = 100, next_y_ = 50;  // screen pixels
  bool ctrl_at_click_ = false;

  std::list<std::unique_ptr<Achievements_Window>> windows_;  // opening order
};

}  // namespace Achievements

// The reader of "achievements.xml"; tests and the fuzzer read from memory instead. Null when
// the file cannot be read or parsed.
extern xmlDoc* (*achievements_xml_reader)(const char* path);

// Plays a sound by its name ("Button Click", "Window Close"); tests record them instead.
extern void (*achievements_sound)(const char* name);

// SEND_ACHIEVEMENTS: n 32-bit words; bit j of word i is achievement 32 i + j. They wait for the
// "You see: " line that opens the window.
void store_achievements_bitmap(const uint32_t* words, int count);
// The server answered a look at a player ("You see: " and the name): a window of that player's
// achievements opens from the bitmap that came before.
void achievements_requested(const char* name, int length);
// A look click on a player in the game window: where it was (screen pixels) and whether ctrl
// was held, so the window the server's answer opens goes there.
void achievements_note_look_click(int x, int y, int ctrl);
// Hides every achievements window; 1 when any was shown.
int hide_all_achievements_windows();
// Drops the system with its windows; the next call builds it again from the XML (tests, and
// the end of the run).
void destroy_achievements_system();
