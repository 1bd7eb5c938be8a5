// The notepad: notes kept in "notes.xml" (or per character), shown in the "Notepad" tab of
// the notepad and URL window. Main thread only.
#pragma once

// The notepad and URL window hands its "Notepad" tab window to this; the notepad is built in
// it (nothing yet: the tab stays empty).
void fill_notepad_window(int window_id);
