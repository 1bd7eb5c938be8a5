#include "chat/save_local.h"

#include "config/client_state.h"
#include "config/ini_file.h"

void save_local_date() {
  store_client_state();
  store_character_options_json();
  if (write_ini_on_exit) rewrite_ini_file();
  force_json_user_files();
}

time_t last_local_save_time = 0;
