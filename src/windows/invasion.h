// The invasion command window.
#pragma once

void destroy_invasion_window();
