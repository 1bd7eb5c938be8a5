// The quick-spells bar.
#pragma once

// Reads the character's quick spells after log-in.
void load_quickspells();
