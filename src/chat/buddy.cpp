#include "chat/buddy.h"

int buddy_log_notice = 1;

void setup_buddy_list() {}
void destroy_buddy_queue() {}
