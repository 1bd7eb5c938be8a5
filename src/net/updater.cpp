/*
 * Defines the on/off options of both updaters, each initially 1.
 */
#include "net/updater.h"

int autoupdate = 1;
int customupdate = 1;
