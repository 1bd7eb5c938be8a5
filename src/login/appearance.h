// The look of a character being made: one of twelve race records (race and sex) with the
// values each allows, the seven appearance values, stepping through them, the change of race
// or sex, the preview actor that shows them on the new-character screen, and the appearance
// bytes of the creation request. The look lives from the first visit of the screen to the end
// of the program. Main thread only; the preview is changed under the actor registry's lock.
#pragma once

#include <cstdint>

struct actor_record;

// The seven attributes, in the order of a race record's lists.
enum appearance_attribute : int {
  APPEARANCE_SKIN = 0,
  APPEARANCE_HAIR = 1,
  APPEARANCE_EYES = 2,
  APPEARANCE_SHIRT = 3,
  APPEARANCE_PANTS = 4,
  APPEARANCE_BOOTS = 5,
  APPEARANCE_HEAD = 6,
};
constexpr int APPEARANCE_ATTRIBUTE_COUNT = 7;
constexpr int RACE_RECORD_COUNT = 12;
constexpr int RACE_COUNT = 6;
// Races by number: record index = 2 x race + sex (male 1).
enum race_number : int { RACE_HUMAN = 0, RACE_ELF = 1, RACE_DWARF = 2, RACE_GNOME = 3, RACE_MORREK = 4, RACE_SKARVEN = 5 };
// A value list holds at most this many values before its end marker.
constexpr int APPEARANCE_LIST_MAX = 254;

struct race_record {
  int actor_type;
  // Values followed by a repeat of the first as end marker; the order is the stepping order.
  const int* lists[APPEARANCE_ATTRIBUTE_COUNT];
  float preview_x, preview_y;  // cells
  float rotation;              // degrees
};

// The record of index 0-11 (an index outside is clamped, so no caller reads past the table).
const race_record& get_race_record(int index);

// The one look being made.
struct newchar_appearance_state {
  int record_index;
  int actor_type;
  int sex;  // 1 male, 0 female
  int values[APPEARANCE_ATTRIBUTE_COUNT];
  actor_record* preview;  // the registry's record, null when none
};
extern newchar_appearance_state newchar_appearance;

// The random source of the random start: the C library's rand unless a test puts its own.
extern int (*appearance_rand)();

// The number of values of a list (up to its end marker, at most APPEARANCE_LIST_MAX).
int appearance_list_length(const int* list);
// The value k steps along a list: entry k mod count.
int appearance_list_value(const int* list, int k);
// The value before (previous) or after the current one, as the arrows step.
int appearance_list_step(const int* list, int value, int previous);
// 1 when the list holds the value.
int appearance_list_holds(const int* list, int value);
// The sex an actor type stands for: above 36 even types are male, below the odd ones.
int sex_of_actor_type(int actor_type);

// Chooses the starting look: always human, elf or dwarf, either sex.
void pick_random_appearance();
// Changes race and/or sex; values the new record does not allow become 0. Nothing when the
// index is the current one; the preview goes so that the next frame makes it anew.
void set_newchar_race_record(int index);
// The gender and race choices of the design panel, over set_newchar_race_record.
void choose_newchar_sex(int male);
void choose_newchar_race(int race);
// Steps one attribute back (previous non-zero) or forward and shows it on the preview.
void appearance_step(int attribute, int previous);

// Makes the preview actor when there is none: your actor, id 0, named by the typed name.
void create_newchar_preview();
// Destroys every actor and forgets the preview.
void discard_newchar_preview();
// The creation request with that name and password and the current look.
void send_newchar_creation(const char* name, const char* password);
