// Opening a web address in the user's browser: the stand-in for the system's open-URL
// service. The address always reaches the browser as one argument of its command line; no
// shell ever reads it. Main thread only; nothing here keeps state beyond the started
// browser, which a detached waiter collects when it ends.
#pragma once

// Opens the address with `browser_program` (a program name looked up in PATH, or a path) when
// that is not empty; otherwise through SDL's URL service, and with "xdg-open" when SDL cannot.
// 1 when a program was started, 0 (logged) when none could be.
int platform_open_url(const char* url, const char* browser_program);
