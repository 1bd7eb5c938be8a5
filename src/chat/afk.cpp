#include "chat/afk.h"

uint32_t last_activity_time = 0;
uint32_t auto_away_time = 0;
time_t last_auto_save_time = 0;

void free_pm_log() {}
