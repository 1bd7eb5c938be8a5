#include "chat/buddy.h"

int buddy_log_notice = 1;

void setup_buddy_list() {}
void destroy_buddy_queue() {}

// The buddy slots come with the buddy window; until then there is nothing to free.
void empty_buddy_list() {}

// The buddy list comes with the buddy window; until then buddy events have no list to change.
void buddy_add_or_update(const char*, int, int) {}
void buddy_remove(const char*, int) {}
// The request queue and its dialogs come with the buddy window.
void queue_buddy_request(const char*) {}
// No request is queued until the request queue exists.
int buddy_request_forget(const char*) { return 0; }
