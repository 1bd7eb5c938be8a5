// URLs collected from chat.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char browser[120];

void destroy_url_list();
// The notepad and URL window hands its "URL list" tab window to this; the list is shown in it
// (nothing yet: the tab stays empty).
void fill_url_window(int window_id);

// Adds every web address found in the line to the URL list.
void find_urls_in_text(const char* text, int length);

// Opens the address in the system browser.
void open_url_in_browser(const char* url);
// The browser key: opens the newest address of the URL list and marks it visited; nothing
// while the list is empty.
void open_newest_url();
// Console "url" with its argument: the URL list in the console, or opens one of it.
int console_url(char* text, int length);
