// What lies under the mouse, found by colour picking: every object that can be picked reports
// itself right after it is drawn. Two methods, chosen by `use_new_selection`: the older one
// reads the pixel under the mouse after each report and takes the last object that changed
// it; the newer one collects the reports of a frame and, at the start of the next, draws them
// again in colours that encode their place in the list, reads the 5 x 5 block around the
// mouse and takes the best-covered entry, so its result lags one frame behind. Main thread
// only; the actor under the mouse is written under the actor registry's lock.
#pragma once

#include <cstdint>

// Selection types of the reports.
enum selection_type : int {
  SELECTION_ACTOR_FIRST = 0,  // 0-2: actors by kind
  SELECTION_ACTOR_LAST = 2,
  SELECTION_3D_OBJECT = 3,
  SELECTION_GROUND = 4,
  SELECTION_TEXT = 5,  // the text over the scene; never selected
};

// Entries one frame's picking colours can tell apart; later reports of a frame are left out.
constexpr int MAX_SELECTION_ENTRIES = 16384;
// The edge of the block read around the mouse.
constexpr int SELECTION_BLOCK = 5;

struct selection_entry {
  int id;
  int type;
};

// Set by the game window on the frames where the selection is to be refreshed.
extern int read_mouse_now;

// Reports a drawn object; 1 when the older method took it as the object under the mouse,
// else 0.
int register_selectable_object(int id, int type);
// The reports collected in the collecting frame, in reporting order.
int selection_entry_count();
const selection_entry* selection_entries();
void clear_selection_entries();

// The kinds of thing under the mouse, as the game window and the action modes name them.
constexpr int SEL_NPC = 0;
constexpr int SEL_PLAYER = 1;
constexpr int SEL_CREATURE = 2;
constexpr int SEL_OBJECT = 3;
constexpr int SEL_GROUND = 4;
constexpr int SEL_NONE = 5;

// The result: the id of the actor or 3D object under the mouse (-1 none, and for an actor id
// of 65536 or more) and its kind (SEL_GROUND when nothing was found). The actor's record goes
// into hovered_actor (actors_list.h).
extern int object_under_mouse;
extern int selection_kind;
// Once per game-window frame, after the camera is placed and before the scene is drawn.
void render_selection_buffer();

// The picking colour of list entry i: red (i >> 6) & 0xFE, green (i * 2) & 0xFF, blue 127,
// alpha 255.
void selection_colour(int entry, uint8_t rgba[4]);
// The entry a read pixel (RGBA) names, or -1 for a pixel no entry was drawn with.
int selection_entry_of_pixel(const uint8_t* rgba);
// The best-covered entry of a 5 x 5 RGBA block (bottom row first, the mouse at its centre)
// among count entries: each pixel adds max(0, 16 - dx^2 * dy^2) to its entry; an entry of a
// type above 3 scores nothing (logged). On equal scores the lowest entry wins; -1 when no
// entry scored above 0.
int best_selection_entry(const uint8_t* block, const selection_entry* entries, int count);
