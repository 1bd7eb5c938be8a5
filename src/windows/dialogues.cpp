#include "windows/dialogues.h"

void cleanup_dialogues() {}
