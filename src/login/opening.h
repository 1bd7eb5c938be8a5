// The opening window: the shared text buffer over the console background while the client
// connects, so that connection messages and the server's greeting can be read. Once the
// connection is up a key or click moves on to the login window; before that it retries the
// connection. Main thread only.
#pragma once

#include <cstdint>

// The opening window's id; -1 while it does not exist.
extern int opening_root_window_id;
// The id of its text box.
constexpr uint32_t OPENING_TEXT_BOX = 1;

// Creates the "Opening" root window once (hidden); returns its id.
int build_opening_window(int width, int height);
// The chat-font lines that fit the window's height.
int opening_lines_fitting();
