// Keeps the GL driver that the context loaded mapped until the process ends, in builds with
// the address sanitizer: SDL unloads it at SDL_Quit, and the leak check at exit could then no
// longer name the driver's own leftovers (which the suppression list covers), so they would
// count as the program's. Other builds: nothing. Main thread, after the GL context exists.
#pragma once

void platform_keep_gl_driver_loaded();
