// URLs collected from chat.
#pragma once

void destroy_url_list();
