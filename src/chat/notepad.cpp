#include "chat/notepad.h"

int notepad_notes_changed = 0;

// The notes come with the notepad window; until then nothing is edited and nothing written.
int save_notes() { return 0; }
void fill_notepad_window(int) {}
