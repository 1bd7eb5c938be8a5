// The buddy list and its request queue.
#pragma once

void setup_buddy_list();
void destroy_buddy_queue();
