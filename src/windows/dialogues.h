// NPC dialogues.
#pragma once

void cleanup_dialogues();
