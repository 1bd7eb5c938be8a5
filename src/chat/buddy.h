// The buddy list: the server's list of the user's buddies in 100 slots, its window (managed
// window 9) with the add and change windows, and the queue of other players' requests to add
// the user with one accept dialog each. The server owns the list; the client changes it only
// by sending "#add_buddy", "#change_buddy", "#del_buddy" and "#accept_buddy". Main thread only.
#pragma once

#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int buddy_log_notice;

constexpr int MAX_BUDDY = 100;
constexpr int BUDDY_NAME_SIZE = 32;  // 31 characters and the NUL
constexpr int BUDDY_TYPE_OFFLINE = 254;
constexpr int BUDDY_TYPE_FREE = 255;
constexpr int MAX_ACCEPT_BUDDY_WINDOWS = 100;
// Requests waiting for the "Requests" box; more are dropped with a log line, so that a flood
// of requests cannot grow the queue without end.
constexpr int MAX_QUEUED_BUDDY_REQUESTS = 100;
// Rows of the buddy window.
constexpr int BUDDY_VISIBLE_ROWS = 16;

struct buddy_entry {
  char name[BUDDY_NAME_SIZE];
  uint8_t type;  // 0-4 colour of an online buddy, 254 offline, 255 free
};

// The icon bar fills this at start-up with its flasher of the icon whose help text is given;
// null while there is none.
extern void (*buddy_icon_flasher)(const char* help_text, int count);

void setup_buddy_list();
void destroy_buddy_queue();

// Marks every buddy slot free; at the start of every connection attempt and when the server
// says the list is empty.
void empty_buddy_list();

// BUDDY_EVENT 1: a buddy logged on, changed or was added (type 254 offline). The name is
// length bytes, not terminated; it ends at a NUL and is cut to 31 characters.
void buddy_add_or_update(const char* name, int type, int length);
// BUDDY_EVENT 0: the buddy's slot becomes free.
void buddy_remove(const char* name, int length);
// 1 when the first word of text (after colour codes) names a buddy, any case.
int name_is_buddy(const char* text);
// "<name> wants to add you on his/her buddy list": queues the request for an answer.
void queue_buddy_request(const char* name);
// Removes the first queued request of that name (any case): 1, or 0 when none was queued.
int buddy_request_forget(const char* name);
// The opener of the buddy window: toggles it when it exists, else creates it.
void open_buddy_window();

// What the window and the tests read.
const buddy_entry* buddy_slot(int index);
// Sorts the slots by type, then name (any case): online by colour, offline, free.
void sort_buddy_list();
// The scrollbar's maximum: used slots beyond the 16 rows.
int buddy_scroll_max();
int buddy_window_id();
int buddy_add_window_id();
int buddy_change_window_id();
// The accept dialog of a slot (-1 none) and its checkbox widget (-1 none).
int buddy_request_window_id(int slot);
int buddy_request_checkbox_id(int slot);
int queued_buddy_requests();
// The "Requests" box's left edge in the buddy window, and the window's gap.
int buddy_requests_box_left();
int buddy_window_gap();

// Widget ids of the windows.
constexpr uint32_t BUDDY_SCROLLBAR_ID = 1;
constexpr uint32_t BUDDY_ADD_BUTTON_ID = 2;
constexpr uint32_t BUDDY_ADD_FIELD_ID = 3;
constexpr uint32_t BUDDY_ADD_OK_ID = 4;
constexpr uint32_t BUDDY_CHANGE_LIST_ID = 5;
constexpr uint32_t BUDDY_CHANGE_DELETE_ID = 6;
constexpr uint32_t BUDDY_CHANGE_OK_ID = 7;
constexpr uint32_t BUDDY_REQUEST_YES_ID = 8;
constexpr uint32_t BUDDY_REQUEST_NO_ID = 9;
constexpr uint32_t BUDDY_REQUEST_CHECKBOX_ID = 10;
constexpr uint32_t BUDDY_NAME_LABEL_ID = 11;
constexpr uint32_t BUDDY_NAME_FIELD_LABEL_ID = 12;
constexpr uint32_t BUDDY_COLOUR_LABEL_ID = 13;
constexpr uint32_t BUDDY_DELETE_LABEL_ID = 14;
constexpr uint32_t BUDDY_REQUEST_LABEL_ID = 15;
