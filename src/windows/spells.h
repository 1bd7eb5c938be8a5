// Spells and sigils.
#pragma once

void read_spells_definitions();
