#include "net/updater.h"


int autoupdate = 1;
int customupdate = 1;
int update_restart_countdown = 0;
int update_root_window_id = -1;

void start_mirror_update() {}
void init_custom_update() {}
void start_custom_update() {}
void stopp_custom_update() {}
void clean_update() {}
void do_handle_update_download(void* data) { (void)data; }
void handle_file_download(void* data) { (void)data; }
