// The login window. Layout numbers are whole pixels computed by the resize handler; the
// display, hover, click and key handlers only read them. The two input boxes never take keys
// by themselves (flag 0x4): the window's key handler decides which keys reach which box, and
// a value the program put in a field is replaced by the first character or Backspace typed.
#include "login/login.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "hud/root_window_keys.h"
#include "login/newchar.h"
#include "login/passmngr.h"
#include "login/pregame.h"
#include "login/rules.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "render/scene.h"
#include "sound/sound.h"
#include "core/events.h"
#include "ui/basic_widgets.h"
#include "ui/managed_windows.h"
#include "ui/password_box.h"
#include "ui/text_box.h"
#include "ui/windows.h"

// Lets the player enter a name and password and turns clicks and keys into a login request, the
// new character screen or the options. prepare_login_screen registers the textures and fills the
// fields; build_login_window creates the window and ends with a resize, which computes the layout
// the other handlers read. The boxes edit two field buffers, while username and password hold the
// identity; log_in_from_window copies the first into the second before it sends the request. A
// refusal goes to one error text, which the next login attempt clears.
char username[16];
char password[16];

int have_language = 0;
int rules_accepted = 0;

int login_root_window_id = -1;

namespace {

// The box flags: 0x4 the box ignores keys that reach it on their own, 0x2000 no frame,
// 0x4000 the cursor shows, 0x8000 the cursor is suppressed.
constexpr uint32_t FIELD_IDLE = TEXT_FIELD_LOCKED | PASSWORD_NO_BORDER | PASSWORD_NO_CURSOR;     // 0xA004
constexpr uint32_t FIELD_TYPING = TEXT_FIELD_LOCKED | PASSWORD_NO_BORDER | PASSWORD_SHOW_CURSOR;  // 0x6004
// As large as username and password, so set_login_name and set_login_password copy a field without
// cutting it: 15 characters and the terminator.
constexpr int FIELD_SIZE = 16;
constexpr int VERSION_TEXT_SIZE = 128;
constexpr int LOGIN_RULES_SIZE = 120;

// Per run: the identity besides the two option buffers.
char username_lower[sizeof(username)];
char login_error_text[LOGIN_ERROR_TEXT_SIZE];

// Per run: the two field buffers the boxes edit, and whether the player typed into each since
// the program last put a value there.
char username_field[FIELD_SIZE];
char password_field[FIELD_SIZE];
bool username_typed = false;
bool password_typed = false;
// The window's own idea of the focus: the key handler sends keys by it. It is kept without a
// window too, so a focus chosen before build_login_window takes effect there.
bool password_has_focus = false;

// Per window: what the mouse is over, set by the hover handler for drawing; clicks look at
// their own position.
bool login_lit = false, newchar_lit = false, settings_lit = false, passmngr_icon_lit = false,
     remember_icon_lit = false, show_version = false;

// Per resize: the layout.
struct layout_numbers {
  int field_w, field_h, button_h, button_w, newchar_w, icon;
  int left, total_w, top, row2_y, buttons_y;
  int fields_x, icon_x, login_x, newchar_x, settings_x;
  int rules_lines;
} lay{};

// Per run: textures and the version line.
texture_handle gamebuttons_texture = TEXTURE_NONE;
texture_handle login_menu_texture = TEXTURE_NONE;
texture_handle login_back_texture = TEXTURE_NONE;
char version_text[VERSION_TEXT_SIZE];

// A part of a texture as fractions of its size. On a picture 256 pixels wide and high,
// LOGIN_BUTTON spans 0.33984375 x 256 = 87 by 0.13671875 x 256 = 35 pixels, the button size the
// layout uses at scale 1.
struct uv_rect {
  float u1, v1, u2, v2;
};
constexpr uv_rect PASSMNGR_ICON = {0.25f, 0.125f, 0.37109375f, 0.24609375f};
constexpr uv_rect PASSMNGR_ICON_LIT = {0.0f, 0.375f, 0.12109375f, 0.49609375f};
constexpr uv_rect REMEMBER_ICON = {0.5f, 0.75f, 0.62109375f, 0.87109375f};
constexpr uv_rect FIELD_BACK = {0.0f, 0.15625f, 0.6640625f, 0.24609375f};
constexpr uv_rect FIELD_BACK_FOCUSED = {0.0f, 0.0f, 0.6796875f, 0.109375f};
constexpr uv_rect LOGIN_BUTTON = {0.0f, 0.3125f, 0.33984375f, 0.44921875f};
constexpr uv_rect LOGIN_BUTTON_LIT = {0.0f, 0.46875f, 0.33984375f, 0.60546875f};
constexpr uv_rect NEWCHAR_BUTTON = {0.390625f, 0.3125f, 0.9296875f, 0.44921875f};
constexpr uv_rect NEWCHAR_BUTTON_LIT = {0.390625f, 0.46875f, 0.9296875f, 0.60546875f};
constexpr uv_rect SETTINGS_BUTTON = {0.0f, 0.625f, 0.33984375f, 0.76171875f};
constexpr uv_rect SETTINGS_BUTTON_LIT = {0.0f, 0.78125f, 0.33984375f, 0.91796875f};

void play_ui_sound(const char* name) {
  int sound = find_sound_type_by_name(name);
  if (sound >= 0) play_sound_object(sound, 0, 0, 1);
}

void picture(texture_handle texture, int x, int y, int w, int h, const uv_rect& uv) {
  draw_pregame_picture(texture, x, y, x + w, y + h, uv.u1, uv.v1, uv.u2, uv.v2);
}

// Edges included.
bool inside(int x, int y, int left, int top, int w, int h) { return x >= left && x <= left + w && y >= top && y <= top + h; }

char* field_of(uint32_t widget_id) { return widget_id == LOGIN_USERNAME_BOX ? username_field : password_field; }
bool& typed_flag_of(uint32_t widget_id) { return widget_id == LOGIN_USERNAME_BOX ? username_typed : password_typed; }
uint32_t focused_box() { return password_has_focus ? LOGIN_PASSWORD_BOX : LOGIN_USERNAME_BOX; }

// Puts a value into a field as the program does (not as typing).
void put_into_field(uint32_t widget_id, const char* text) {
  char* field = field_of(widget_id);
  // An equal text leaves the box alone; this is the case on a login, where the identity was just
  // copied from the field. A box that exists is changed through its widget call, otherwise the
  // buffer is written directly.
  if (strcmp(text, field) != 0) {
    if (win_get(login_root_window_id))
      wgt_password_box_set_text(login_root_window_id, widget_id, text, static_cast<int>(strlen(text)));
    else
      strcpy_capped(field, text, FIELD_SIZE);
  }
  // Cleared even when the text was equal, so after a login attempt the next character typed
  // replaces the whole value.
  typed_flag_of(widget_id) = false;
}

// The request takes no arguments, so the identity has to be set from the fields before it is sent.
// The old error goes first, so that a refusal raised during the request stays visible.
void log_in_from_window() {
  clear_login_error();
  set_login_name(username_field);
  set_login_password(password_field);
  passmngr_close_list_window();
  send_login_request();
}

int field_click(ui_widget* w, int, int, int flags, void*) {
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  focus_login_field(w->id);
  return 1;
}

int remember_click(ui_widget*, int, int, int, void*) {
  mark_option_for_save("passmngr_enabled", INI_FILE_VAR);
  return 0;
}

int layout_login_window(ui_window* win, int width, int height) {
  const float s = win->scale;
  const int lh = win->line_height, cw = win->char_width;
  const int label_w = std::max(font_text_width(reinterpret_cast<const unsigned char*>(user_str), strlen(user_str),
                                               win->font_category, s),
                               font_text_width(reinterpret_cast<const unsigned char*>(pass_str), strlen(pass_str),
                                               win->font_category, s));
  lay.field_w = static_cast<int>(11 * s + 0.5f) * 150 / 9;
  lay.field_h = static_cast<int>(1.5f * static_cast<float>(lh));
  lay.button_h = static_cast<int>(35 * s + 0.5f);
  lay.icon = static_cast<int>(32 * s + 0.5f);
  lay.button_w = static_cast<int>(87 * s + 0.5f);
  lay.newchar_w = static_cast<int>(138 * s + 0.5f);

  const int row1 = label_w + lay.field_w + lay.icon;
  const int row2 = lay.newchar_w + 2 * lay.button_w;
  // The wider of the two rows sets the width, plus three characters of space; each row shares out
  // its own remainder as two equal gaps. With a label of 70, an icon of 32 and characters 10 wide
  // at scale 1, the rows need 285 and 312, so total_w is 342 and the gaps are 28 and 15.
  lay.total_w = std::max(row1, row2) + 3 * cw;
  lay.left = width / 2 - lay.total_w / 2;
  const int pad1 = (lay.total_w - row1) / 2, pad2 = (lay.total_w - row2) / 2;
  lay.fields_x = lay.left + label_w + pad1;
  lay.icon_x = lay.fields_x + lay.field_w + pad1;
  lay.login_x = lay.left;
  lay.newchar_x = lay.left + lay.button_w + pad2;
  lay.settings_x = lay.newchar_x + lay.newchar_w + pad2;

  // Needs total_w, and has to come before total_h, which depends on the number of lines.
  lay.rules_lines = font_rewrap_buffer(reinterpret_cast<unsigned char*>(login_rules_str), strlen(login_rules_str),
                                       LOGIN_RULES_SIZE, FONT_CATEGORY_UI, lay.total_w, nullptr, s, nullptr);
  const int total_h = 2 * lay.field_h + lay.button_h + (lay.rules_lines + 3) * lh;
  lay.top = height / 2 - total_h / 2;
  lay.row2_y = lay.top + lay.field_h + lh;
  lay.buttons_y = lay.row2_y + lay.field_h + lh;

  const int box_x = lay.fields_x + static_cast<int>(0.025f * static_cast<float>(lay.field_w));
  const int box_w = static_cast<int>(0.95f * static_cast<float>(lay.field_w));
  const int box_h = lay.field_h - lay.field_h / 4;
  const int id = win->id;
  wgt_move(id, LOGIN_USERNAME_BOX, box_x, lay.top + lay.field_h / 4);
  wgt_resize(id, LOGIN_USERNAME_BOX, box_w, box_h);
  wgt_set_text_scale(id, LOGIN_USERNAME_BOX, s);
  wgt_move(id, LOGIN_PASSWORD_BOX, box_x, lay.row2_y + lay.field_h / 4);
  wgt_resize(id, LOGIN_PASSWORD_BOX, box_w, box_h);
  wgt_set_text_scale(id, LOGIN_PASSWORD_BOX, s);
  const int check_offset = static_cast<int>(0.3f * static_cast<float>(lay.icon));
  const int check_side = static_cast<int>(0.4f * static_cast<float>(lay.icon));
  wgt_move(id, LOGIN_REMEMBER_BOX, lay.icon_x + check_offset, lay.row2_y + check_offset);
  wgt_resize(id, LOGIN_REMEMBER_BOX, check_side, check_side);
  passmngr_layout_list_window();
  return 1;
}

int display_login_window(ui_window* win) {
  const float s = win->scale;
  const int lh = win->line_height;
  draw_pregame_picture(login_back_texture, 0, 0, win->width, win->height, 0.0f, 0.0f, 1.0f, 1.0f);

  const float white[3] = {1.0f, 1.0f, 1.0f};
  draw_pregame_text(lay.left, lay.top + lay.field_h / 4, user_str, strlen(user_str), win->font_category, s, 0, 1, white);
  draw_pregame_text(lay.left, lay.row2_y + lay.field_h / 4, pass_str, strlen(pass_str), win->font_category, s, 0, 1,
                    white);
  draw_pregame_text(lay.left, lay.buttons_y + lay.button_h + lh, login_rules_str, strlen(login_rules_str),
                    FONT_CATEGORY_UI, s, 0, lay.rules_lines, white);

  picture(gamebuttons_texture, lay.icon_x, lay.top, lay.icon, lay.icon,
          passmngr_icon_lit ? PASSMNGR_ICON_LIT : PASSMNGR_ICON);
  picture(gamebuttons_texture, lay.icon_x, lay.row2_y, lay.icon, lay.icon, REMEMBER_ICON);

  const char* tip = nullptr;
  if (passmngr_icon_lit)
    tip = passmngr_enabled ? passmngr_enabled_str : passmngr_disabled_str;
  else if (remember_icon_lit)
    tip = passmngr_remember_details_str;
  if (tip)
    draw_pregame_text(win->width / 2, lay.top - static_cast<int>(1.25f * static_cast<float>(lh)), tip, strlen(tip),
                      FONT_CATEGORY_UI, s, 1, 1, white);

  picture(login_menu_texture, lay.fields_x, lay.top, lay.field_w, lay.field_h,
          password_has_focus ? FIELD_BACK : FIELD_BACK_FOCUSED);
  picture(login_menu_texture, lay.fields_x, lay.row2_y, lay.field_w, lay.field_h,
          password_has_focus ? FIELD_BACK_FOCUSED : FIELD_BACK);
  picture(login_menu_texture, lay.login_x, lay.buttons_y, lay.button_w, lay.button_h,
          login_lit ? LOGIN_BUTTON_LIT : LOGIN_BUTTON);
  picture(login_menu_texture, lay.newchar_x, lay.buttons_y, lay.newchar_w, lay.button_h,
          newchar_lit ? NEWCHAR_BUTTON_LIT : NEWCHAR_BUTTON);
  picture(login_menu_texture, lay.settings_x, lay.buttons_y, lay.button_w, lay.button_h,
          settings_lit ? SETTINGS_BUTTON_LIT : SETTINGS_BUTTON);

  if (login_error_text[0]) {
    const int cw = win->char_width;
    // Wrapped at every draw, since the window width may have changed since the text was set. The
    // line count lifts the text above the form: two lines of 18 with top at 295 start at 295 - 72
    // = 223, and a long text stops at the upper edge.
    const int lines =
        font_rewrap_buffer(reinterpret_cast<unsigned char*>(login_error_text), strlen(login_error_text),
                           sizeof(login_error_text), FONT_CATEGORY_UI, window_width - 2 * cw, nullptr, s, nullptr);
    const float red[3] = {1.0f, 0.0f, 0.0f};
    draw_pregame_text(window_width / 2, std::max(0, lay.top - (lines + 2) * lh), login_error_text,
                      strlen(login_error_text), FONT_CATEGORY_UI, s, 1, lines, red);
    if (SDL_GL_GetCurrentContext()) glColor3f(1.0f, 1.0f, 1.0f);
  }
  if (show_version)
    draw_pregame_text(win->width / 2, static_cast<int>(0.1f * static_cast<float>(lh)), version_text,
                      strlen(version_text), FONT_CATEGORY_UI, s, 1, 1, white);
  request_frame_delay(20);
  return 1;
}

// The three buttons that act on a click; Log in only while both fields hold text.
enum class login_button { none, login, newchar, settings };
login_button button_at(int x, int y) {
  const bool both_filled = username_field[0] && password_field[0];
  if (both_filled && inside(x, y, lay.login_x, lay.buttons_y, lay.button_w, lay.button_h)) return login_button::login;
  if (inside(x, y, lay.newchar_x, lay.buttons_y, lay.newchar_w, lay.button_h)) return login_button::newchar;
  if (inside(x, y, lay.settings_x, lay.buttons_y, lay.button_w, lay.button_h)) return login_button::settings;
  return login_button::none;
}

int hover_login_window(ui_window* win, int x, int y) {
  const login_button button = button_at(x, y);
  login_lit = button == login_button::login;
  newchar_lit = button == login_button::newchar;
  settings_lit = button == login_button::settings;
  passmngr_icon_lit = inside(x, y, lay.icon_x, lay.top, lay.icon, lay.icon);
  remember_icon_lit = inside(x, y, lay.icon_x, lay.row2_y, lay.icon, lay.icon);
  // The version line at the top edge shows while the mouse is in the lowest fifth: below y = 614.4
  // in a window 768 high.
  show_version = static_cast<float>(y) > 0.8f * static_cast<float>(win->height);
  return 1;
}

int click_login_window(ui_window* win, int x, int y, int flags) {
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  if (inside(x, y, lay.fields_x, lay.top, lay.field_w, lay.field_h)) {
    focus_login_field(LOGIN_USERNAME_BOX);
  } else if (inside(x, y, lay.fields_x, lay.row2_y, lay.field_w, lay.field_h)) {
    focus_login_field(LOGIN_PASSWORD_BOX);
  } else if (inside(x, y, lay.icon_x, lay.top, lay.icon, lay.icon)) {
    clear_login_error();
    if (passmngr_enabled) {
      play_ui_sound("Button Click");
      passmngr_toggle_list_window();
    } else {
      play_ui_sound("alert1");
    }
  } else if (inside(x, y, lay.icon_x, lay.row2_y, lay.icon, lay.icon)) {
    play_ui_sound("Button Click");
    passmngr_enabled = !passmngr_enabled;
    // The value changed outside the widget, so the checkbox is told and the option marked, as
    // remember_click does for a click on the box itself.
    wgt_checkbox_set(win->id, LOGIN_REMEMBER_BOX, passmngr_enabled);
    mark_option_for_save("passmngr_enabled", INI_FILE_VAR);
  }

  // The button under the click itself, not the one the last frame lit: a click that comes
  // with the pointer's first motion onto a button is not lost.
  const login_button button = button_at(x, y);
  if (button == login_button::login) {
    play_ui_sound("Button Click");
    log_in_from_window();
  } else if (button == login_button::newchar) {
    play_ui_sound("Button Click");
    win_hide(win->id);
    // newchar_root_window_id is read only after this call, so keep the order. If the rules window
    // was never built, it is built with that id and shown; otherwise the new character window is
    // shown, provided it exists.
    enter_new_character_screen();
    passmngr_close_list_window();
    if (rules_window_never_built())
      win_show(build_rules_window(window_width, window_height, newchar_root_window_id, 15));
    else if (win_get(newchar_root_window_id))
      win_show(newchar_root_window_id);
  } else if (button == login_button::settings) {
    play_ui_sound("Button Click");
    toggle_options_window_without_parent();
  }
  return 1;
}

// Which characters may be typed. A name takes digits, ASCII letters and the underscore; the test
// for low < 128 keeps out letters that isalpha may accept in other locales. A password takes 33 to
// 125, the range check_login_details accepts, so neither a space (32) nor ~ (126) gets in.
bool character_fits_field(uint32_t box, uint32_t character) {
  if (box == LOGIN_USERNAME_BOX) {
    const unsigned char low = static_cast<unsigned char>(character & 0xFF);
    return character != 0 && (isdigit(low) || (low < 128 && isalpha(low)) || low == '_');
  }
  return character >= 33 && character <= 125;
}

// Tries the keys in a fixed order: root window hotkeys, Enter with both fields filled, Tab, then
// editing of the focused box. Enter with an empty field falls through, clears the error and goes
// back unhandled.
int key_login_window(ui_window* win, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (handle_root_window_hotkeys(key, character, modifiers)) return 1;
  const bool both_filled = username_field[0] && password_field[0];
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && both_filled) {
    log_in_from_window();
    return 1;
  }
  if (key == SDLK_TAB) {
    focus_login_field(password_has_focus ? LOGIN_USERNAME_BOX : LOGIN_PASSWORD_BOX);
    return 1;
  }
  const uint32_t box = focused_box();
  const bool character_key = character_fits_field(box, character);
  const int edit_kind = character_key ? 0 : login_field_edit_kind(key);
  clear_login_error();
  if (!character_key && edit_kind == 0) return 0;

  ui_widget* w = wgt_find(win->id, box);
  if (!w) return 0;
  bool& typed = typed_flag_of(box);
  // A value put in by the program goes as a whole on the first character, Backspace or Delete.
  // Home, End and the arrows keep it and mark it as typed: with bob filled in, x leaves just x,
  // while Left and then x adds to bob.
  if ((character_key || edit_kind == 1) && !typed) wgt_password_box_clear(win->id, box);
  // The box ignores keys while locked, so the lock is lifted just for this call and set again
  // right after it.
  wgt_clear_flags(win->id, box, TEXT_FIELD_LOCKED);
  if (password_box_wclass.key) password_box_wclass.key(w, 0, 0, key, character, static_cast<uint16_t>(modifiers & 0xFFFF));
  wgt_set_flags(win->id, box, FIELD_TYPING);
  typed = true;
  return 0;
}

int show_login_window(ui_window*) {
  hide_windows_over_pregame();
  return 1;
}

int rescale_login_window(ui_window* win) {
  win_resize(win->id, win->width, win->height);
  return 1;
}

int font_change_login_window(ui_window* win, int category) {
  if (category != win->font_category) return 0;
  win_resize(win->id, win->width, win->height);
  return 1;
}

}  // namespace

// Returns the existing window, or -1 when creation fails. The widgets start with placeholder
// sizes, so handlers and widgets must be in place before the closing win_resize, which gives them
// their positions.
int build_login_window(int width, int height) {
  if (win_get(login_root_window_id)) return login_root_window_id;
  login_root_window_id = win_create("Login", -1, -1, 0, 0, width, height, WF_BOTTOM_LAYER | WF_UI_SCALED);
  const int id = login_root_window_id;
  if (!win_get(id)) return -1;
  win_set_handler(id, WHK_DRAW, &display_login_window);
  win_set_handler(id, WHK_HOVER, &hover_login_window);
  win_set_handler(id, WHK_CLICK, &click_login_window);
  win_set_handler(id, WHK_KEY, &key_login_window);
  win_set_handler(id, WHK_RESIZE, &layout_login_window);
  win_set_handler(id, WHK_SHOW, &show_login_window);
  win_set_handler(id, WHK_RESCALE, &rescale_login_window);
  win_set_handler(id, WHK_NEW_FONT, &font_change_login_window);

  const float scale = win_get(id)->scale;
  // The box works on username_field itself, which outlives the window, so a value set before the
  // window existed shows up here.
  wgt_add_password_box_full(id, LOGIN_USERNAME_BOX, nullptr, 0, 0, 0, 0, scale, PASSWORD_SHOWN, username_field,
                            FIELD_SIZE);
  wgt_add_password_box_full(id, LOGIN_PASSWORD_BOX, nullptr, 0, 0, 0, 0, scale, PASSWORD_HIDDEN, password_field,
                            FIELD_SIZE);
  for (uint32_t box : {LOGIN_USERNAME_BOX, LOGIN_PASSWORD_BOX}) {
    wgt_set_colour(id, box, 0.0f, 0.9f, 1.0f);
    wgt_set_flags(id, box, FIELD_IDLE);
    wgt_set_click_handler(id, box, &field_click);
  }
  wgt_add_checkbox_full(id, LOGIN_REMEMBER_BOX, nullptr, 0, 0, 1, 1, scale, 0, &passmngr_enabled);
  wgt_set_click_handler(id, LOGIN_REMEMBER_BOX, &remember_click);
  focus_login_field(focused_box());
  win_resize(id, width, height);
  return id;
}

void prepare_login_screen() {
  gamebuttons_texture = register_texture("textures/gamebuttons.dds", 2);
  login_menu_texture = register_texture("textures/login_menu.dds", 2);
  login_back_texture = register_texture("textures/login_back.dds", 2);
  // Passing the buffer to its own setter copies nothing onto itself, as the texts are equal; it
  // fills the field and the lower-case name.
  set_login_name(username);
  set_login_password(password);
  // Comes after the name is set, and before the test below, which moves to the password only when
  // the name is known and the password still missing.
  passmngr_fill_password();
  if (username[0] && !password[0]) focus_login_field(LOGIN_PASSWORD_BOX);
  format_client_version(version_text, sizeof(version_text));
}

void focus_login_field(uint32_t widget_id) {
  const int id = login_root_window_id;
  password_has_focus = widget_id != LOGIN_USERNAME_BOX;
  const uint32_t other = password_has_focus ? LOGIN_USERNAME_BOX : LOGIN_PASSWORD_BOX;
  if (!win_get(id)) return;
  // The cursor shows only in a field the player has typed in; a value from the program shows none
  // until the first key.
  wgt_set_flags(id, widget_id, typed_flag_of(widget_id) ? FIELD_TYPING : FIELD_IDLE);
  wgt_set_flags(id, other, FIELD_IDLE);
}

// Sorts keys that edit without giving text: 2 moves the cursor and keeps a value the program
// filled in, 1 deletes and so clears such a value first, 0 is no editing key.
int login_field_edit_kind(uint32_t key) {
  switch (key) {
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_RIGHT:
    case SDLK_LEFT:
      return 2;
    case SDLK_BACKSPACE:
    case SDLK_DELETE:
      return 1;
    default:
      return 0;
  }
}

// Null counts as empty. The option is marked only for a changed name and with the password manager
// on; the field and the lower-case copy are refreshed in any case.
void set_login_name(const char* text) {
  if (!text) text = "";
  if (strcmp(text, username) != 0) {
    strcpy_capped(username, text, sizeof(username));
    if (passmngr_enabled) mark_option_for_save("username", INI_FILE_VAR);
  }
  put_into_field(LOGIN_USERNAME_BOX, username);
  lowercase_in_place(strcpy_capped(username_lower, username, sizeof(username_lower)));
}

void set_login_password(const char* text) {
  if (!text) text = "";
  if (strcmp(text, password) != 0) strcpy_capped(password, text, sizeof(password));
  put_into_field(LOGIN_PASSWORD_BOX, password);
}

const char* get_login_name() { return username; }
const char* get_login_password() { return password; }
const char* get_login_name_lower() { return username_lower; }

// Checks the identity, not the fields, and reports the first rule broken: a name of at least 3
// bytes, a password of at least 4, and only bytes 33 to 125 in it. So ab fails on the name
// whatever the password is, and a password with a space is refused.
int check_login_details() {
  const char* refusal = nullptr;
  if (strlen(username) < 3) {
    refusal = userlen_str;
  } else if (strlen(password) < 4) {
    refusal = passlen_str;
  } else {
    for (const char* c = password; *c; ++c) {
      auto b = static_cast<unsigned char>(*c);
      if (b < 33 || b > 125) {
        refusal = passwordbad_str;
        break;
      }
    }
  }
  if (!refusal) return 1;
  set_login_error(refusal, static_cast<int>(strlen(refusal)), 1);
  return 0;
}

// A null text or a length of 0 or less gives the general wrong-password message, with the prefix
// whatever with_prefix says. Otherwise at most length bytes are read, so the text needs no
// terminator: the text Banned now with length 6 and no prefix shows Banned.
void set_login_error(const char* text, int length, int with_prefix) {
  if (length <= 0 || !text)
    snprintf_capped(login_error_text, sizeof(login_error_text), "%s: %s", error_str, wrongpass_str);
  else if (with_prefix)
    snprintf_capped(login_error_text, sizeof(login_error_text), "%s: %.*s", error_str, length, text);
  else
    snprintf_capped(login_error_text, sizeof(login_error_text), "%.*s", length, text);
  play_ui_sound("Login Error");
}

const char* get_login_error() { return login_error_text; }
void clear_login_error() { login_error_text[0] = '\0'; }

// Positions in window pixels from the last resize, all 0 before the first. error_y is the top of
// the form, not the line where the message starts.
login_window_layout get_login_window_layout() {
  login_window_layout out{};
  out.username_field = {lay.fields_x, lay.top, lay.field_w, lay.field_h};
  out.password_field = {lay.fields_x, lay.row2_y, lay.field_w, lay.field_h};
  out.login_button = {lay.login_x, lay.buttons_y, lay.button_w, lay.button_h};
  out.newchar_button = {lay.newchar_x, lay.buttons_y, lay.newchar_w, lay.button_h};
  out.settings_button = {lay.settings_x, lay.buttons_y, lay.button_w, lay.button_h};
  out.passmngr_icon = {lay.icon_x, lay.top, lay.icon, lay.icon};
  out.remember_icon = {lay.icon_x, lay.row2_y, lay.icon, lay.icon};
  out.error_y = lay.top;
  return out;
}
