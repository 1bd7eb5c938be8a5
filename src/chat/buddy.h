// The buddy list and its request queue.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int buddy_log_notice;

void setup_buddy_list();
void destroy_buddy_queue();

// Marks every buddy slot free; at the start of every connection attempt and when the server
// says the list is empty.
void empty_buddy_list();

// BUDDY_EVENT 1: a buddy logged on, changed or was added (type 254 offline).
void buddy_add_or_update(const char* name, int type, int length);
// BUDDY_EVENT 0: the buddy's slot becomes free.
void buddy_remove(const char* name, int length);
// "<name> wants to add you on his/her buddy list": queues the request for an answer.
void queue_buddy_request(const char* name);
// Removes the first queued request of that name (any case): 1, or 0 when none was queued.
int buddy_request_forget(const char* name);
