// NPC dialogues: the "Dialogue" window (managed window 15) with the NPC's portrait, what the
// NPC says and up to 40 responses picked by mouse or key, the history of the replies chosen,
// copying to the clipboard, a map mark named after the NPC, the automatic storage answer and
// the NPCs whose dialogue is written to the console ("npc_log_list.txt"). Main thread only.
#pragma once

#include <cstdint>

#include "gfx/textures.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_keypress_dialog_boxes;
extern int use_full_dialogue_window;

// Shutdown: forgets the NPC log list.
void cleanup_dialogues();

// What copying a dialogue leaves out (0 or 1 each); kept by the client state.
struct dialogue_copy_switch_set {
  int excludes_responses;
  int excludes_newlines;
};
extern dialogue_copy_switch_set dialogue_copy_switches;

// The NPC talked to: its name (at most 20 characters from the server; the quest log reads it
// as the giver of a quest) and its portrait (-1 none).
constexpr int NPC_NAME_SIZE = 26;
constexpr int NPC_NAME_FROM_SERVER = 20;
extern char npc_name[NPC_NAME_SIZE];
extern int npc_portrait;  // 8 at start

// What the NPC says: filtered, then wrapped in place to the window's text width.
constexpr int NPC_TEXT_SIZE = 2048;  // 2047 characters
extern char npc_text[NPC_TEXT_SIZE];

// NPC_TEXT: shows the dialogue window (made on first use) with what the NPC says.
void display_npc_text(const char* text, int length);

// The responses the NPC offers, in display and key order; a list fills slots 0, 1, 2, ...
constexpr int NPC_RESPONSE_COUNT = 40;
constexpr int NPC_RESPONSE_TEXT_SIZE = 200;  // 199 characters
// Slots 0 to 35 answer to the keys 1-9, 0 and A-Z; the rest only to the mouse.
constexpr int NPC_KEYED_RESPONSES = 36;
struct npc_response {
  char text[NPC_RESPONSE_TEXT_SIZE];
  int text_length;  // as the word filters left it
  int x, y, width;  // the response's box in window coordinates, from the response layout
  int npc_id;       // the NPC's actor id
  int response_id;
  int used;
  int mouse_over;
};
extern npc_response npc_responses[NPC_RESPONSE_COUNT];

// NPC_OPTIONS_LIST: the payload and the frame's length field (payload length + 1); up to 40
// entries {text length L u16, L bytes of text counting a terminating NUL, response id u16,
// NPC actor id u16}. An entry that would pass the payload's end ends the list. A list from
// another NPC than the newest reply's clears the reply history.
void receive_npc_options_list(const uint8_t* payload, int length_field);

// Forgets the responses of the last dialogue (touching an NPC starts a new one).
void clear_dialogue_responses();
// Hides the window when it exists (a change of map).
void hide_dialogue_window();

// The portrait sheets "textures/portraits1.dds" to "textures/portraits16.dds", each 4 x 4
// portraits; start-up registers those found. TEXTURE_NONE for a sheet that is missing.
constexpr int NPC_PORTRAIT_SHEETS = 16;
constexpr int NPC_PORTRAITS_PER_SHEET = 16;
extern texture_handle npc_portrait_textures[NPC_PORTRAIT_SHEETS];
void load_npc_portraits();
// Where portrait p lies: its sheet and its cell's texture corners. False for a portrait
// outside the sheets (-1 draws the frame only).
struct npc_portrait_cell {
  int sheet;
  float u0, v0, u1, v1;
};
bool npc_portrait_cell_of(int portrait, npc_portrait_cell* cell);

// NPC_REPLY: the 5 bytes {29, NPC actor id u16, response id u16} of a response.
void build_npc_reply(const npc_response& response, uint8_t out[5]);
// Sends a chosen response (a slot or a history entry), hides the window for "Open storage"
// with the storage's `autoclose`, and keeps the reply in the history.
void send_npc_reply(const npc_response& response);
// Sends the history entry under the cursor again, while the history holds one.
void repeat_last_response();
void copy_dialogue_to_clipboard();
// The text copying puts on the clipboard, by the copy switches.
void build_dialogue_copy(char* out, int size);
void log_dialogue_to_console();

// The reply history: the last 8 distinct responses (by response id) chosen from one NPC.
constexpr int NPC_HISTORY_SIZE = 8;
struct npc_reply_history {
  npc_response entries[NPC_HISTORY_SIZE];
  int head;    // the newest entry
  int tail;    // the oldest entry
  int cursor;  // the entry [repeat] sends
  int active;  // 0 until the first reply, and again after a list from another NPC
};
extern npc_reply_history npc_history;

// Context-menu handlers: the NPC name menu (0 copy name, 1 map mark, 2 write to console) and
// the [repeat] menu (line n sends the n-th newest reply). Non-zero when handled.
int npc_name_menu_selected(struct ui_window* win, int widget_id, int mx, int my, int line);
int response_history_menu_selected(struct ui_window* win, int widget_id, int mx, int my, int line);
// The menus' ids (-1 before the window exists) and the NPC log flag the name menu's third
// line shows.
int64_t npc_name_menu_id();
int64_t npc_copy_menu_id();
int64_t npc_history_menu_id();
extern int npc_log_flag;

// The NPCs whose dialogue goes to the console, read from "npc_log_list.txt" at the first
// NPC_TEXT; duplicates each keep an entry, and look-ups take the first.
constexpr int NPC_LOG_NAME_SIZE = 26;  // 25 characters
struct npc_log_entry {
  char name[NPC_LOG_NAME_SIZE];
  int enabled;
};
int npc_log_entry_count();
const npc_log_entry* npc_log_entry_at(int index);
// Adds an enabled entry; an empty name, one of 26 characters or more and one holding a line
// end are left out (the file keeps one name a line).
void add_npc_to_log_list(const char* name);

// The window's places, from the last layout, for drawing and hit tests.
struct dialogue_layout {
  int portrait;   // P: the portrait's edge
  int frame;      // F = P + 2
  int margin;     // m
  int top;        // t
  int text_width;  // W, the wrap width of the NPC text
  int first_row;  // y0 of the responses
  int bottom;     // B: the bottom row stands at window height - B
  int line;       // h, the small line height
  int glyph;      // g, the small widest glyph
  int copy_x, close_x, repeat_x;
  int copy_width, close_width, repeat_width;
};
const dialogue_layout& current_dialogue_layout();
// The window's id, -1 before the first NPC_TEXT.
int dialogue_window_id();

// The clock of the label flashes, and the road of NPC_REPLY to the server; tests replace them.
extern uint32_t (*dialogue_clock)();
extern long (*dialogue_send)(const uint8_t* bytes, int length);

// Destroys the window and puts the module back to its state at start (tests).
void reset_dialogues();
