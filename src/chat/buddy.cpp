#include "chat/buddy.h"

void setup_buddy_list() {}
void destroy_buddy_queue() {}
