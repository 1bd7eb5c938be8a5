#include "chat/urls.h"

#include "engine/logging.h"

char browser[120];

void destroy_url_list() {}
void fill_url_window(int) {}

// The URL list comes with the URL window; until then addresses are not collected.
void find_urls_in_text(const char*, int) {}

// The browser start comes with the URL window; until then the request is logged.
void open_url_in_browser(const char* url) { LOG_INFO("Not opening URL [%s]: no browser support yet", url ? url : ""); }
// No address is listed until the URL list is kept.
int console_url(char*, int) { return 1; }
// The list stays empty until addresses are collected, so there is nothing to open yet.
void open_newest_url() {}
