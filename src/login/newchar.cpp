// The new-character screen. Six windows: the full-screen root (the scene, chat lines and
// hints), the advice window, and the HUD panel at the right edge holding the tooltip window
// and the design and name panels. The panels are made from the panel scale and the panel
// width of the last layout and are destroyed and made again on every size, scale or font
// change; what the player typed and chose lives outside them, so a rebuild keeps it.
// Main thread only.
#include "login/newchar.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "actors/actor_commands.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/chat_window.h"
#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/game_window_keys.h"
#include "hud/hud.h"
#include "hud/icon_window.h"
#include "hud/root_window_keys.h"
#include "login/appearance.h"
#include "login/login.h"
#include "login/passmngr.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/scene.h"
#include "ui/basic_widgets.h"
#include "ui/managed_windows.h"
#include "ui/select_list.h"
#include "ui/tabbed_windows.h"
#include "ui/widget_gl.h"
#include "ui/widgets.h"
#include "ui/windows.h"
#include "windows/books.h"
#include "world/map.h"

// Stays -1 until enter_new_character_screen makes the root, and goes back to -1 in
// destroy_newchar_windows. The other five windows hang below this one, directly or through the HUD
// panel.
int newchar_root_window_id = -1;
// Every timer of this screen reads this pointer, so pointing it at another function moves
// blinking, message expiry, turn pacing and reconnection together. Differences are taken in
// unsigned 32-bit arithmetic and survive the wrap of the counter.
uint32_t (*newchar_clock)() = SDL_GetTicks;

namespace {

constexpr const char* NEWCHAR_MAP = "./maps/newcharactermap.ovm";
constexpr int START_MINUTE = 120;
// Only a placeholder: the first key the name panel handles empties the name, whichever field is
// active. A password can only be typed through that same path, so this default is not sent unless
// the player types it.
constexpr const char* DEFAULT_NAME = "Player";
constexpr int MIN_NAME_LENGTH = 3;
constexpr int MIN_PASSWORD_LENGTH = 4;
constexpr int MESSAGE_LINES = 8;
// Factor for small text. layout_newchar_hud uses it to measure before the panels exist, while the
// panels themselves read small_zoom from their window.
constexpr float SMALL = 0.785f;
constexpr float LABEL_ZOOM = 0.9f;
constexpr float HINT_COLOUR[3] = {0.9843137f, 0.98039216f, 0.74509805f};
constexpr float ITEM_FILL[3] = {0.32f, 0.23f, 0.15f};
// The advice line blinks three times: 16 steps of at least 251 ms, hidden on every fourth.
constexpr int BLINK_STEPS = 16;
constexpr uint32_t BLINK_STEP_MS = 251;
constexpr uint32_t TURN_KEY_INTERVAL = 666;
// Colours of the message line and the console lines.
constexpr int COLOUR_REFUSED = 7;
constexpr int COLOUR_MATCH = 3;
constexpr int COLOUR_CONFIRM = 15;
constexpr int COLOUR_ERROR = 0;
constexpr int COLOUR_HELP = 3;
// The race books, by race number.
constexpr int RACE_BOOKS[RACE_COUNT] = {200000, 200002, 200001, 200003, 200004, 200005};
// The race-book icon in "textures/gamebuttons.dds", plain and lit.
constexpr float BOOK_UV[4] = {0.0f, 0.75f, 0.12109375f, 0.62890625f};
constexpr float BOOK_LIT_UV[4] = {0.125f, 0.75f, 0.24609375f, 0.62890625f};

// Design panel widget ids.
enum : uint32_t {
  // The appearance rows take three consecutive ids each from D_FIRST_ROW: 7 rows give 17 to 37, so
  // D_DONE follows at 38 without a gap. Another row needs D_DONE and D_BACK moved up by three.
  D_MEASURE_BACK = 8, D_MEASURE_TITLE = 9, D_TITLE = 10, D_GENDER_BOX = 11, D_GENDER_LIST = 12, D_RACE_BOX = 13,
  D_P2P_BOX = 14, D_RACE_LIST = 15, D_APPEARANCE_BOX = 16, D_FIRST_ROW = 17, D_DONE = 38, D_BACK = 39,
};
// Name panel widget ids.
enum : uint32_t {
  // Labels and fields alternate, so the field index can be computed from the id: (N_NAME - 10) / 2
  // is 0, N_PASSWORD gives 1 and N_CONFIRM gives 2. field_draw, field_click and build_name_panel
  // depend on this spacing.
  N_TITLE = 8, N_USER_LABEL = 9, N_NAME = 10, N_PASS_LABEL = 11, N_PASSWORD = 12, N_CONFIRM_LABEL = 13,
  N_CONFIRM = 14, N_SHOWPASS_LABEL = 15, N_SHOWPASS = 16, N_REMEMBER_LABEL = 17, N_REMEMBER = 18, N_MESSAGE = 19,
  N_DONE = 20, N_BACK = 21,
};

// The appearance rows: left column head, skin, hair, eyes; right column shirt, pants, boots.
struct appearance_row {
  int attribute;
  const char* label;
};
// The order is the layout: the first LEFT_ROWS entries fill the left column and the rest the right
// one.
const appearance_row ROWS[APPEARANCE_ATTRIBUTE_COUNT] = {
    {APPEARANCE_HEAD, new_head_str}, {APPEARANCE_SKIN, skin_str},   {APPEARANCE_HAIR, hair_str},
    {APPEARANCE_EYES, eyes_str},     {APPEARANCE_SHIRT, shirt_str}, {APPEARANCE_PANTS, pants_str},
    {APPEARANCE_BOOTS, boots_str},
};
// The left column must not be shorter than the right one, because the height of the appearance box
// is taken from this number alone: 4 rows left, 3 right.
constexpr int LEFT_ROWS = 4;

// What an arrow label steps.
struct step_action {
  int attribute;
  int previous;
};
// Entry 2 * i belongs to the "<<" label of row i and 2 * i + 1 to its ">>" label. The widgets keep
// pointers into this array, so it has to outlive the panel; each build writes the same values
// again.
step_action step_actions[APPEARANCE_ATTRIBUTE_COUNT * 2];

// The race is not range checked; callers pass 0 to RACE_COUNT - 1. The order here must agree with
// race_about, RACE_BOOKS and the item order of the race list.
const char* race_name(int race) {
  static const char* const names[RACE_COUNT] = {human_str, elf_str, dwarf_str, gnome_str, morrek_str, skarven_str};
  return names[race];
}
const char* race_about(int race) {
  static const char* const names[RACE_COUNT] = {a_human_str, a_elf_str, a_dwarf_str,
                                                a_gnome_str, a_morrek_str, a_skarven_str};
  return names[race];
}

// Per run: the six windows.
int advice_window_id = -1;
// Parent of the tooltip window and of both panels. Its existence is also the test for "the panels
// are built" in build_newchar_panels and rebuild_newchar_panels.
int hud_window_id = -1;
int help_window_id = -1;
int design_window_id = -1;
// Whether this window is shown is the state of the screen: it decides what Done and Back do, which
// advice line appears and whether the root passes typing on.
int name_window_id = -1;

// Per run: what the player typed and chose; kept across Back and every rebuild.
struct name_field {
  char text[NEWCHAR_FIELD_SIZE];
  // Characters without the terminator; whoever changes the text must change this too.
  int length;
};
name_field fields[3];
int active_field = NEWCHAR_FIELD_NAME;
// An int because the check box of the name panel is bound to its address and changes it directly.
int show_password = 0;
// Number of digits now in the name field. append_character raises it, Backspace lowers it, and
// code that replaces the whole name must set it itself, since set_field does not count.
int name_digits = 0;
bool first_key_taken = false;
// Set just before the creation is sent; a refusal, a lost connection or a reset clears it.
// Acceptance leaves it set, which keeps newchar_frame_upkeep from making a new preview after the
// old one was discarded.
bool creation_pending = false;
unsigned char message_line[NEWCHAR_MESSAGE_SIZE];
uint32_t message_expiry = 0;  // newchar_clock ms
int saved_windowed_chat = 0;
// Tells whether saved_windowed_chat holds a value still to be put back, so that a second entry
// cannot save the 0 this screen has set.
bool windowed_chat_saved = false;

// Per run: reconnection pacing while the connection is down.
bool connection_failure_told = false;
// Lets the first attempt run at once; a last time of 0 could not be told from a real clock value.
bool reconnect_tried = false;
uint32_t last_reconnect_time = 0;  // newchar_clock ms
uint32_t last_turn_key_time = 0;
bool turn_key_used = false;

// Per layout: the panel's scale and width.
float panel_scale = 1.0f;
int panel_width = 0;

// Per frame: the tooltip a hover set, drawn once by the tooltip window.
const char* tooltip_text = nullptr;
int tooltip_x = 0, tooltip_y = 0;

// Per screen: the advice line and its blinking.
const char* advice_line = nullptr;
int blink_counter = 0;
uint32_t blink_time = 0;
// The window size the advice window was last placed for; -1 matches no real size and so forces a
// new placement at the next draw.
int advice_screen_width = -1, advice_screen_height = -1;

// Per design panel: the race-book icons' widget ids and the P2P box's rectangle.
uint32_t book_icons[RACE_COUNT];
// What each icon shows at the moment, so that hovering changes the texture coordinates only when
// the state flips.
bool book_lit[RACE_COUNT];
texture_handle gamebuttons = TEXTURE_NONE;

const unsigned char* u8(const char* text) { return reinterpret_cast<const unsigned char*>(text); }
int text_w(const char* text, float zoom) {
  return font_text_width(u8(text), strlen(text), FONT_CATEGORY_UI, zoom);
}
// Rounded to the nearest pixel: a scale of 1.0 gives 5 and 1.5 gives 7.5, which becomes 8.
int pad_of(float scale) { return static_cast<int>(5 * scale + 0.5f); }
bool field_is_secret(int field) { return field != NEWCHAR_FIELD_NAME; }

// The length is measured on the stored copy, so it stays right when a long text was cut to the
// buffer.
void set_field(int field, const char* text) {
  strcpy_capped(fields[field].text, text, sizeof(fields[field].text));
  fields[field].length = static_cast<int>(strlen(fields[field].text));
}

// Back to the state of a first visit. The digit count of 0 is right only because the default name
// holds no digit.
void reset_fields() {
  set_field(NEWCHAR_FIELD_NAME, DEFAULT_NAME);
  set_field(NEWCHAR_FIELD_PASSWORD, "");
  set_field(NEWCHAR_FIELD_CONFIRM, "");
  active_field = NEWCHAR_FIELD_NAME;
  show_password = 0;
  name_digits = 0;
  first_key_taken = false;
  creation_pending = false;
  message_line[0] = '\0';
  message_expiry = 0;
}

void console_line(int colour, const char* text) { add_coloured_text_line(colour, CHAT_SERVER, text, -1); }

// Does nothing when no value is saved, so leaving by Back, by acceptance and by a reset may all
// call it, in any order.
void restore_windowed_chat() {
  if (!windowed_chat_saved) return;
  windowed_chat = saved_windowed_chat;
  windowed_chat_saved = false;
}

// Takes the address so that the stored id is cleared even when the window was already gone; no
// stale id stays behind to match a later window.
void destroy_window(int* id) {
  if (win_get(*id)) win_destroy(*id);
  *id = -1;
}

// A password that begins with the name, whatever the case, over the name's length.
bool password_starts_with_name() {
  // With the name "Bob" the password "bobcat" is caught, while "bo" is too short to be compared.
  // An empty name must return false first, or the loop would run zero times and refuse every
  // password. The casts are needed because tolower is undefined for negative char values.
  const name_field& name = fields[NEWCHAR_FIELD_NAME];
  const name_field& pass = fields[NEWCHAR_FIELD_PASSWORD];
  if (name.length == 0 || pass.length < name.length) return false;
  for (int i = 0; i < name.length; ++i)
    if (tolower(static_cast<unsigned char>(name.text[i])) != tolower(static_cast<unsigned char>(pass.text[i])))
      return false;
  return true;
}

// Copies the typed name to the actor shown in the scene. The preview lives under actor id 0; the
// pointer comparison keeps another actor with that id from being renamed, and the name is written
// before the registry is released.
void set_preview_name() {
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(0, &actor);
  if (!actor) return;
  if (actor == newchar_appearance.preview) strcpy_capped(actor->name, fields[NEWCHAR_FIELD_NAME].text, sizeof(actor->name));
  release_actor_registry(token);
}

// ---- boxes: an outline with its title on the top edge ----

struct box_data {
  char title[64];
  float colour[3];
};

// Without a title the outline is a closed loop. With one, the strip starts at the left end of the
// gap, runs round the box and stops at the right end, leaving the top edge open for the text.
// Texturing is off for the lines and must be on again before the title is drawn.
int box_draw(ui_widget* w) {
  auto* box = static_cast<box_data*>(w->class_data);
  const ui_window* win = win_get(w->window_id);
  if (!box || !win || !widget_gl_ready()) return 0;
  const float x0 = w->x, y0 = w->y, x1 = w->x + w->width, y1 = w->y + w->height;
  glDisable(GL_TEXTURE_2D);
  glColor3fv(box->colour);
  if (!box->title[0]) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
  } else {
    // The gap is the title's width plus 10 pixels: a 40 pixel title on a box from 0 to 200 leaves
    // the top edge open from 75 to 125.
    const int gap = text_w(box->title, win->small_zoom) + 10;
    const float mid = (x0 + x1) / 2.0f;
    glBegin(GL_LINE_STRIP);
    glVertex2f(mid - gap / 2.0f, y0);
    glVertex2f(x0, y0);
    glVertex2f(x0, y1);
    glVertex2f(x1, y1);
    glVertex2f(x1, y0);
    glVertex2f(mid + gap / 2.0f, y0);
    glEnd();
  }
  glEnable(GL_TEXTURE_2D);
  if (box->title[0])
    render_text(w->x + w->width / 2, w->y - font_line_height(FONT_CATEGORY_UI, win->small_zoom) / 2, box->title,
                strlen(box->title), FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom),
                TEXT_OPTION_HALIGN, 1, TEXT_OPTION_TEXT_COLOUR, static_cast<double>(box->colour[0]),
                static_cast<double>(box->colour[1]), static_cast<double>(box->colour[2]), TEXT_OPTION_LIST_END);
  return 1;
}

const ui_widget_class box_wclass = {nullptr, box_draw, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, wclass_free_data, nullptr, nullptr, nullptr, nullptr};

// The widget takes ownership of the data once wgt_add succeeds. A null title gives a plain closed
// outline, and a longer title than the buffer holds is cut.
void add_box(int window, uint32_t id, int x, int y, int w, int h, const char* title, float r, float g, float b) {
  // Freed by the class's destroy operation, with free.
  auto* data = static_cast<box_data*>(calloc(1, sizeof(box_data)));
  if (!data) return;
  strcpy_capped(data->title, title ? title : "", sizeof(data->title));
  data->colour[0] = r;
  data->colour[1] = g;
  data->colour[2] = b;
  // When the widget could not be added no destroy operation will run for it, so the data is
  // released here.
  if (!wgt_add(window, id, nullptr, x, y, w, h, 1.0f, 0, &box_wclass, data, nullptr)) free(data);
}

// ---- the design panel ----

int design_done_click(ui_widget*, int, int, int flags, void*) {
  // Wheel events also arrive as clicks; without this test scrolling over the button would press
  // it.
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE))) return 0;
  newchar_press_done();
  return 1;
}

int design_back_click(ui_widget*, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE))) return 0;
  newchar_press_back();
  return 1;
}

// The user data points at an entry of step_actions, which names the attribute and the direction.
int step_click(ui_widget*, int, int, int flags, void* data) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE)) || !data) return 0;
  const auto* action = static_cast<const step_action*>(data);
  appearance_step(action->attribute, action->previous);
  return 1;
}

int gender_click(ui_widget* w, int, int, int, void*) {
  const int selected = wgt_select_list_get_selected(w->window_id, w->id);
  // List order and sex numbers run opposite ways: item 0 is male, which is sex 1, and item 1 is
  // female, which is sex 0.
  if (selected >= 0) choose_newchar_sex(selected == 0 ? 1 : 0);
  return 1;
}

int race_click(ui_widget* w, int, int, int, void*) {
  const int selected = wgt_select_list_get_selected(w->window_id, w->id);
  // The item index is the race number, because build_design_panel adds the items in race order.
  if (selected >= 0) choose_newchar_race(selected);
  return 1;
}

int book_icon_click(ui_widget* w, int, int, int flags, void* data) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE))) return 0;
  // The race number itself is stored in the pointer. Race 0 is therefore a null pointer, so this
  // handler must not reject null data the way step_click does.
  const int race = static_cast<int>(reinterpret_cast<intptr_t>(data));
  if (race < 0 || race >= RACE_COUNT) return 0;
  book_lit[race] = true;
  wgt_image_set_uv(w->window_id, w->id, BOOK_LIT_UV[0], BOOK_LIT_UV[1], BOOK_LIT_UV[2], BOOK_LIT_UV[3]);
  if (book_is_shown(RACE_BOOKS[race]))
    close_book_if_shown(RACE_BOOKS[race]);
  else
    show_book_by_id(RACE_BOOKS[race]);
  return 1;
}

// Keeps the pointer, not a copy, until draw_tooltip uses it; pass only texts that live on after
// the call.
void show_tooltip(const char* text, int x, int y) {
  tooltip_text = text;
  tooltip_x = x;
  tooltip_y = y;
}

// The icons under the mouse light, the others go dark; the tooltip of what is hovered.
int design_hover(ui_window* win, int x, int y) {
  // An icon's tip wins over that of the P2P box, which encloses the right-hand icons. The result
  // of 0 leaves the hover event unhandled, so other widgets can still react to it.
  const char* tip = nullptr;
  for (int race = 0; race < RACE_COUNT; ++race) {
    ui_widget* icon = wgt_find(win->id, book_icons[race]);
    const bool over = icon && wgt_contains(icon, x, y);
    if (over) tip = race_about(race);
    if (over != book_lit[race] && icon) {
      const float* uv = over ? BOOK_LIT_UV : BOOK_UV;
      wgt_image_set_uv(win->id, icon->id, uv[0], uv[1], uv[2], uv[3]);
      book_lit[race] = over;
    }
  }
  ui_widget* p2p = wgt_find(win->id, D_P2P_BOX);
  if (!tip && p2p && wgt_contains(p2p, x, y)) tip = p2p_race_str;
  if (tip) show_tooltip(tip, x, y);
  return 0;
}

// Needed height of the design panel at its scale (without the Back button).
int design_needed_height(const ui_window* win, int title_height) {
  // Estimate for the shrink test in build_design_panel: four item rows (one for gender, three for
  // race), four appearance lines, the title, and pads and small lines for the boxes. A row added
  // to the panel has to be counted here too, or the panel would shrink too late.
  const float s = win->scale, sm = win->small_zoom;
  const int p = pad_of(s);
  return 4 * static_cast<int>(30 * sm) + 4 * font_line_height(FONT_CATEGORY_UI, LABEL_ZOOM * s) + 9 * p +
         6 * font_line_height(FONT_CATEGORY_UI, sm) + title_height;
}

// Works downwards with y as the running top edge. A box is added after its contents, since its
// height is known only then. The current sex and race come from newchar_appearance, so a rebuilt
// panel shows the earlier choice.
int build_design_panel(ui_window* win) {
  const int id = win->id;
  // The two buttons are made only to measure them.
  wgt_add_button_full(id, D_MEASURE_BACK, nullptr, 0, 0, 0, 0, win->scale, 0, new_back_str);
  wgt_add_button_full(id, D_MEASURE_TITLE, nullptr, 0, 0, 0, 0, win->scale, 0, w_design_str);
  const int back_h = std::max(0, wgt_height(id, D_MEASURE_BACK));
  const int title_h = std::max(0, wgt_height(id, D_MEASURE_TITLE));
  wgt_destroy(id, D_MEASURE_BACK);
  wgt_destroy(id, D_MEASURE_TITLE);

  int p = pad_of(win->scale);
  const int needed = design_needed_height(win, title_h);
  // Shrinks the panel when its contents do not fit above the buttons. With height 480, needed 560,
  // pad 5 and button 30, the 440 pixels left are too few, and the scale is multiplied by 480 / 600
  // = 0.8.
  if (win->height - back_h - 2 * p < needed) {
    panel_scale *= static_cast<float>(win->height) / static_cast<float>(needed + 2 * p + back_h);
    // The window reads panel_scale through its scale_factor pointer, so its scale and small zoom
    // are stale until this call. The pad is computed again for the same reason.
    win_apply_ui_scale(win, get_ui_scale());
    p = pad_of(win->scale);
  }
  // Read after the possible shrink; taken earlier, these values would lay the panel out at the old
  // size.
  const float s = win->scale, sm = win->small_zoom, z = LABEL_ZOOM * s;
  const int small_line = font_line_height(FONT_CATEGORY_UI, sm);
  const int row_h = static_cast<int>(30 * sm + 0.5f);
  const int width = win->width;

  int y = p;
  wgt_add_label_full(id, D_TITLE, nullptr, 0, y, 0, z, w_design_str);
  // The label's width is known only after it was added, so it is placed at 0 first and centred
  // afterwards.
  wgt_move(id, D_TITLE, (width - wgt_width(id, D_TITLE)) / 2, y);
  y += std::max(wgt_height(id, D_TITLE), 0) + p + small_line / 2;

  // Gender: one row of two items.
  const int item_w = static_cast<int>(100 * s + 0.5f);
  const int gender_top = y;
  y += small_line / 2 + p;
  wgt_add_select_list_full(id, D_GENDER_LIST, nullptr, (width - 2 * item_w) / 2, y, 2 * item_w, sm, ITEM_FILL[0],
                           ITEM_FILL[1], ITEM_FILL[2], 0, 2);
  wgt_select_list_add_item_full(id, D_GENDER_LIST, 0, 0, item_w, male_str, sm, newchar_appearance.sex == 1);
  wgt_select_list_add_item_full(id, D_GENDER_LIST, item_w, 0, item_w, female_str, sm,
                                newchar_appearance.sex == 0);
  wgt_select_list_set_selected(id, D_GENDER_LIST, newchar_appearance.sex ? 0 : 1);
  wgt_set_click_handler(id, D_GENDER_LIST, gender_click);
  y += row_h + p;
  add_box(id, D_GENDER_BOX, p, gender_top, width - 2 * p, y - gender_top, gender_str, 0.77f, 0.57f, 0.39f);
  y += p + small_line / 2;

  // Race: two columns of three, each item with its book icon before it.
  const int icon = static_cast<int>(30 * sm + 0.5f);
  int race_item_w = 0;
  for (int race = 0; race < RACE_COUNT; ++race)
    race_item_w = std::max(race_item_w, wgt_button_size_for_text(race_name(race), FONT_CATEGORY_UI, sm));
  const int column_w = icon + p + race_item_w;
  // What the two columns leave free is split into three equal gaps. For width 400, pad 5 and
  // columns of 120 that is 150 / 3 = 50, so the columns start at 55 and 225 and the right one ends
  // 50 before the inner edge.
  const int column_gap = std::max(p, (width - 2 * p - 2 * column_w) / 3);
  const int left_x = p + column_gap;
  const int right_x = left_x + column_w + column_gap;
  const int race_top = y;
  y += small_line / 2 + p;
  const int rows_y = y;
  wgt_add_select_list_full(id, D_RACE_LIST, nullptr, left_x + icon + p, rows_y,
                           right_x + icon + p + race_item_w - (left_x + icon + p), sm, ITEM_FILL[0], ITEM_FILL[1],
                           ITEM_FILL[2], 0, RACE_COUNT);
  // Two consecutive record indexes belong to one race: 4 and 5 both give race 2.
  const int current_race = newchar_appearance.record_index / 2;
  for (int race = 0; race < RACE_COUNT; ++race) {
    // Races 0 to 2 fill the left column from the top, 3 to 5 the right one; race 4 lands in column
    // 1, row 1.
    const int column = race / 3, row = race % 3;
    // Item positions are relative to the list, which begins at the left column's text, so the
    // right column is offset by the distance between the columns. The icons next to them use panel
    // coordinates.
    const int item_x = column == 0 ? 0 : right_x - left_x;
    wgt_select_list_add_item_full(id, D_RACE_LIST, item_x, row * (row_h + p), race_item_w, race_name(race), sm,
                                  race == current_race);
    const int icon_x = column == 0 ? left_x : right_x;
    // The icons have no fixed ids, so the returned one is stored; design_hover finds the icon of a
    // race only through it.
    book_icons[race] = wgt_add_image_full(id, wgt_next_free_id(), nullptr, icon_x, rows_y + row * (row_h + p), icon,
                                          icon, 1.0f, BOOK_UV[0], BOOK_UV[1], BOOK_UV[2], BOOK_UV[3], -1.0f, 0,
                                          gamebuttons);
    // Must match the plain coordinates the image was just created with, or the first hover would
    // skip the change to the lit picture.
    book_lit[race] = false;
    wgt_set_click_handler(id, book_icons[race], book_icon_click);
    wgt_set_user_data(id, book_icons[race], reinterpret_cast<void*>(static_cast<intptr_t>(race)));
  }
  wgt_select_list_set_selected(id, D_RACE_LIST, current_race);
  wgt_set_click_handler(id, D_RACE_LIST, race_click);
  y = rows_y + 3 * row_h + 2 * p + p;
  // Frames the right column only, that is races 3 to 5 with their icons. design_hover uses the
  // same widget as the area of its tooltip.
  add_box(id, D_P2P_BOX, right_x - p / 2, rows_y - p - small_line / 2, column_w + p, y - rows_y + small_line / 2,
          "P2P", 1.0f, 0.0f, 0.0f);
  y += small_line / 2;
  add_box(id, D_RACE_BOX, p, race_top, width - 2 * p, y - race_top, race_str, 0.77f, 0.57f, 0.39f);
  y += p + small_line / 2;

  // Appearance: "<<", label, ">>" in two columns.
  const int appearance_top = y;
  y += small_line / 2 + p;
  const int line = font_line_height(FONT_CATEGORY_UI, z);
  const int half = (width - 2 * p) / 2;
  uint32_t next_id = D_FIRST_ROW;
  for (int i = 0; i < APPEARANCE_ATTRIBUTE_COUNT; ++i) {
    const bool left = i < LEFT_ROWS;
    const int row = left ? i : i - LEFT_ROWS;
    const int x0 = left ? p : p + half;
    const int row_y = y + row * line;
    // The three ids are drawn in a fixed order for each row: row 0 gets 17, 18 and 19.
    const int back_id = static_cast<int>(next_id++), label_id = static_cast<int>(next_id++),
              next_label_id = static_cast<int>(next_id++);
    wgt_add_label_full(id, back_id, nullptr, x0 + p, row_y, 0, z, "<<");
    wgt_add_label_full(id, label_id, nullptr, 0, row_y, 0, z, ROWS[i].label);
    wgt_move(id, label_id, x0 + (half - wgt_width(id, label_id)) / 2, row_y);
    wgt_add_label_full(id, next_label_id, nullptr, 0, row_y, 0, z, ">>");
    wgt_move(id, next_label_id, x0 + half - p - wgt_width(id, next_label_id), row_y);
    step_actions[2 * i] = {ROWS[i].attribute, 1};
    step_actions[2 * i + 1] = {ROWS[i].attribute, 0};
    wgt_set_click_handler(id, back_id, step_click);
    wgt_set_user_data(id, back_id, &step_actions[2 * i]);
    wgt_set_click_handler(id, next_label_id, step_click);
    wgt_set_user_data(id, next_label_id, &step_actions[2 * i + 1]);
  }
  y += LEFT_ROWS * line + p;
  add_box(id, D_APPEARANCE_BOX, p, appearance_top, width - 2 * p, y - appearance_top, appearance_box_str, 0.77f,
          0.57f, 0.39f);

  // Done and Back at the bottom, each centred in its half.
  wgt_add_button_full(id, D_DONE, nullptr, 0, 0, 0, 0, s, 0, done_str);
  wgt_add_button_full(id, D_BACK, nullptr, 0, 0, 0, 0, s, 0, new_back_str);
  // The buttons are placed from the bottom edge and not from y; the shrink at the start is what
  // makes room for them.
  const int buttons_y = win->height - std::max(0, wgt_height(id, D_BACK)) - p;
  // For a panel of 300 and buttons of 80, Done starts at (150 - 80) / 2 = 35 and Back at 185.
  wgt_move(id, D_DONE, (width / 2 - wgt_width(id, D_DONE)) / 2, buttons_y);
  wgt_move(id, D_BACK, width / 2 + (width / 2 - wgt_width(id, D_BACK)) / 2, buttons_y);
  wgt_set_click_handler(id, D_DONE, design_done_click);
  wgt_set_click_handler(id, D_BACK, design_back_click);
  return 1;
}

// ---- the name panel ----

int field_draw(ui_widget* w, void*) {
  const ui_window* win = win_get(w->window_id);
  // An id below N_NAME wraps to a huge unsigned value before the cast, so the range test that
  // follows is needed before the index reaches the array.
  const int field = static_cast<int>(w->id - N_NAME) / 2;
  if (!win || field < 0 || field > 2) return 0;
  const bool active = field == active_field;
  char shown[NEWCHAR_FIELD_SIZE];
  const name_field& f = fields[field];
  if (field_is_secret(field) && !show_password) {
    // Shows one star per character. The buffer needs room for the terminator after the longest
    // text, so NEWCHAR_FIELD_SIZE must stay above NEWCHAR_FIELD_MAX_LENGTH.
    memset(shown, '*', static_cast<size_t>(f.length));
    shown[f.length] = '\0';
  } else {
    strcpy_capped(shown, f.text, sizeof(shown));
  }
  // The frame is passed its width without 15 scaled pixels at either side; build_name_panel adds
  // the same 30 when it sizes the field.
  const int r = static_cast<int>(15 * w->text_scale);
  draw_button_frame(shown, FONT_CATEGORY_UI, w->x, w->y, std::max(0, w->width - 2 * r), 1, w->text_scale,
                    w->colour[0], w->colour[1], w->colour[2], ITEM_FILL[0], ITEM_FILL[1], ITEM_FILL[2], 1.0f,
                    active ? 1 : 0);
  return 1;
}

int field_click(ui_widget* w, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE))) return 0;
  newchar_activate_field(static_cast<int>(w->id - N_NAME) / 2);
  return 1;
}

int message_draw(ui_widget* w, void*) {
  const ui_window* win = win_get(w->window_id);
  if (!win || !message_line[0]) return 0;
  render_text(w->x, w->y, message_line, strlen(reinterpret_cast<const char*>(message_line)), FONT_CATEGORY_UI,
              TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_LINE_LIMIT, MESSAGE_LINES,
              TEXT_OPTION_LIST_END);
  return 1;
}

int remember_click(ui_widget*, int, int, int, void*) {
  // The check box has its own pointer to passmngr_enabled; this handler only sees to it that the
  // option is written to the settings file.
  mark_option_for_save("passmngr_enabled", INI_FILE_VAR);
  return 0;
}

int name_done_click(ui_widget*, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE))) return 0;
  newchar_press_done();
  return 1;
}

// root_key ends with the same call and the same result rule for keys that arrive there; change
// both together.
int name_panel_key(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t) {
  newchar_name_panel_key(key, character);
  // A key press without its character goes on, so that the character it types follows.
  return character != 0 || key == SDLK_BACKSPACE || key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

// Only widgets are made here. Text, active field and messages live outside the panel and are read
// again at each draw, so they outlast a rebuild.
int build_name_panel(ui_window* win) {
  const int id = win->id;
  const float s = win->scale, sm = win->small_zoom;
  const int p = pad_of(s);
  const int width = win->width;
  int y = p;
  wgt_add_label_full(id, N_TITLE, nullptr, 0, y, 0, LABEL_ZOOM * s, w_name_pass_str);
  wgt_move(id, N_TITLE, (width - wgt_width(id, N_TITLE)) / 2, y);
  y += std::max(0, wgt_height(id, N_TITLE)) + 2 * p;

  // The label column shrinks (from 0.9 s) when the fields would not fit beside it.
  const char* labels[5] = {user_str, pass_str, confirm_str, showpass_str,
                           remember_details_str};
  float label_zoom = LABEL_ZOOM * s;
  int label_w = 0;
  for (const char* l : labels) label_w = std::max(label_w, text_w(l, label_zoom));
  const int field_h = static_cast<int>(30 * sm);
  // Wide enough for the longest text made of the widest character, plus the 30 scaled pixels of
  // the frame.
  int field_w = NEWCHAR_FIELD_MAX_LENGTH * font_widest_char_width(FONT_CATEGORY_UI, sm) + static_cast<int>(30 * sm);
  float field_zoom = sm;
  const int room = width - 3 * p;
  // With 285 pixels of room, labels of 150 and fields of 230, the factor is 285 / 380 = 0.75.
  // Labels become 112 wide and the fields get the remaining 173, so rounding leaves no gap. The
  // second test keeps the division from a zero sum.
  if (label_w + field_w > room && label_w + field_w > 0) {
    const float shrink = static_cast<float>(room) / static_cast<float>(label_w + field_w);
    label_zoom *= shrink;
    field_zoom *= shrink;
    label_w = static_cast<int>(label_w * shrink);
    field_w = room - label_w;
  }
  const int field_x = 2 * p + label_w;
  const int line = font_line_height(FONT_CATEGORY_UI, label_zoom);
  for (int f = 0; f < 3; ++f) {
    const auto label_id = static_cast<uint32_t>(N_USER_LABEL + 2 * f);
    const auto field_id = static_cast<uint32_t>(N_NAME + 2 * f);
    wgt_add_label_full(id, label_id, nullptr, p, y + (field_h - line) / 2, 0, label_zoom, labels[f]);
    wgt_add(id, field_id, nullptr, field_x, y, field_w, field_h, field_zoom, 0, nullptr, nullptr, nullptr);
    wgt_set_draw_handler(id, field_id, field_draw);
    wgt_set_click_handler(id, field_id, field_click);
    y += field_h + p;
  }
  const int box = static_cast<int>(line * 0.8f);
  wgt_add_label_full(id, N_SHOWPASS_LABEL, nullptr, p, y, 0, label_zoom, labels[3]);
  // Bound to show_password itself, so the stars appear or vanish at the next draw without a click
  // handler.
  wgt_add_checkbox_full(id, N_SHOWPASS, nullptr, field_x, y + (line - box) / 2, box, box, s, 0, &show_password);
  y += line + p;
  wgt_add_label_full(id, N_REMEMBER_LABEL, nullptr, p, y, 0, label_zoom, labels[4]);
  wgt_add_checkbox_full(id, N_REMEMBER, nullptr, field_x, y + (line - box) / 2, box, box, s, 0, &passmngr_enabled);
  wgt_set_click_handler(id, N_REMEMBER, remember_click);
  y += line + 2 * p;

  wgt_add_button_full(id, N_DONE, nullptr, 0, 0, 0, 0, s, 0, done_str);
  wgt_add_button_full(id, N_BACK, nullptr, 0, 0, 0, 0, s, 0, new_back_str);
  const int buttons_y = win->height - std::max(0, wgt_height(id, N_BACK)) - p;
  wgt_move(id, N_DONE, (width / 2 - wgt_width(id, N_DONE)) / 2, buttons_y);
  wgt_move(id, N_BACK, width / 2 + (width / 2 - wgt_width(id, N_BACK)) / 2, buttons_y);
  wgt_set_click_handler(id, N_DONE, name_done_click);
  // The handler of the design panel serves here too, because newchar_press_back finds out by
  // itself which panel is shown.
  wgt_set_click_handler(id, N_BACK, design_back_click);

  // At most eight lines, but no more than the space above the buttons; on a low panel the height
  // can come down to 0.
  const int message_h = std::min(font_height_of_lines(MESSAGE_LINES, FONT_CATEGORY_UI, sm), std::max(0, buttons_y - p - y));
  wgt_add(id, N_MESSAGE, nullptr, p, y, width - 2 * p, message_h, sm, 0, nullptr, nullptr, nullptr);
  wgt_set_draw_handler(id, N_MESSAGE, message_draw);
  return 1;
}

// ---- the HUD panel and the tooltip window ----

int draw_hud_panel(ui_window* win) {
  if (!widget_gl_ready()) return 1;
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.0f, 0.0f, 0.0f);
  glBegin(GL_QUADS);
  glVertex2i(0, 0);
  glVertex2i(win->width, 0);
  glVertex2i(win->width, win->height);
  glVertex2i(0, win->height);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  return 1;
}

int draw_tooltip(ui_window* win) {
  const char* text = tooltip_text;
  // Cleared on reading, even if nothing can be drawn, so a tooltip lasts one frame unless the next
  // hover sets it again.
  tooltip_text = nullptr;
  const ui_window* hud = win_get(hud_window_id);
  if (!text || !hud) return 1;
  const float zoom = SMALL * win->scale;
  const int width = text_w(text, zoom);
  int x = tooltip_x;
  // Moves a text that would cross the right edge to the left: 120 wide at x 250 in a panel of 300
  // is drawn at 180. A text wider than the panel starts at 0.
  if (x + width > hud->width) x = std::max(0, hud->width - width);
  render_text(x, tooltip_y + font_line_height(FONT_CATEGORY_UI, zoom), text, strlen(text), FONT_CATEGORY_UI,
              TEXT_OPTION_SCALE, static_cast<double>(zoom), TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_WIDTH_LIMIT,
              window_width - 80, TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0, TEXT_OPTION_LIST_END);
  return 1;
}

// The order matters: the scale factor, the scale and the init handler are set before win_init,
// because the build functions size their widgets from the window's scale. Both panels point at the
// one panel_scale, so a shrink by the first applies to the second.
int create_panel(const char* name, uint32_t flags, int (*init)(ui_window*)) {
  const ui_window* hud = win_get(hud_window_id);
  const int id = win_create(name, hud_window_id, -1, 0, 0, hud ? hud->width : 0, hud ? hud->height : 0, flags);
  ui_window* win = win_get(id);
  if (!win) return -1;
  win->scale_factor = &panel_scale;
  win_apply_ui_scale(win, get_ui_scale());
  win_set_handler(id, WHK_INIT, init);
  win_init(id, hud_window_id, -1, 0, 0, win->width, win->height);
  return id;
}

// ---- the root window ----

void draw_hints(const ui_window* win) {
  const float zoom = SMALL * win->scale;
  const int small_line = font_line_height(FONT_CATEGORY_UI, zoom);
  const int x = get_icon_window_width() + font_widest_char_width(FONT_CATEGORY_UI, zoom);
  // Centres the two lines in the bar of height hud_y at the bottom: for 64 and lines of 16 the
  // first one starts 16 below the bar's top.
  const int y = win->height - hud_y + (hud_y - 2 * small_line) / 2;
  const char* hints[2] = {zoom_in_out_str, rotate_camera_str};
  for (int i = 0; i < 2; ++i)
    render_text(x, y + i * small_line, hints[i], strlen(hints[i]), FONT_CATEGORY_UI, TEXT_OPTION_SCALE,
                static_cast<double>(zoom), TEXT_OPTION_LINE_LIMIT, 1, TEXT_OPTION_TEXT_COLOUR,
                static_cast<double>(HINT_COLOUR[0]), static_cast<double>(HINT_COLOUR[1]),
                static_cast<double>(HINT_COLOUR[2]), TEXT_OPTION_LIST_END);
}

void draw_newest_chat(const ui_window* win) {
  // The chat gets the part left of the HUD panel with 10 pixels free at either side. On a very
  // narrow window nothing is left and the lines are skipped.
  const int width = win->width - panel_width - 20;
  int line = 0, offset = 0;
  if (width <= 0 || !find_game_chat_start(&line, &offset, CHAT_ALL, width)) return;
  const int bottom = win->height - hud_y;
  if (bottom <= 40) return;
  glColor3f(1.0f, 1.0f, 1.0f);
  font_draw_message_list(10, 40, text_buffer, TEXT_BUFFER_LINES, CHAT_ALL, line, 1.0f, offset, -1, width, bottom - 40,
                         FONT_CATEGORY_CHAT, nullptr);
}

int root_draw(ui_window* win) {
  // Runs before the test below, since it may create the preview that your_actor_exists looks for.
  newchar_frame_upkeep();
  if (map_loaded && your_actor_exists()) {
    draw_game_scene();
    push_2d_mode();
    render_hud_frame(win);
    draw_newest_chat(win);
    draw_hints(win);
    pop_2d_mode();
    glPopMatrix();
    // The caller is in 2D mode, as the other branch draws without a change, so this branch has to
    // return to it after the scene. The glPopMatrix above has no matching push in this function;
    // keep the sequence as it is.
    push_2d_mode();
  } else {
    render_hud_frame(win);
    draw_newest_chat(win);
    draw_hints(win);
  }
  return 1;
}

int root_click(ui_window*, int, int, int flags) {
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    start_camera_zoom((flags & CLICK_FLAG_WHEEL_UP) ? -1 : 1);
    return 1;
  }
  return 0;
}

// At most one turn per 666 ms, however fast the key repeats. The time is noted before the actor is
// looked up, so a press without a preview also starts the interval.
void queue_preview_turn(int command) {
  const uint32_t now = newchar_clock();
  if (turn_key_used && now - last_turn_key_time < TURN_KEY_INTERVAL) return;
  turn_key_used = true;
  last_turn_key_time = now;
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(0, &actor);
  if (!actor) return;
  queue_actor_command(actor, nullptr, command);
  release_actor_registry(token);
}

int root_key(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (handle_quit_and_fullscreen_keys(key, modifiers)) return 1;
  // While the connection is down, a plain key tries to connect at once, without waiting for the
  // interval in newchar_frame_upkeep, and goes no further. Keys with a modifier still reach the
  // bindings.
  if (key && connection_is_down() && (modifiers & KEY_MODIFIER_MASK) == 0) {
    open_server_connection();
    return 1;
  }
  if (key_binding_matches(K_TURNLEFT, key, modifiers)) {
    queue_preview_turn(CMD_TURN_LEFT);
    return 1;
  }
  if (key_binding_matches(K_TURNRIGHT, key, modifiers)) {
    queue_preview_turn(CMD_TURN_RIGHT);
    return 1;
  }
  if (key_binding_matches(K_ZOOMOUT, key, modifiers)) {
    start_camera_zoom(1);
    return 1;
  }
  if (key_binding_matches(K_OPTIONS, key, modifiers)) {
    toggle_window_by_index(MW_OPTS);
    return 1;
  }
  // The second value is the tab of the help window that the key opens.
  const struct {
    const key_binding* binding;
    int tab;
  } help_keys[] = {{&K_HELP, 0}, {&K_ENCYCLOPEDIA, 2}, {&K_RULES, 3}};
  for (const auto& h : help_keys)
    if (key_binding_matches(*h.binding, key, modifiers)) {
      toggle_window_on_tab(MW_HELP, HELP_TABSET_ID, h.tab);
      return 1;
    }
  for (const key_binding* b : {&K_ROTATELEFT, &K_ROTATERIGHT, &K_FROTATELEFT, &K_FROTATERIGHT, &K_CAMERAUP,
                               &K_CAMERADOWN, &K_ZOOMIN})
    if (key_binding_matches(*b, key, modifiers)) {
      move_by_game_window_key(key, modifiers);
      return 1;
    }
  // Typing reaches the name panel wherever the pointer is.
  if (win_is_shown(name_window_id)) {
    newchar_name_panel_key(key, character);
    return character != 0 || key == SDLK_BACKSPACE || key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_KP_ENTER;
  }
  return 0;
}

int root_show(ui_window*) {
  set_hud_layout(HUD_LAYOUT_NEW_CHARACTER);
  hud_windows_on();
  return 1;
}

int root_resize(ui_window* win, int, int) {
  // A hidden root needs nothing here, because root_show sets the layout when it appears. The tree
  // is marked dirty since a new size changes what the camera sees.
  if (win && win->shown) {
    set_hud_layout(HUD_LAYOUT_NEW_CHARACTER);
    mark_bbox_tree_dirty(main_bbox_tree);
  }
  return 1;
}

int root_rescale(ui_window* win) {
  layout_newchar_hud(win);
  return 1;
}

int root_font(ui_window* win, int category) {
  // Fonts of other categories do not affect this window; without the test each font change would
  // rebuild the panels.
  if (category != win->font_category) return 0;
  layout_newchar_hud(win);
  return 1;
}

// ---- the advice window ----

const char* choose_advice_line() {
  // Three states: no design panel, name panel shown, or the player still designing.
  // draw_advice_line compares the returned pointers to notice a change of state.
  if (!win_get(design_window_id)) return newcharcusthelp_str;
  if (win_is_shown(name_window_id)) return newchardonehelp_str;
  return newcharcredhelp_str;
}

// Centred in the space the HUD panel leaves: at 1024 wide, with a box of 300 and a panel of 270, x
// is 444 / 2 = 222. The size is remembered so that advice_draw calls this again only after a
// change.
void place_advice_window(ui_window* win) {
  const int w = text_w(newcharwarning_str, win->scale) + 10;
  const int h = font_line_height(FONT_CATEGORY_UI, win->scale) + 10;
  win_init(win->id, newchar_root_window_id, -1, (window_width - w - panel_width - 10) / 2, 5, w, h);
  advice_screen_width = window_width;
  advice_screen_height = window_height;
}

// A new line starts the counter at 16, and at most one step is taken per frame. The line is hidden
// at 16, 12, 8 and 4 and stays visible at 0, after no less than 16 * 251 = 4016 ms.
void draw_advice_line(ui_window* win) {
  const char* line = choose_advice_line();
  const uint32_t now = newchar_clock();
  if (line != advice_line) {
    advice_line = line;
    blink_counter = BLINK_STEPS;
    blink_time = now;
  } else if (blink_counter > 0 && now - blink_time >= BLINK_STEP_MS) {
    --blink_counter;
    blink_time = now;
  }
  if (blink_counter != 0 && blink_counter % 4 == 0) return;
  const float zoom = SMALL * win->scale;
  const int small_line = font_line_height(FONT_CATEGORY_UI, zoom);
  // Computed from the bottom of the screen, then made relative to the advice window, whose origin
  // applies while it draws; the text thus lies far outside the window's own rectangle.
  int y = window_height - (hud_y + small_line + 10) - win->screen_y;
  const int x = win->width / 2;
  const size_t length = strlen(line);
  const int width = text_w(line, zoom);
  // A copy, because the line break is written into the text and the original has to stay intact. A
  // line with no blank in its second half remains unbroken.
  char broken[512];
  strcpy_capped(broken, line, sizeof(broken));
  if (width > window_width - panel_width) {
    // Broken at the first blank at or after the middle, one small line higher.
    char* blank = strchr(broken + length / 2, ' ');
    if (blank) *blank = '\n';
    y -= small_line;
  }
  render_text(x, y, broken, strlen(broken), FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_HALIGN, 1, TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_WIDTH_LIMIT, window_width - 80,
              TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0, TEXT_OPTION_LIST_END);
}

int advice_draw(ui_window* win) {
  if (advice_screen_width != window_width || advice_screen_height != window_height) place_advice_window(win);
  render_text(win->width / 2, 5, newcharwarning_str, strlen(newcharwarning_str), FONT_CATEGORY_UI,
              TEXT_OPTION_SCALE, static_cast<double>(win->scale), TEXT_OPTION_HALIGN, 1, TEXT_OPTION_LIST_END);
  draw_advice_line(win);
  return 1;
}

int advice_relayout(ui_window* win) {
  // Postpones the placement to the next draw, when advice_draw sees a width that cannot match.
  advice_screen_width = -1;
  (void)win;
  return 1;
}

int advice_font(ui_window* win, int category) {
  if (category != win->font_category) return 0;
  advice_screen_width = -1;
  return 1;
}

void show_screen_windows() {
  // The root comes first and its children after it. The name panel is hidden below, so coming back
  // starts at the design panel again while the typed texts stay.
  for (int id : {newchar_root_window_id, advice_window_id, hud_window_id, design_window_id})
    if (win_get(id)) win_show(id);
  if (win_get(name_window_id)) win_hide(name_window_id);
}

// A digit goes into the name while it holds fewer than two; 1 when it may.
bool name_takes_digit() {
  // Also reports the refusal to the player, so call it only for a digit that is about to be added.
  if (name_digits < NEWCHAR_NAME_MAX_DIGITS) return true;
  set_newchar_message(COLOUR_REFUSED, max_digits_str);
  return false;
}

bool illegal_name_char(unsigned char c) {
  // Printable ASCII punctuation apart from the underscore, code 95. The blank, 32, is not in these
  // ranges; newchar_name_panel_key refuses it in its last branch.
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
}

// Expects a character already checked for the active field. A full field keeps its text and shows
// a message, and the digit count rises only after the character was stored.
void append_character(unsigned char c) {
  name_field& f = fields[active_field];
  if (f.length >= NEWCHAR_FIELD_MAX_LENGTH) {
    set_newchar_message(COLOUR_REFUSED, max_length_str);
    return;
  }
  f.text[f.length++] = static_cast<char>(c);
  f.text[f.length] = '\0';
  if (active_field == NEWCHAR_FIELD_NAME && isdigit(c)) ++name_digits;
}

}  // namespace

// ---- entry and layout ----

void enter_new_character_screen() {
  // A root that still exists is shown again with all that was typed and chosen; otherwise
  // everything is made anew. The preview is not made here but by newchar_frame_upkeep at the first
  // draw.
  if (win_get(newchar_root_window_id)) {
    show_screen_windows();
  } else {
    // Has to precede the panels, which mark the current sex and race while they are built.
    pick_random_appearance();
    reset_fields();
    light_minute = START_MINUTE;
    game_minute = START_MINUTE;
    enter_new_map(NEWCHAR_MAP);
    // Registered before the panels, since the race icons are created with this handle.
    gamebuttons = register_texture("textures/gamebuttons.dds", 2);
    newchar_root_window_id =
        win_create(w_newchar_str, -1, -1, 0, 0, window_width, window_height, WF_BOTTOM_LAYER | WF_UI_SCALED);
    const int root = newchar_root_window_id;
    if (root >= 0) {
      win_set_handler(root, WHK_DRAW, root_draw);
      win_set_handler(root, WHK_CLICK, root_click);
      win_set_handler(root, WHK_KEY, root_key);
      win_set_handler(root, WHK_SHOW, root_show);
      win_set_handler(root, WHK_SHOWN, update_3d_root_shown);
      win_set_handler(root, WHK_HIDE, update_3d_root_shown);
      win_set_handler(root, WHK_RESCALE, root_rescale);
      win_set_handler(root, WHK_RESIZE, root_resize);
      win_set_handler(root, WHK_NEW_FONT, root_font);
      advice_window_id = win_create("Advice", root, -1, 100, 10, 200, 100,
                                    WF_OPEN_AT_CREATE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER);
      win_set_handler(advice_window_id, WHK_DRAW, advice_draw);
      win_set_handler(advice_window_id, WHK_RESCALE, advice_relayout);
      win_set_handler(advice_window_id, WHK_NEW_FONT, advice_font);
      advice_screen_width = -1;
      layout_newchar_hud(win_get(root));
      // The layout call above sets the panel width, but its rebuild step returns early while no
      // HUD panel exists, so the first build has to be asked for here.
      build_newchar_panels();
    }
    console_line(COLOUR_HELP, char_help_str);
  }
  // Saved once per stay: entering again without having left would otherwise save the 0 set below
  // and lose the player's setting.
  if (!windowed_chat_saved) {
    saved_windowed_chat = windowed_chat;
    windowed_chat_saved = true;
  }
  windowed_chat = 0;
}

// Takes the widest content as the panel width. Row and race widths count double because they stand
// in two columns. The panels are rebuilt even if the width comes out the same, since scale or font
// may have changed.
void layout_newchar_hud(ui_window* root) {
  if (!root) return;
  const float s = root->scale, sm = SMALL * s, z = LABEL_ZOOM * s;
  const int p = pad_of(s);
  const int arrows = text_w("<<", z) + text_w(">>", z) + 3 * p;
  int width = 0;
  for (const appearance_row& row : ROWS) width = std::max(width, 2 * (arrows + text_w(row.label, z)));
  for (int race = 0; race < RACE_COUNT; ++race)
    width = std::max(width, 2 * (static_cast<int>(30 * sm + 0.5f) + 4 * p +
                                 wgt_button_size_for_text(race_name(race), FONT_CATEGORY_UI, sm)));
  width = std::max(width, wgt_button_size_for_text(male_str, FONT_CATEGORY_UI, sm) +
                              wgt_button_size_for_text(female_str, FONT_CATEGORY_UI, sm) + 5 * p);
  width = std::max(width, std::max(text_w(w_design_str, z) + 2 * p, static_cast<int>(270 * s + 0.5f)));
  // The panel may not cover more than half the window: a root of 500 limits it to 250, below the
  // usual minimum of 270 at scale 1.
  panel_width = std::min(width, root->width / 2);
  rebuild_newchar_panels();
}

void rebuild_newchar_panels() {
  // Reset before building, or each rebuild would shrink the panel further from its last reduced
  // scale.
  panel_scale = 1.0f;
  if (!win_get(hud_window_id)) return;
  // Children go before the HUD panel that holds them. The new build opens on the design panel,
  // even if the name panel was shown before.
  destroy_window(&design_window_id);
  destroy_window(&name_window_id);
  destroy_window(&help_window_id);
  destroy_window(&hud_window_id);
  build_newchar_panels();
}

// Does nothing when the panels exist or the root is missing, so a repeated call is harmless.
void build_newchar_panels() {
  if (win_get(hud_window_id) || !win_get(newchar_root_window_id)) return;
  hud_window_id = win_create("Newchar_Hud", newchar_root_window_id, -1, window_width - panel_width, 0, panel_width,
                             std::max(0, window_height - hud_y),
                             WF_OPEN_AT_CREATE | WF_BOTTOM_LAYER | WF_BORDER | WF_UI_SCALED);
  win_set_handler(hud_window_id, WHK_DRAW, draw_hud_panel);
  help_window_id = win_create("Help Text", hud_window_id, -1, 0, 0, 0, 0, WF_OPEN_AT_CREATE | WF_UI_SCALED);
  win_set_handler(help_window_id, WHK_DRAW, draw_tooltip);
  // Built before the name panel, because fitting its contents may reduce panel_scale and the name
  // panel should get the reduced value.
  design_window_id = create_panel(w_design_str, WF_OPEN_AT_CREATE | WF_BOTTOM_LAYER | WF_UI_SCALED,
                                  build_design_panel);
  win_set_handler(design_window_id, WHK_HOVER, design_hover);
  name_window_id = create_panel(w_name_pass_str, WF_BOTTOM_LAYER | WF_UI_SCALED, build_name_panel);
  win_set_handler(name_window_id, WHK_KEY, name_panel_key);
  if (win_get(name_window_id)) win_hide(name_window_id);
}

// Despite the name the windows remain: they are laid out and built again, which brings the design
// panel back. Without a root nothing happens.
void close_newchar_windows() { layout_newchar_hud(win_get(newchar_root_window_id)); }

void destroy_newchar_windows() {
  destroy_window(&design_window_id);
  destroy_window(&name_window_id);
  destroy_window(&help_window_id);
  destroy_window(&hud_window_id);
  destroy_window(&advice_window_id);
  destroy_window(&newchar_root_window_id);
  // With no remembered line the advice blinks afresh when the screen is made again.
  advice_line = nullptr;
}

// ---- the server's answers ----

void new_character_accepted() {
  // Name and password must be stored before send_login_request at the end, since the log-in uses
  // this identity and not the fields of this screen.
  set_login_name(fields[NEWCHAR_FIELD_NAME].text);
  set_login_password(fields[NEWCHAR_FIELD_PASSWORD].text);
  discard_newchar_preview();
  for (int index : {MW_HELP, MW_OPTS})
    if (win_get(mwin_get_id(index))) win_hide(mwin_get_id(index));
  restore_windowed_chat();
  if (win_get(hud_window_id)) win_hide(hud_window_id);
  send_login_request();
}

// The text is used through its length and needs no terminator. Without a text the chat says that
// the name is in use and the panel's message is cleared; with one, the chat gets it behind the
// error prefix and the panel without.
void new_character_refused(const char* text, int length) {
  char line[NEWCHAR_MESSAGE_SIZE];
  if (!text || length <= 0)
    snprintf_capped(line, sizeof(line), "%s: %s", error_str, nameinuse_str);
  else
    snprintf_capped(line, sizeof(line), "%s: %.*s", error_str, length, text);
  const int width = window_width - panel_width - 20;
  if (width > 0)
    font_rewrap_buffer(reinterpret_cast<unsigned char*>(line), strlen(line), sizeof(line), FONT_CATEGORY_CHAT, width,
                       nullptr, 1.0f, nullptr);
  console_line(COLOUR_ERROR, line);
  if (text && length > 0) {
    char reason[NEWCHAR_MESSAGE_SIZE];
    snprintf_capped(reason, sizeof(reason), "%.*s", length, text);
    set_newchar_message(COLOUR_ERROR, reason);
  } else {
    message_line[0] = '\0';
  }
  // From here on newchar_frame_upkeep may make a preview again if there is none.
  creation_pending = false;
}

void set_newchar_message(int colour, const char* text) {
  const ui_window* panel = win_get(name_window_id);
  // Without a name panel there is no width to wrap to, so the message is dropped and an earlier
  // one stays.
  if (!panel || !text) return;
  const int width = std::max(1, wgt_width(name_window_id, N_MESSAGE));
  font_wrap_coloured_text(colour, u8(text), strlen(text), width, message_line, sizeof(message_line), panel->scale);
  message_expiry = newchar_clock() + NEWCHAR_MESSAGE_LIFETIME;
}

const char* newchar_name_text() { return fields[NEWCHAR_FIELD_NAME].text; }
int newchar_panel_width() { return panel_width; }

// ---- input ----

void newchar_name_panel_key(uint32_t key, uint32_t character) {
  // The first key counts in whichever field it arrives, and a Tab does too: the default name goes
  // before the key itself is handled.
  if (!first_key_taken) {
    first_key_taken = true;
    set_field(NEWCHAR_FIELD_NAME, "");
    name_digits = 0;
  }
  const unsigned char c = key_unicode_low_byte(character);
  bool typed = false;  // a character was accepted or refused
  // Forbidden punctuation is let into this branch on purpose, so that it is refused here and
  // counts as typed.
  if (c != 0 && active_field == NEWCHAR_FIELD_NAME && (isdigit(c) || isalpha(c) || c == '_' || illegal_name_char(c))) {
    typed = true;
    if (illegal_name_char(c))
      set_newchar_message(COLOUR_REFUSED, illegal_char_str);
    else if (!isdigit(c) || name_takes_digit())
      append_character(c);
  } else if (c != 0 && active_field != NEWCHAR_FIELD_NAME && c >= 33 && c <= 125) {
    typed = true;
    append_character(c);
  } else if (key == SDLK_BACKSPACE || c == '\b') {
    name_field& f = fields[active_field];
    if (f.length > 0) {
      const unsigned char last = static_cast<unsigned char>(f.text[f.length - 1]);
      f.text[--f.length] = '\0';
      // Keeps the digit count true; without it a player who deleted digits could not type new
      // ones.
      if (active_field == NEWCHAR_FIELD_NAME && isdigit(last)) --name_digits;
    }
  } else if (key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    // Goes round: name, password, confirmation and back to the name.
    active_field = (active_field + 1) % 3;
  } else if (c != 0) {
    set_newchar_message(COLOUR_REFUSED, illegal_char_str);
  }

  if (active_field == NEWCHAR_FIELD_NAME) {
    // Runs after any key that leaves the name field active, so the actor carries the current text,
    // also after Backspace.
    set_preview_name();
  } else if (typed && fields[NEWCHAR_FIELD_PASSWORD].length > 0 && fields[NEWCHAR_FIELD_CONFIRM].length > 0) {
    // Judged after a character in a password field once both hold text. A refused character counts
    // as well, so this verdict replaces the message about a full field. Backspace does not start a
    // new verdict.
    if (password_starts_with_name())
      set_newchar_message(COLOUR_REFUSED, passwordbad_str);
    else if (strcmp(fields[NEWCHAR_FIELD_PASSWORD].text, fields[NEWCHAR_FIELD_CONFIRM].text) != 0)
      set_newchar_message(COLOUR_REFUSED, passnomatch_str);
    else
      set_newchar_message(COLOUR_MATCH, passmatch_str);
  }
}

void newchar_activate_field(int field) {
  if (field >= 0 && field < 3) active_field = field;
}

// Works in stages: from the design panel it opens the name panel, there the first press only
// highlights the button and asks for confirmation, and a further press checks the fields and
// sends. The order of the checks decides which single message appears.
void newchar_press_done() {
  if (!win_is_shown(name_window_id)) {
    if (win_get(design_window_id)) win_hide(design_window_id);
    if (win_get(name_window_id)) win_show(name_window_id);
    return;
  }
  ui_widget* done = wgt_find(name_window_id, N_DONE);
  // The highlight flag on the widget is the memory of the first press, so a rebuilt panel, with
  // its new button, asks again. If the button is missing the checks run at once.
  if (done && !(done->flags & BUTTON_HIGHLIGHT)) {
    wgt_set_flags(name_window_id, N_DONE, done->flags | BUTTON_HIGHLIGHT);
    set_newchar_message(COLOUR_CONFIRM, confirmcreate_str);
    return;
  }
  const char* refusal = nullptr;
  if (fields[NEWCHAR_FIELD_NAME].length < MIN_NAME_LENGTH)
    refusal = userlen_str;
  else if (fields[NEWCHAR_FIELD_PASSWORD].length < MIN_PASSWORD_LENGTH)
    refusal = passlen_str;
  else if (password_starts_with_name())
    refusal = passwordbad_str;
  else if (strcmp(fields[NEWCHAR_FIELD_PASSWORD].text, fields[NEWCHAR_FIELD_CONFIRM].text) != 0)
    refusal = passnomatch_str;
  if (refusal) {
    set_newchar_message(COLOUR_REFUSED, refusal);
    return;
  }
  // Set before the send, so that the state is already in place when an answer is handled.
  creation_pending = true;
  message_line[0] = '\0';
  send_newchar_creation(fields[NEWCHAR_FIELD_NAME].text, fields[NEWCHAR_FIELD_PASSWORD].text);
}

void newchar_press_back() {
  // From the name panel Back returns to the design and keeps the texts; only from the design panel
  // does it leave for the log-in window.
  if (win_is_shown(name_window_id)) {
    win_hide(name_window_id);
    if (win_get(design_window_id)) win_show(design_window_id);
    return;
  }
  discard_newchar_preview();
  restore_windowed_chat();
  if (win_get(hud_window_id)) win_hide(hud_window_id);
  if (win_get(newchar_root_window_id)) win_hide(newchar_root_window_id);
  if (win_get(login_root_window_id)) win_show(login_root_window_id);
  hud_windows_off();
}

void newchar_frame_upkeep() {
  const uint32_t now = newchar_clock();
  // The signed difference works across the clock's wrap: with an expiry of 100 and a clock of
  // 4294967290 it is -106, so the message stays.
  if (message_line[0] && static_cast<int32_t>(now - message_expiry) >= 0) message_line[0] = '\0';
  if (connection_is_down()) {
    // Once per failure, and a new attempt at most every few seconds: the connect blocks the
    // frame while it runs.
    if (!connection_failure_told) {
      connection_failure_told = true;
      creation_pending = false;
      console_line(COLOUR_REFUSED, "Connection failed, please try again");
    }
    if (!reconnect_tried || now - last_reconnect_time >= NEWCHAR_RECONNECT_INTERVAL) {
      reconnect_tried = true;
      // The time from the start of the frame, so a slow connect counts towards the interval before
      // the next attempt.
      last_reconnect_time = now;
      open_server_connection();
    }
  } else {
    // Allows the next failure to be reported again. reconnect_tried stays set, so the interval
    // also holds from one failure to the next.
    connection_failure_told = false;
  }
  // Covers the first frame as well as the return after a discarded preview. The actor id is set to
  // 0 before the preview is made, the id under which set_preview_name and queue_preview_turn look
  // it up.
  if (!creation_pending && !newchar_appearance.preview) {
    camera_reset_request = 1;
    your_actor_id = 0;
    create_newchar_preview();
  }
}

// The texts and the message are pointers into the live buffers, so they change with later input;
// copy them to compare two moments.
newchar_screen_view get_newchar_screen_view() {
  newchar_screen_view v{};
  v.advice_window = advice_window_id;
  v.hud_window = hud_window_id;
  v.help_window = help_window_id;
  v.design_window = design_window_id;
  v.name_window = name_window_id;
  for (int f = 0; f < 3; ++f) v.fields[f] = fields[f].text;
  v.active_field = active_field;
  v.show_password = show_password;
  v.name_digits = name_digits;
  v.creation_pending = creation_pending ? 1 : 0;
  v.message = message_line;
  v.panel_scale = panel_scale;
  v.advice_line = advice_line;
  return v;
}

// The windows go first, then the saved chat mode and the state they used. The preview pointer is
// only forgotten here; the actor itself is not removed by this function.
void reset_newchar_screen() {
  destroy_newchar_windows();
  restore_windowed_chat();
  reset_fields();
  panel_scale = 1.0f;
  panel_width = 0;
  tooltip_text = nullptr;
  advice_line = nullptr;
  blink_counter = 0;
  connection_failure_told = reconnect_tried = false;
  turn_key_used = false;
  newchar_appearance.preview = nullptr;
}
