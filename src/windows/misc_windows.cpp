/*
 * Gives the module's one option its storage, switched off at start.
 */
#include "windows/misc_windows.h"

int achievements_ctrl_click = 0;
