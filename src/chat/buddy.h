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
