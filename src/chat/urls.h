// URLs collected from chat.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char browser[120];

void destroy_url_list();

// Adds every web address found in the line to the URL list.
void find_urls_in_text(const char* text, int length);
