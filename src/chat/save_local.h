// Saving all local user data at once: at shutdown, by the auto-save and on request.
#pragma once

#include <ctime>

void save_local_date();

// When all local data was last saved (seconds since the epoch): at log-in, by the server's
// "You have been saved!" and by the auto-save, which counts from it. 0 from each new
// connection until its log-in: there is nothing to count from yet.
extern time_t last_local_save_time;
// The clock of the save times: seconds since the epoch; tests put their own in.
extern time_t (*local_save_clock)();
