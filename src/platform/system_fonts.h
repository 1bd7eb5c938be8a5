// The system's TrueType font folder, the platform stand-in behind the `ttf_directory`
// option's default. Debian keeps its TrueType packages one folder deep below
// "/usr/share/fonts/truetype" (dejavu/, liberation/, ...), which is exactly the depth the
// font scan descends.
#pragma once

// The default text of `ttf_directory`; a literal so that the option's buffer can start with it.
#define PLATFORM_SYSTEM_FONT_DIR "/usr/share/fonts/truetype"

// The system font folder for this platform (never null).
const char* platform_system_font_dir();
// 1 when the system font folder exists as a folder.
int platform_system_font_dir_exists();
