// Saving all local user data at once: at shutdown, by the auto-save and on request.
#pragma once

void save_local_date();
