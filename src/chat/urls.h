// URLs collected from chat.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char browser[120];

void destroy_url_list();
