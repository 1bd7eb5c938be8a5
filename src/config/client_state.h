// Window positions, camera, HUD and window options saved between runs.
#pragma once

void restore_client_state();
