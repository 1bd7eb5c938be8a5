// Opening a web address in the user's browser: the stand-in for the system's open-URL
// service. The address always reaches the browser as one argument of its command line; no
// shell ever reads it. Main thread only; nothing here keeps state beyond the started
// browser, which a detached waiter collects when it ends.
#pragma once

// Opens the address with `browser_program` (a program name looked up in PATH, or a path) when
// that is not empty, otherwise with the desktop's opener "xdg-open". 1 when the program was
// started, 0 (logged) when it could not be: missing, not executable, not a program.
int platform_open_url(const char* url, const char* browser_program);
