// Server popups: the small dialog windows the server opens with DISPLAY_POPUP (a title, a
// wrapped text and options: text lines, text-entry fields and groups of choices) and whose
// answer goes back in one POPUP_ANSWER. Each open popup is a record in one list, newest first,
// keyed by the server's popup id; a message with the id of an open popup replaces it, and at
// most eight stay open, a ninth closing the oldest. The module draws the popup windows itself
// and sends the answer when the player takes an immediate choice or presses "Send"; the close
// box, a UI-scale change or a change of the window's font discards a popup without an answer,
// as do a replacement and the closing of the oldest. Nothing else closes popups: they stay
// open across map changes and reconnections and are never saved.
//
// Main thread only (server messages and window events).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/text_line.h"

// Option kinds of DISPLAY_POPUP.
constexpr uint8_t POPUP_TEXT_ENTRY = 0;
constexpr uint8_t POPUP_TEXT_LINE = 1;
constexpr uint8_t POPUP_CHOICE = 8;       // answers at once, unless the popup has "Send"
constexpr uint8_t POPUP_CHOICE_SEND = 9;  // chosen, then sent with "Send"
// A popup option's flag: the choice is selected.
constexpr uint8_t POPUP_OPTION_SELECTED = 0x1;
// Bytes of a text entry's input buffer (255 characters and the terminator).
constexpr int POPUP_INPUT_SIZE = 256;
// The answer (type byte included) never grows past this; entries that do not fit are left
// out and logged.
constexpr int POPUP_ANSWER_SIZE = 8192;

// A text of a popup, wrapped to the popup's width in the UI font.
struct popup_text {
  text_line line{};  // owned; room for a soft break after every byte, so wrapping keeps it whole
  int lines = 0;     // wrapped lines
  int width = 0;     // widest wrapped line, pixels
  int height = 0;    // pixels

  popup_text() = default;
  popup_text(const popup_text&) = delete;
  popup_text& operator=(const popup_text&) = delete;
  popup_text(popup_text&& other) noexcept;
  popup_text& operator=(popup_text&& other) noexcept;
  ~popup_text();

  // Takes the bytes up to length or to a NUL among them.
  void set(const uint8_t* bytes, int length);
  std::string str() const;
};

struct popup_option {
  popup_text text;   // a text entry's label, a text line, or a choice's words
  uint8_t kind = 0;  // POPUP_TEXT_ENTRY, POPUP_TEXT_LINE, POPUP_CHOICE, POPUP_CHOICE_SEND
  uint8_t option_id = 0;
  uint8_t flags = 0;  // POPUP_OPTION_SELECTED
  uint8_t value = 0;  // sent back when a choice is taken
  int top = 0;        // y in the window
  std::unique_ptr<char[]> input;  // a text entry's POPUP_INPUT_SIZE bytes, else null
  uint32_t field_id = 0;          // a text entry's field widget (the option id)
};

// Options that share an option id form one group; the group takes the kind of its first.
struct popup_option_group {
  uint8_t option_id = 0;
  uint8_t kind = 0;
  std::vector<popup_option> options;  // in arrival order
};

// Sizes in pixels for the UI scale s the popup was built at, each (int)(value x s + 0.5).
struct popup_metrics {
  float scale = 1.0f;
  float text_zoom = 0.8f;  // 0.8 s, not rounded
  int button_width = 70, button_height = 30;
  int text_left = 10, text_right = 15;
  int option_left = 20, option_right = 20;
  int top = 10, bottom = 10;
  int option_gap = 3;
  int marker_indent = 16;
  int field_height = 0;  // (int)(4 s + 0.5) + a UI-font line at the text zoom
};

struct server_popup {
  uint16_t id = 0;
  std::string title;
  popup_text text;
  popup_metrics metrics;
  int width = 0;   // (int)(400 s + 0.5), or the server's width times s
  int height = 0;  // set when the window is made
  int window_id = -1;
  bool has_send = false;  // a text entry or a kind-9 choice asks for a "Send" button
  std::vector<popup_option_group> groups;  // in the order their first option arrived
  uint32_t send_button = 0;                // widget id, 0 without one
};

// Start-up: discards every popup and reads the colours "popup.normaltext",
// "popup.optiontext" and "popup.optiontextmouseover".
void init_popup_colours();

// DISPLAY_POPUP: reads the popup and opens its window in place of the open popup of its id,
// closing the oldest popup when eight are open (logged once). A short or inconsistent message
// is logged ("CAUTION: popup_create_from_network: assertion ... failed"), shows nothing and
// closes nothing; a popup whose window cannot be made is discarded with a log line.
void popup_create_from_network(const uint8_t* payload, int length);

// The reader alone, into a record without a window and outside the list (the popup
// metrics come from the current UI scale). Null when the message was refused (logged as
// above).
std::unique_ptr<server_popup> popup_read_message(const uint8_t* payload, int length);

// Writes the POPUP_ANSWER message (type byte first) for the popup's current choices and
// typed texts into buffer: one entry per group in group order; text lines and unchosen
// choice groups add nothing; an entry that does not fit is left out and logged. The length.
int popup_build_answer(const server_popup& popup, uint8_t* buffer, int size);

// The open popup of that id, or null.
server_popup* popup_find(uint16_t id);
// How many popups are open.
int popup_open_count();
