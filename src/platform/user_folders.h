// Where the client keeps the user's own files on this platform. Linux follows the XDG
// base-directory convention: the user's data folder is "$XDG_DATA_HOME", or
// "$HOME/.local/share" when that variable is unset, empty or not an absolute path (the
// convention says to ignore a relative one). Reads the environment only; any thread.
#pragma once

#include <cstddef>

// The folder name of the client inside the user's data folder.
#define PLATFORM_USER_FOLDER_NAME "Orvane"
// The user's folder relative to the home folder, used below the data folder when neither
// home nor data home can be used.
#define PLATFORM_FALLBACK_USER_FOLDER ".local/share/" PLATFORM_USER_FOLDER_NAME "/"

// Writes the client's folder in the user's data folder, with a final "/", into out:
// "$XDG_DATA_HOME/Orvane/" or "$HOME/.local/share/Orvane/". 1 on success; 0 (out empty) when
// neither variable gives a folder or the path does not fit in size bytes.
int platform_user_data_dir(char* out, size_t size);
