#include "chat/notepad.h"

void fill_notepad_window(int) {}
