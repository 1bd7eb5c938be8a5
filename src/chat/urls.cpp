#include "chat/urls.h"

char browser[120];

void destroy_url_list() {}
void fill_url_window(int) {}
