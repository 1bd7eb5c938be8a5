#include "chat/urls.h"

char browser[120];

void destroy_url_list() {}

// The URL list comes with the URL-window issue; until then addresses are not collected.
void find_urls_in_text(const char*, int) {}
