#include "chat/urls.h"

void destroy_url_list() {}
