#include "world/highlight.h"

// The markers and their drawing come with the highlight code; until then a marker is not
// shown.
void mark_tile_highlight(int, int, int) {}

void render_tile_highlights() {}
