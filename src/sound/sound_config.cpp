// The sound configuration file "sound/sound_config.xml", the user's "sound_warnings.txt", the
// tables they fill and the lookups over them. Every message about the configuration is logged
// as an error and begins with the localised `sndconfig` text; a bad value, an unknown name or
// a full table is reported and the rest of the file is still read.
#include "sound/sound_config.h"

#include <libxml/parser.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "sound/sound.h"
#include "ui/map_window.h"
#include "xml/xmlhelper.h"

// Per configuration: emptied by clear_sound_data, filled by read_sound_config_file.
sound_type sound_types[MAX_SOUNDS];
// A sound type index is a position in sound_types below this count. The slot at the count is where
// parse_sound builds its next candidate, so it may hold half-read data, which the name lookup
// never reaches.
int sound_type_count = 0;
sound_sample sound_samples[MAX_SOUND_FILES];
int sound_sample_count = 0;
map_sound_def map_sound_defs[MAX_SOUND_MAPS];
// Unlike the other counts, this one is raised before its slot is filled, so a map definition that
// turns out unusable still counts. Lookups therefore have to cope with an entry that has neither
// file name nor id.
int map_sound_def_count = 0;
background_default background_defaults[MAX_BACKGROUND_DEFAULTS];
int background_default_count = 0;
int crowd_default_sound = -1;
int walking_default_sound = -1;
effect_sound effect_sounds[MAX_SOUND_EFFECTS];
int effect_sound_count = 0;
particle_sound particle_sounds[MAX_SOUND_PARTICLES];
int particle_sound_count = 0;
item_sound item_sounds[MAX_ITEM_SOUNDS];
int item_sound_count = 0;
tile_type_sound tile_type_sounds[MAX_TILE_TYPE_SOUNDS];
int tile_type_sound_count = 0;
// Filled by position from a fixed list of names once all sound types are known; -1 marks a name
// the configuration does not define.
int server_sounds[MAX_SERVER_SOUNDS];
int spell_sounds[MAX_SPELL_SOUNDS];
sound_warning sound_warnings[MAX_SOUND_WARNINGS];
int sound_warning_count = 0;

// Per map: chosen on every map change.
int current_map_sound_def = -1;

namespace {

// Per run: set once a configuration was read, cleared when sound is disabled.
int config_loaded = 0;

constexpr int CONSOLE_CHANNEL = 3;
constexpr int ERROR_COLOUR = 0;
// The longest part of a warnings line that is kept, without the terminator; the line and name
// buffers are one larger.
constexpr int WARNING_LINE_MAX = 127;

// --- Resetting entries ---

void reset_variant(sound_variant* v) {
  // -1 means that the stage has no sample. Intro and outro may stay that way, but parse_variant
  // gives up a variant whose main stage is still -1.
  v->intro = v->main = v->outro = -1;
  v->gain = 1.0f;
}

// These are also the defaults of the file format: parse_sound resets the slot before it reads, so
// a child that is absent or rejected leaves the value set here. Changing one changes how existing
// configurations sound.
void reset_sound_type(sound_type* t) {
  t->name[0] = '\0';
  for (auto& v : t->variants) reset_variant(&v);
  t->variant_count = 0;
  t->stereo = 0;
  t->distance = 100.0f;
  t->positional = 1;
  t->loops = 1;
  t->fadeout_time = 0;
  t->echo_delay = 0;
  t->echo_volume = 50;
  // All 16 bits set, so a type that gives no flags is not limited to any part of the day.
  t->time_of_day_flags = 0xffff;
  t->priority = 5;
  t->category = SOUND_CATEGORY_ENVIRONMENTAL;
}

// A coordinate of -1 means "not given", which is why prepare_boundary and point_in_boundary test
// for -1 and not for a separate flag.
void reset_boundary(sound_boundary* b) {
  b->sound = -1;
  b->crowd = -1;
  b->time_of_day_flags = 0xffff;
  b->is_default = 0;
  for (auto& p : b->points) {
    p.x = p.y = -1;
    p.angle = -1.0;
  }
  b->wrap_corner = -1;
  b->min_x = b->min_y = b->max_x = b->max_y = -1;
}

void reset_map_def(map_sound_def* m) {
  // An id of -1 together with an empty file name is the state of a definition that belongs to no
  // map; find_map_walking_sound checks for just this pair.
  m->id = -1;
  m->file_name[0] = '\0';
  m->name[0] = '\0';
  for (auto& b : m->boundaries) reset_boundary(&b);
  for (auto& b : m->walk_boundaries) reset_boundary(&b);
  m->boundary_count = 0;
  m->walk_boundary_count = 0;
  for (int& d : m->defaults) d = -1;
  m->default_count = 0;
}

void reset_tile_type_sound(tile_type_sound* t) {
  for (int& tile : t->tile_types) tile = -1;
  t->tile_type_count = 0;
  for (auto& a : t->actor_types) {
    a.actor_types[0] = '\0';
    a.sound = -1;
  }
  t->actor_type_count = 0;
  t->default_sound = -1;
}

// --- Reading nodes ---

const char* node_name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }
// Exact match, used for the children of a sound type and of a variant. The other elements go
// through name_is_nocase, so "Distance" inside a sound is unknown while "Crowd" inside the
// defaults is accepted.
bool name_is(const xmlNode* node, const char* word) { return strcmp(node_name(node), word) == 0; }
bool name_is_nocase(const xmlNode* node, const char* word) { return strcasecmp(node_name(node), word) == 0; }

// Takes the array by reference so that its real size is deduced and passed on. A plain pointer
// does not compile here, which is why parse_tile_type calls xml_copy_node_text itself for its heap
// buffer.
template <size_t N>
void text_of(const xmlNode* node, char (&buffer)[N]) {
  xml_copy_node_text(buffer, N, node);
}

// Walks the element children of node. An include (entity reference) inside a definition is
// reported with the message and skipped; text and comments are passed over.
template <typename Handle>
void for_each_child_element(const xmlNode* node, const char* include_message, Handle handle) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ENTITY_REF_NODE) {
      // The message is used as the format string, so it must contain exactly one "%s", for the
      // localised prefix.
      LOG_ERROR(include_message, sndconfig_str);
      continue;
    }
    if (child->type == XML_ELEMENT_NODE) handle(child);
  }
}

// A hexadecimal mask of at most 0xffff into *flags; false (and *flags the value read) else.
bool parse_time_of_day_flags(const char* text, unsigned* flags) {
  // Base 16 accepts the digits with or without "0x". "ffff" gives 65535 and passes; "10000" gives
  // 65536 and fails. Text without any hexadecimal digit gives 0, which passes as an empty mask.
  unsigned long value = strtoul(text, nullptr, 16);
  *flags = static_cast<unsigned>(value);
  return value <= 0xffff;
}

// Comma-separated numbers of at most 4 characters each into out (at most max). A fifth
// character is reported with the text read so far, dropped, and the number collected anew
// from the next character; a number past the table's end ends the list.
struct number_list_messages {
  const char* invalid;   // "%s" sndconfig, "%s" the four characters
  const char* too_many;  // "%s" sndconfig, "%s" the list, then "%d" max when with_max
  bool with_max;
};
// Numbers are added behind those already counted, so the caller must zero the count first, and a
// second list element in the same definition extends the first. Example: "12345,6" reports "1234",
// drops the 5, stores nothing at the comma and ends with the single entry 6.
void parse_number_list(const char* text, int* out, int* count, int max, const number_list_messages& m) {
  char number[5];
  size_t length = 0;
  // Returns false only when the table is full, which ends the whole list. An empty piece, as
  // between two commas or after a trailing comma, is no error and stores nothing.
  auto store = [&]() {
    number[length] = '\0';
    size_t had = length;
    // Cleared before the early returns, so the next number starts from an empty buffer whatever
    // happens to this one.
    length = 0;
    if (had == 0) return true;
    if (*count >= max) {
      if (m.with_max)
        LOG_ERROR(m.too_many, sndconfig_str, text, max);
      else
        LOG_ERROR(m.too_many, sndconfig_str, text);
      return false;
    }
    out[(*count)++] = atoi(number);
    return true;
  };
  for (const char* p = text; *p; ++p) {
    if (*p == ',') {
      if (!store()) return;
    } else if (length == 4) {
      // The four collected characters fill positions 0 to 3; the fifth position is kept for this
      // terminator.
      number[4] = '\0';
      LOG_ERROR(m.invalid, sndconfig_str, number);
      length = 0;
    } else {
      number[length++] = *p;
    }
  }
  // The last number has no comma behind it, so it is stored here. Its result no longer matters
  // because the list is over.
  store();
}

// --- The sound types ---

// The sample entry for a file name, entered on first use; -1 when the table is full.
int register_sound_sample(const char* file_name) {
  // Names are compared without regard to case, so several variants that use one file share one
  // entry, and with it one buffer index.
  for (int i = 0; i < sound_sample_count; ++i)
    if (strcasecmp(sound_samples[i].file_name, file_name) == 0) return i;
  if (sound_sample_count >= MAX_SOUND_FILES) {
    LOG_ERROR("%s: Too many sound files loaded!", sndconfig_str);
    return -1;
  }
  sound_sample* sample = &sound_samples[sound_sample_count];
  strcpy_capped(sample->file_name, file_name, sizeof(sample->file_name));
  // No buffer belongs to the sample yet; registering a file only records its name.
  sample->buffer = -1;
  return sound_sample_count++;
}

// The sample of a stage: the current one when it is already set, else the named file when
// it is a legal name that exists on disk, else -1.
int set_variant_stage(int current, const char* stage_word, const char* file_name) {
  // A stage given twice keeps its first file. That also means a repeated main stage cannot disable
  // a variant that already has one.
  if (current >= 0 && sound_samples[current].file_name[0]) {
    LOG_ERROR("%s: %s stage file already set!", sndconfig_str, stage_word);
    return current;
  }
  // Sample names come from data files that updates may replace: they never leave the data
  // folder.
  if (!file_name_is_legal(file_name)) return -1;
  char path[128];
  snprintf_capped(path, sizeof(path), "./%s", file_name);
  // The file must exist when the configuration is read. A missing one yields -1, which costs an
  // intro or outro only that stage but costs a main stage the whole variant.
  if (path_exists_on_disk(path) != 1) {
    LOG_ERROR("%s: %s stage file does not exist! %s", sndconfig_str, stage_word, file_name);
    return -1;
  }
  return register_sound_sample(file_name);
}

// The variant is built in the slot at variant_count and counted only at the very end. Every early
// return leaves the count alone, so the next variant of this type reuses the slot.
void parse_variant(sound_type* type, const xmlNode* node) {
  if (type->variant_count >= MAX_SOUND_VARIANTS) {
    LOG_ERROR("%s: Too many sound variants defined for this sound type: %s", sndconfig_str, type->name);
    return;
  }
  sound_variant* v = &type->variants[type->variant_count];
  reset_variant(v);
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ENTITY_REF_NODE) {
      LOG_ERROR("%s: Include not allowed in variant sound def", sndconfig_str);
      continue;
    }
    if (child->type != XML_ELEMENT_NODE) continue;
    char value[50];
    text_of(child, value);
    if (name_is(child, "intro_sound")) {
      v->intro = set_variant_stage(v->intro, "Intro", value);
    } else if (name_is(child, "main_sound")) {
      v->main = set_variant_stage(v->main, "Main", value);
      // A main stage that was named but could not be used ends the variant at once; the children
      // after it are not read.
      if (v->main < 0) {
        LOG_ERROR("%s: We do not have a main stage file so this variant for sound type '%s' is disabled",
                  sndconfig_str, type->name);
        reset_variant(v);
        return;
      }
    } else if (name_is(child, "outro_sound")) {
      v->outro = set_variant_stage(v->outro, "Outro", value);
    } else if (name_is(child, "gain")) {
      // atof returns 0 for text that is not a number, so the test for a positive gain rejects such
      // text as well as zero and negative values. The default of 1.0 then stays.
      float gain = static_cast<float>(atof(value));
      if (gain > 0.0f)
        v->gain = gain;
      else
        LOG_ERROR("%s: Invalid gain = %s in '%s'", sndconfig_str, value, type->name);
    }
  }
  // Reached with no main stage only when the element had no main_sound child at all, because a
  // failed one has already returned above.
  if (v->main < 0) {
    LOG_ERROR("%s: Main stage not defined! A sound variant for this type is disabled: %s", sndconfig_str, type->name);
    reset_variant(v);
    return;
  }
  ++type->variant_count;
}

// An integer child of a sound type that must lie in [low, high].
bool int_in_range(const char* text, int low, int high, int* out) {
  *out = atoi(text);
  // The value is written even when it is out of range, since the callers print it in their error
  // messages.
  return *out >= low && *out <= high;
}

// The entry with the null name ends the table; the search loop in parse_sound_child stops there,
// so new words must go before it.
const xml_name_value category_words[] = {
    {"environmental", SOUND_CATEGORY_ENVIRONMENTAL}, {"map", SOUND_CATEGORY_MAP},
    {"actor", SOUND_CATEGORY_ACTOR},                 {"walking", SOUND_CATEGORY_WALKING},
    {"crowd", SOUND_CATEGORY_CROWD},                 {"gamewin", SOUND_CATEGORY_GAMEWIN},
    {"warnings", SOUND_CATEGORY_WARNINGS},           {"client", SOUND_CATEGORY_CLIENT},
    {nullptr, 0},
};

void parse_sound_child(sound_type* t, const xmlNode* child) {
  char value[50];
  text_of(child, value);
  int n = 0;
  // The largest int, so a range check up to it rejects nothing but negative numbers.
  constexpr int no_limit = 0x7fffffff;
  if (name_is(child, "variant")) {
    parse_variant(t, child);
  } else if (name_is(child, "stereo")) {
    if (int_in_range(value, 0, 1, &n)) t->stereo = n;
    else LOG_ERROR("%s: stereo = %d in '%s'", sndconfig_str, n, t->name);
  } else if (name_is(child, "distance")) {
    float d = static_cast<float>(atof(value));
    // The distance must be above zero; on zero, negative or non-numeric text the default of 100
    // stays in force.
    if (d > 0.0f) t->distance = d;
    else LOG_ERROR("%s: distance = %f in '%s'", sndconfig_str, static_cast<double>(d), t->name);
  } else if (name_is(child, "positional")) {
    if (int_in_range(value, 0, 1, &n)) t->positional = n;
    else LOG_ERROR("%s: positional = %d in '%s'", sndconfig_str, n, t->name);
  } else if (name_is(child, "loops")) {
    if (int_in_range(value, 0, no_limit, &n)) t->loops = n;
    else LOG_ERROR("%s: loops = %d in '%s'", sndconfig_str, n, t->name);
  } else if (name_is(child, "fadeout_time")) {
    if (int_in_range(value, 0, no_limit, &n)) t->fadeout_time = n;
    else LOG_ERROR("%s: fadeout_time = %d in '%s'", sndconfig_str, n, t->name);
  } else if (name_is(child, "echo_delay")) {
    if (int_in_range(value, 0, no_limit, &n)) t->echo_delay = n;
    else LOG_ERROR("%s: echo_delay = %d in '%s'", sndconfig_str, n, t->name);
  } else if (name_is(child, "echo_volume")) {
    if (int_in_range(value, 0, no_limit, &n)) t->echo_volume = n;
    else LOG_ERROR("%s: echo_volume = %d in '%s'", sndconfig_str, n, t->name);
  } else if (name_is(child, "time_of_day_flags")) {
    // Kept in a local first: the parser writes the value even when it rejects it, and a rejected
    // mask must not reach the type.
    unsigned flags = 0;
    if (parse_time_of_day_flags(value, &flags)) t->time_of_day_flags = static_cast<int>(flags);
    else LOG_ERROR("%s: time_of_the_day_flags = 0x%x in '%s'", sndconfig_str, flags, t->name);
  } else if (name_is(child, "priority")) {
    if (int_in_range(value, 0, no_limit, &n)) t->priority = n;
    else LOG_ERROR("%s: priority = %d in '%s'", sndconfig_str, n, t->name);
  } else if (name_is(child, "type")) {
    int category = -1;
    for (const xml_name_value* w = category_words; w->name; ++w)
      if (strcasecmp(w->name, value) == 0) category = w->value;
    if (category > 0) t->category = category;
    else LOG_ERROR("%s: Unknown type '%s' for sound '%s'", sndconfig_str, value, t->name);
  } else {
    // An unknown child is only reported. The sound type itself stays usable as long as it has a
    // variant.
    LOG_ERROR("%s: Unknown attribute '%s' for sound '%s'", sndconfig_str, node_name(child), t->name);
  }
}

// The type is built in the slot at the count and becomes visible to find_sound_type_by_name only
// when the count is raised at the end. The position it gets is the index that maps, items, effects
// and warnings store, so entries must not be moved afterwards.
void parse_sound(const xmlNode* node) {
  if (sound_type_count >= MAX_SOUNDS) {
    LOG_ERROR("%s: Maximum number of sounds (%d) reached!", sndconfig_str, MAX_SOUNDS);
    return;
  }
  sound_type* t = &sound_types[sound_type_count];
  reset_sound_type(t);
  const char* name = xml_attr_string(node, "name");
  if (!name[0]) {
    LOG_ERROR("%s: sound has no name", sndconfig_str);
    return;
  }
  // Copied before the children are read, because their error messages print the name.
  strcpy_capped(t->name, name, sizeof(t->name));
  for_each_child_element(node, "%s: Include not allowed in sound def",
                         [&](const xmlNode* child) { parse_sound_child(t, child); });
  if (t->variant_count == 0) {
    // The slot goes back: the next sound type takes it.
    LOG_ERROR("%s: No sound variants defined! This sound type is disabled: %s", sndconfig_str, t->name);
    reset_sound_type(t);
    return;
  }
  // From here on the name can be found. Two types with the same name both take a slot, but a
  // lookup by name returns the earlier one.
  ++sound_type_count;
}

// --- Defaults ---

void parse_background_default(const xmlNode* node) {
  if (background_default_count >= MAX_BACKGROUND_DEFAULTS) {
    LOG_ERROR("%s: Maximum number of background defaults reached!", sndconfig_str);
    return;
  }
  // Collected in a local, so a rejected default never touches the table.
  background_default d = {-1, 0xffff, 0};
  for_each_child_element(node, "%s: Include not allowed in defaults sound def", [&](const xmlNode* child) {
    char value[40];
    text_of(child, value);
    if (name_is_nocase(child, "time_of_day_flags")) {
      unsigned flags = 0;
      if (parse_time_of_day_flags(value, &flags)) d.time_of_day_flags = static_cast<int>(flags);
      else LOG_ERROR("%s: time_of_the_day_flags = 0x%x in background default", sndconfig_str, flags);
    } else if (name_is_nocase(child, "map_type")) {
      int map_type = atoi(value);
      if (map_type >= 0) d.map_type = map_type;
      else LOG_ERROR("%s: Unknown map_type %s in background default", sndconfig_str, value);
    } else if (name_is_nocase(child, "sound")) {
      d.sound = find_sound_type_by_name(value);
      if (d.sound < 0) LOG_ERROR("%s: Unknown sound %s in background default", sndconfig_str, value);
    }
  });
  bool conflicting = false;
  // Two defaults clash when they are for the same map type and share at least one time bit. Masks
  // 0x00ff and 0x0f00 have no common bit and can stand side by side; 0x00ff and 0x0080 share
  // 0x0080, so the later one is refused.
  for (int i = 0; i < background_default_count; ++i)
    if (background_defaults[i].map_type == d.map_type && (background_defaults[i].time_of_day_flags & d.time_of_day_flags))
      conflicting = true;
  // A default without a known sound ends here too, whether the sound child was missing or named a
  // type that does not exist.
  if (d.sound < 0 || conflicting) {
    LOG_ERROR("%s: invalid/conflicting background defaults found!", sndconfig_str);
    return;
  }
  background_defaults[background_default_count++] = d;
}

void parse_defaults(const xmlNode* node) {
  for_each_child_element(node, "%s: Include not allowed in defaults sound def", [](const xmlNode* child) {
    char value[40];
    text_of(child, value);
    if (name_is_nocase(child, "crowd")) {
      // A repeated element overwrites the earlier one, even with -1 when its name is unknown. The
      // sound type must already have been read at this point.
      crowd_default_sound = find_sound_type_by_name(value);
      if (crowd_default_sound < 0) LOG_ERROR("%s: Unknown sound %s for crowd default", sndconfig_str, value);
    } else if (name_is_nocase(child, "walking")) {
      walking_default_sound = find_sound_type_by_name(value);
      if (walking_default_sound < 0) LOG_ERROR("%s: Unknown sound %s for walking default", sndconfig_str, value);
    } else if (name_is_nocase(child, "background")) {
      parse_background_default(child);
    }
  });
}

// --- Map sound areas ---

// Two numbers separated by a comma, x first, each of at most 5 characters: a comma or a
// sixth character ends the first (the sixth itself is dropped), the next separator ends the
// reading. Text without a separator leaves the point as it was.
void parse_point_coordinates(const char* text, sound_boundary_point* point) {
  // Five characters and a terminator per number. Both start empty, so a missing second number
  // becomes 0: "12," gives the point (12, 0).
  char numbers[2][6] = {"", ""};
  int which = 0;
  int length = 0;
  bool separated = false;
  for (const char* p = text; *p; ++p) {
    // Example: "120,45" ends the first number at the comma and gives (120, 45). In "1234567" the 6
    // takes the place of the separator and is dropped, which gives (12345, 7).
    if (*p == ',' || length == 5) {
      numbers[which][length] = '\0';
      separated = true;
      if (++which == 2) break;
      length = 0;
      continue;
    }
    numbers[which][length++] = *p;
  }
  // After the second separator which is 2 and both numbers are already terminated; without this
  // test the write would land behind the array.
  if (which < 2) numbers[which][length] = '\0';
  if (!separated) {
    LOG_ERROR("%s: Error parsing coordinates", sndconfig_str);
    return;
  }
  point->x = atoi(numbers[0]);
  point->y = atoi(numbers[1]);
}

// Tells a point that was left out from one that was started: (5, -1) is given but not complete,
// and prepare_boundary rejects a non-default boundary that has such a point.
bool point_given(const sound_boundary_point& p) { return p.x != -1 || p.y != -1; }
bool point_complete(const sound_boundary_point& p) { return p.x != -1 && p.y != -1; }

// The angle of (x, y) seen from corner i (1-4) of the boundary. The constants are the
// configuration's own, not pi/2 and 2 pi: the stored edge angles were made with them.
double boundary_corner_angle(int x, int y, int corner, const sound_boundary* b) {
  // Corners are numbered from 1, as in the configuration, while the points array starts at 0.
  const sound_boundary_point& c = b->points[corner - 1];
  double dx = x - c.x;
  double dy = y - c.y;
  double first = 0.0;
  double second = 0.0;
  // Each corner has its own zero direction, a quarter turn from that of the corner before it:
  // towards -y for corner 1, -x for corner 2, +y for corner 3 and +x for corner 4. This lets one
  // comparison, angle against stored edge angle, serve all four sides.
  switch (corner) {
    case 1: first = dx; second = -dy; break;
    case 2: first = -dy; second = -dx; break;
    case 3: first = -dx; second = dy; break;
    default: first = dy; second = dx; break;
  }
  double angle;
  // Exactly sideways of the zero direction the rounded constant replaces atan2. Seen from corner 1
  // at (10, 10), the point (20, 10) has first = 10 and second = 0 and gets 1.57075.
  if (first != 0.0 && second == 0.0)
    angle = first > 0.0 ? 1.57075 : -1.57075;
  else
    angle = atan2(first, second);
  // Brings negative angles into the positive turn. From corner 1 at (10, 10), the point (0, 10)
  // has first = -10 and ends at -1.57075 + 6.283 = 4.71225.
  if (first < 0.0) angle += 6.283;
  return angle;
}

// Both corner and point count from 1. The stored edge angles come from the same function as the
// angles tested later, so the rounding is the same on both sides of the comparison.
double corner_angle_of_point(const sound_boundary* b, int corner, int point) {
  return boundary_corner_angle(b->points[point - 1].x, b->points[point - 1].y, corner, b);
}

// Validates a boundary and computes its box and edge angles: 1 accepted, 0 rejected.
int prepare_boundary(sound_boundary* b, const char* map_name) {
  sound_boundary_point* p = b->points;
  // A default boundary is accepted without a box or angles. Its box stays at -1, which does no
  // harm because point_in_boundary answers 0 for it before looking at the box.
  if (b->is_default) {
    if (point_given(p[0]) || point_given(p[1]) || point_given(p[2]) || point_given(p[3]))
      LOG_ERROR("Warning: Points defined for default boundary. Points will be ignored.\n");
    return 1;
  }
  static const char* const missing =
      "%s: Point missing for boundary in map '%s'. Non-default boundaries must contain 2 or 4 points.";
  // The first two points are needed in either form: as opposite corners of a box, or as the first
  // two of four corners.
  if (!point_complete(p[0]) || !point_complete(p[1])) {
    LOG_ERROR(missing, sndconfig_str, map_name);
    return 0;
  }
  b->min_x = b->max_x = p[0].x;
  b->min_y = b->max_y = p[0].y;
  for (int i = 1; i < 4; ++i) {
    // Points that were not given hold -1 and would pull the minimum down to -1, so negative
    // coordinates are left out of the box.
    if (p[i].x < 0 || p[i].y < 0) continue;
    if (p[i].x < b->min_x) b->min_x = p[i].x;
    if (p[i].x > b->max_x) b->max_x = p[i].x;
    if (p[i].y < b->min_y) b->min_y = p[i].y;
    if (p[i].y > b->max_y) b->max_y = p[i].y;
  }
  // Two points describe an upright rectangle, and the box just computed is the whole test. No
  // angles are needed.
  if (!point_given(p[2]) && !point_given(p[3])) return 1;
  // Three points, or a third or fourth with one coordinate missing, describe neither form.
  if (!point_complete(p[2]) || !point_complete(p[3])) {
    LOG_ERROR(missing, sndconfig_str, map_name);
    return 0;
  }
  // Four corners that form an upright rectangle in this order are turned into the two-point form.
  // Example: (10,10), (10,20), (30,20), (30,10) is stored as (10,10) and (30,20), and the box test
  // alone decides.
  if (p[0].x == b->min_x && p[0].y == b->min_y && p[1].x == b->min_x && p[1].y == b->max_y && p[2].x == b->max_x &&
      p[2].y == b->max_y && p[3].x == b->max_x && p[3].y == b->min_y) {
    p[1].x = b->max_x;
    p[1].y = b->max_y;
    // The -1 values are what makes point_in_boundary stop after the box test.
    p[2].x = p[2].y = p[3].x = p[3].y = -1;
    return 1;
  }
  // Each corner stores the direction of the edge to the next corner, the fourth one back to the
  // first. A point whose angle from that corner is larger lies beyond the edge.
  p[0].angle = corner_angle_of_point(b, 1, 2);
  p[1].angle = corner_angle_of_point(b, 2, 3);
  p[2].angle = corner_angle_of_point(b, 3, 4);
  p[3].angle = corner_angle_of_point(b, 4, 1);
  b->wrap_corner = -1;
  if (corner_angle_of_point(b, 4, 2) > p[3].angle) b->wrap_corner = 0;
  if (corner_angle_of_point(b, 1, 3) > p[0].angle) b->wrap_corner = 1;
  if (corner_angle_of_point(b, 2, 4) > p[1].angle) b->wrap_corner = 2;
  if (corner_angle_of_point(b, 3, 1) > p[2].angle) b->wrap_corner = 3;
  return 1;
}

void parse_boundary(map_sound_def* m, const xmlNode* node, bool walk) {
  // Map and walk boundaries share this parser. The pointer picks the count to raise, and the same
  // choice picks the array below, so the two must stay in step.
  int* count = walk ? &m->walk_boundary_count : &m->boundary_count;
  if (*count >= (walk ? MAX_WALK_BOUNDARIES : MAX_SOUND_BOUNDARIES)) {
    if (walk)
      LOG_ERROR("%s: reached max walk boundaries for map '%s'", sndconfig_str, m->name);
    else
      LOG_ERROR("%s: reached max boundaries for map '%s'", sndconfig_str, m->name);
    return;
  }
  sound_boundary* b = (walk ? m->walk_boundaries : m->boundaries) + *count;
  // The slot may hold values from a boundary that was read before, so it starts from the "nothing
  // given" state.
  reset_boundary(b);
  for_each_child_element(node, "%s: Include not allowed in map sound def", [&](const xmlNode* child) {
    char value[50];
    text_of(child, value);
    if (!walk && name_is_nocase(child, "background")) {
      b->sound = find_sound_type_by_name(value);
      if (b->sound < 0)
        LOG_ERROR("%s: background sound not found for map boundary type '%s' in map '%s'", sndconfig_str, value,
                  m->name);
    } else if (!walk && name_is_nocase(child, "crowd")) {
      b->crowd = find_sound_type_by_name(value);
      if (b->crowd < 0)
        LOG_ERROR("%s: crowd sound not found for map boundary type '%s' in map '%s'", sndconfig_str, value, m->name);
    } else if (walk && name_is_nocase(child, "sound")) {
      b->sound = find_sound_type_by_name(value);
      if (b->sound < 0)
        LOG_ERROR("%s: sound not found for walk boundary type '%s' in map '%s'", sndconfig_str, value, m->name);
    } else if (name_is_nocase(child, "time_of_day_flags")) {
      unsigned flags = 0;
      if (parse_time_of_day_flags(value, &flags))
        b->time_of_day_flags = static_cast<int>(flags);
      else if (walk)
        LOG_ERROR("%s: time_of_day flags (%s) invalid for walk boundary in map '%s'", sndconfig_str, value, m->name);
      else
        LOG_ERROR("%s: time_of_day flags (%s) invalid for map boundary in map '%s'", sndconfig_str, value, m->name);
    } else if (!walk && name_is_nocase(child, "is_default")) {
      int n = 0;
      if (!int_in_range(value, 0, 1, &n)) {
        LOG_ERROR("%s: is_default setting (%s) invalid for map boundary in map '%s'", sndconfig_str, value, m->name);
      } else {
        // Testing the old flag keeps a repeated is_default child from listing the same boundary
        // twice. The index listed is the current count, which is the place this boundary takes
        // once it is accepted.
        if (n == 1 && !b->is_default) {
          if (m->default_count >= MAX_MAP_BOUNDARY_DEFAULTS)
            LOG_ERROR("%s: Maximum defaults reached for map '%s'", sndconfig_str, m->name);
          else
            m->defaults[m->default_count++] = *count;
        }
        b->is_default = n;
      }
    } else {
      // The points are read the same way for both kinds of boundary. A child with any other name
      // is passed over without a message.
      static const char* const point_words[4] = {"point1", "point2", "point3", "point4"};
      for (int i = 0; i < 4; ++i)
        if (name_is_nocase(child, point_words[i])) parse_point_coordinates(value, &b->points[i]);
    }
  });
  // Checked only after all children are read, because points and is_default may come in any order.
  // A rejected boundary is reset and its slot is used again.
  if (prepare_boundary(b, m->name))
    ++*count;
  else
    reset_boundary(b);
}

void parse_map(const xmlNode* node) {
  if (map_sound_def_count >= MAX_SOUND_MAPS) {
    LOG_ERROR("%s: Maximum number of maps reached!", sndconfig_str);
    return;
  }
  // Taken and counted before the attributes are read. A definition given up below therefore keeps
  // its place, with no file name and a negative id.
  map_sound_def* m = &map_sound_defs[map_sound_def_count++];
  reset_map_def(m);
  strcpy_capped(m->file_name, xml_attr_string(node, "file_name"), sizeof(m->file_name));
  m->id = xml_attr_int(node, "id");
  strcpy_capped(m->name, xml_attr_string(node, "name"), sizeof(m->name));
  // One of the two is enough: select_map_sound_def matches by file name or by id.
  if (!m->file_name[0] && m->id < 0) {
    // The slot stays taken; it matches no map.
    LOG_ERROR("%s: map has no file_name or id", sndconfig_str);
    return;
  }
  for_each_child_element(node, "%s: Include not allowed in map sound def", [&](const xmlNode* child) {
    if (name_is_nocase(child, "boundary_def"))
      parse_boundary(m, child, false);
    else if (name_is_nocase(child, "walk_boundary_def"))
      parse_boundary(m, child, true);
    else
      LOG_ERROR("%s: Boundary definition expected. Found: %s", sndconfig_str, node_name(child));
  });
}

// --- Effects, particles, items, tile types, spell effects ---

void parse_effect(const xmlNode* node) {
  if (effect_sound_count >= MAX_SOUND_EFFECTS) {
    LOG_ERROR("%s: Maximum number of effects reached!", sndconfig_str);
    return;
  }
  // The entry is counted at the end even if its sound is unknown. It then holds -1, and
  // find_effect_sound returns that -1 for its id without looking at later entries.
  effect_sound* e = &effect_sounds[effect_sound_count];
  e->id = 0;
  e->sound = -1;
  for_each_child_element(node, "%s: Include not allowed in effect sound def", [&](const xmlNode* child) {
    if (name_is_nocase(child, "id")) {
      char value[50];
      text_of(child, value);
      e->id = static_cast<int>(atof(value));
    } else if (name_is_nocase(child, "sound")) {
      char value[40];
      text_of(child, value);
      e->sound = find_sound_type_by_name(value);
      // The id printed is the one read so far, so it shows 0 when the sound child comes before the
      // id child.
      if (e->sound < 0) LOG_ERROR("%s: Unknown sound %s for effect %d", sndconfig_str, value, e->id);
    }
  });
  ++effect_sound_count;
}

void parse_particle(const xmlNode* node) {
  if (particle_sound_count >= MAX_SOUND_PARTICLES) {
    LOG_ERROR("%s: Maximum number of particles reached!", sndconfig_str);
    return;
  }
  particle_sound* p = &particle_sounds[particle_sound_count];
  p->file[0] = '\0';
  p->sound = -1;
  for_each_child_element(node, "%s: Include not allowed in particle sound def", [&](const xmlNode* child) {
    if (name_is_nocase(child, "file")) {
      // Read straight into the entry. The name must be written without folder and extension,
      // because find_particle_sound strips both from the path before comparing.
      text_of(child, p->file);
    } else if (name_is_nocase(child, "sound")) {
      char value[40];
      text_of(child, value);
      p->sound = find_sound_type_by_name(value);
      if (p->sound < 0) LOG_ERROR("%s: Unknown sound %s for particle %s", sndconfig_str, value, p->file);
    }
  });
  ++particle_sound_count;
}

void parse_item(const xmlNode* node) {
  if (item_sound_count >= MAX_ITEM_SOUNDS) {
    LOG_ERROR("%s: Too many item sounds defined.", sndconfig_str);
    return;
  }
  item_sound* item = &item_sounds[item_sound_count];
  for (int& id : item->image_ids) id = -1;
  // parse_number_list appends at this count, so it has to be zero before the children are read.
  item->image_id_count = 0;
  item->sound = -1;
  // The last field must agree with the second text: false because it has no "%d" for the table
  // size. A mismatch would pass the wrong arguments to the log call.
  static const number_list_messages messages = {"%s: Invalid image id defined for item sound: %s...",
                                                "%s: Too many image ids defined for item sound: %s", false};
  for_each_child_element(node, "%s: Include not allowed in item sound def", [&](const xmlNode* child) {
    char value[100];
    text_of(child, value);
    if (name_is_nocase(child, "image_ids")) {
      parse_number_list(value, item->image_ids, &item->image_id_count, MAX_ITEM_SOUND_IMAGE_IDS, messages);
    } else if (name_is_nocase(child, "sound")) {
      item->sound = find_sound_type_by_name(value);
      if (item->sound < 0) LOG_ERROR("%s: Unknown sound %s for item sound", sndconfig_str, value);
    }
  });
  ++item_sound_count;
}

void parse_tile_type(const xmlNode* node) {
  if (tile_type_sound_count >= MAX_TILE_TYPE_SOUNDS) {
    LOG_ERROR("%s: Too many tile type sounds defined.", sndconfig_str);
    return;
  }
  tile_type_sound* t = &tile_type_sounds[tile_type_sound_count];
  reset_tile_type_sound(t);
  static const number_list_messages messages = {"%s: Invalid tile type defined for tile type sound: %s...",
                                                "%s: Too many tile types defined for tile type sound: %s, max: %d",
                                                true};
  for_each_child_element(node, "%s: Include not allowed in tile type sound def", [&](const xmlNode* child) {
    // Heap room for the long values: this runs inside the parser's own deep stack.
    std::vector<char> value(1024);
    xml_copy_node_text(value.data(), value.size(), child);
    if (name_is_nocase(child, "tiles")) {
      parse_number_list(value.data(), t->tile_types, &t->tile_type_count, MAX_SOUND_TILE_TYPES, messages);
    } else if (name_is_nocase(child, "actor_types")) {
      // The sound comes from the attribute, while the text of the element is the list of actor
      // types it is for.
      const char* sound_name = xml_attr_string(child, "sound");
      int sound = find_sound_type_by_name(sound_name);
      if (sound < 0) LOG_ERROR("%s: Unknown sound %s for tile type sound", sndconfig_str, sound_name);
      // Entries past the table's end are dropped without a message.
      if (t->actor_type_count < MAX_TILE_ACTOR_TYPES) {
        tile_actor_sound* a = &t->actor_types[t->actor_type_count++];
        strcpy_capped(a->actor_types, value.data(), sizeof(a->actor_types));
        // Stored even when it is -1. find_tile_walking_sound then returns -1 for these actors and
        // does not fall back to the default of the tile type.
        a->sound = sound;
      }
    } else if (name_is_nocase(child, "default")) {
      t->default_sound = find_sound_type_by_name(value.data());
      if (t->default_sound < 0)
        LOG_ERROR("%s: Unknown default sound %s for tile type sound", sndconfig_str, value.data());
    }
  });
  ++tile_type_sound_count;
}

void parse_spell_effect(const xmlNode* node) {
  // Here the text of the element itself is the value, so an include anywhere in it rejects the
  // whole element, where the other parsers skip just the include.
  for (const xmlNode* child = node->children; child; child = child->next)
    if (child->type == XML_ENTITY_REF_NODE) {
      LOG_ERROR("%s: Include not allowed in spell effect sound def", sndconfig_str);
      return;
    }
  char value[100];
  text_of(node, value);
  int id = xml_attr_int(node, "id");
  // The id is used directly as the array index, so it must be checked before the write below.
  if (id < 0 || id >= MAX_SPELL_SOUNDS) {
    LOG_ERROR("%s: Unknown spell effect ID %d for spell effect sound", sndconfig_str, id);
    return;
  }
  // A later element with the same id replaces the earlier sound, also with -1 when its name is
  // unknown.
  spell_sounds[id] = find_sound_type_by_name(value);
  if (spell_sounds[id] < 0) LOG_ERROR("%s: Unknown sound %s for spell effect sound", sndconfig_str, value);
}

// --- The document ---

// The root's children in document order; an include among them stands for its content.
void parse_root_children(const xmlNode* first) {
  // The order of the file matters: names are turned into indices as they are read, so a sound must
  // stand before the defaults, maps, effects, items and tiles that name it. Included content is
  // read in place by recursion and follows the same rule.
  for (const xmlNode* node = first; node; node = node->next) {
    if (node->type == XML_ENTITY_REF_NODE) {
      // The reference's child is the entity declaration, whose children are the content.
      if (node->children) parse_root_children(node->children->children);
      continue;
    }
    if (node->type != XML_ELEMENT_NODE) continue;
    if (name_is_nocase(node, "sound"))
      parse_sound(node);
    else if (name_is_nocase(node, "defaults"))
      parse_defaults(node);
    else if (name_is_nocase(node, "map"))
      parse_map(node);
    else if (name_is_nocase(node, "effect"))
      parse_effect(node);
    else if (name_is_nocase(node, "particle"))
      parse_particle(node);
    else if (name_is_nocase(node, "item"))
      parse_item(node);
    else if (name_is_nocase(node, "tile_type"))
      parse_tile_type(node);
    else if (name_is_nocase(node, "spell_effect"))
      parse_spell_effect(node);
    else
      LOG_ERROR("%s: Unknown element found: %s", sndconfig_str, node_name(node));
  }
}

void setup_server_sounds() {
  static const char* const names[MAX_SERVER_SOUNDS] = {"Rain",     "Teleport_in", "Teleport_out", "Teleporter",
                                                       "Thunder1", "Thunder2",    "Thunder3",     "Thunder4",
                                                       "Thunder5", "FireBig"};
  // The position of a name in the list is its index in server_sounds, so names must not be
  // reordered. It can run only after the sound types are read, as it looks them up.
  for (int i = 0; i < MAX_SERVER_SOUNDS; ++i) server_sounds[i] = find_sound_type_by_name(names[i]);
}

// Includes of the configuration read only data files the file system knows, by legal names.
xmlDoc* parse_config_document(const char* path) { return xml_read_with_includes(path, sndconfig_str); }

// --- Warnings ---

// One line "sound = text" of the warnings file; 0 when the list is full and reading stops.
int parse_sound_warning_line(const char* line) {
  // A comment is recognised only by a '#' in the very first column.
  if (!line[0] || line[0] == '#') return 1;
  // The first '=' splits the line, so the warning text may contain further ones.
  const char* equals = strchr(line, '=');
  if (!equals) {
    LOG_ERROR("Invalid sound warning declared: %s. Expected format 'sound = string'.", line);
    return 1;
  }
  char sound_name[WARNING_LINE_MAX + 1];
  strncpy_capped(sound_name, line, sizeof(sound_name), static_cast<size_t>(equals - line));
  // Removes the blanks before the '='; those at the start of the line stay part of the name. The
  // cast is needed because isspace is undefined for negative char values, which bytes above 127
  // can be. "Hit  = you are hit" gives the name "Hit" and the text "you are hit".
  for (size_t n = strlen(sound_name); n > 0 && isspace(static_cast<unsigned char>(sound_name[n - 1])); --n)
    sound_name[n - 1] = '\0';
  const char* text = equals + 1;
  while (*text && isspace(static_cast<unsigned char>(*text))) ++text;
  // An empty text is found in every chat line: the sound would play for each.
  if (!*text) {
    LOG_ERROR("Sound warning without a text skipped: %s", line);
    return 1;
  }
  char warning_text[256];
  strcpy_capped(warning_text, text, sizeof(warning_text));
  // The first line with a given text wins, whatever its case. A repeated text is skipped quietly,
  // before its sound name is even looked up.
  for (int i = 0; i < sound_warning_count; ++i)
    if (strcasecmp(sound_warnings[i].text, warning_text) == 0) return 1;
  int sound = find_sound_type_by_name(sound_name);
  if (sound < 0) {
    LOG_ERROR("Sound not found for sound warning: %s", line);
    return 1;
  }
  // Returning 0 makes load_sound_warnings_list drop the rest of the file, so a full list is
  // reported once and not for each line left.
  if (sound_warning_count >= MAX_SOUND_WARNINGS) {
    LOG_ERROR("Sound warning list is full. %d warnings loaded.", sound_warning_count);
    return 0;
  }
  sound_warning* w = &sound_warnings[sound_warning_count++];
  w->sound = sound;
  strcpy_capped(w->text, warning_text, sizeof(w->text));
  return 1;
}

}  // namespace

// --- Loading ---

int read_sound_config_file(const char* path) {
  // Disabled sound or a missing file is no error: nothing is logged and the tables keep what they
  // had.
  if (disable_sound || !vfs_exists(path)) return 0;
  // The document is parsed before the lock is taken, and a file that does not parse leaves the
  // tables untouched.
  xmlDoc* doc = parse_config_document(path);
  if (!doc) {
    char message[200];
    snprintf_capped(message, sizeof(message), "%s: %s", sndconfigopen_str, path);
    LOG_ERROR("%s", message);
    add_coloured_text_line(ERROR_COLOUR, CONSOLE_CHANNEL, message, -1);
    return 0;
  }
  int loaded = 0;
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) {
    LOG_ERROR("%s: No XML root element found in '%s'", sndconfig_str, path);
  } else if (strcmp(node_name(root), "sound_config") != 0) {
    LOG_ERROR("%s: Invalid root element '%s' in '%s'", sndconfig_str, node_name(root), path);
  } else {
    // The stream pass and the timer read these tables under the lock.
    LOCK_SOUND_LIST();
    // Set as soon as the root element is accepted. Errors in single entries do not take it back,
    // and the function still returns 1 for such a file.
    config_loaded = 1;
    // The parsers append at the counts, so the tables must be empty first. This function takes the
    // lock again, which works because it is recursive.
    clear_sound_data();
    parse_root_children(root->children);
    setup_server_sounds();
    // Comes after the sound types, because a warning is kept only if the sound it names is found.
    load_sound_warnings_list("sound_warnings.txt");
    UNLOCK_SOUND_LIST();
    loaded = 1;
  }
  // Can be freed now: the tables hold copied text and indices and no pointers into the document.
  xmlFreeDoc(doc);
  return loaded;
}

int sound_config_loaded() { return config_loaded; }
// Changes only the flag; the tables keep their contents until clear_sound_data runs.
void mark_sound_config_unloaded() { config_loaded = 0; }

void clear_sound_data() {
  LOCK_SOUND_LIST();
  // Sound objects and streams go first, as the buffers are freed further down and OpenAL refuses
  // to delete a buffer that is still attached to a source.
  empty_all_sound_objects();
  for (int slot = 0; slot < MAX_SOUND_STREAMS; ++slot) destroy_stream(slot);
  for (auto& t : sound_types) reset_sound_type(&t);
  // Done while sound_samples still has its entries; they are emptied towards the end.
  for (int i = 0; i < MAX_SAMPLE_BUFFERS; ++i) free_sample_buffer(i);
  for (auto& d : background_defaults) d = {-1, 0xffff, 0};
  crowd_default_sound = -1;
  walking_default_sound = -1;
  for (auto& m : map_sound_defs) reset_map_def(&m);
  // The index points into the table that was just emptied. No map sounds are found until
  // select_map_sound_def runs again.
  current_map_sound_def = -1;
  for (auto& e : effect_sounds) e = {0, -1};
  for (auto& p : particle_sounds) {
    p.file[0] = '\0';
    p.sound = -1;
  }
  for (auto& item : item_sounds) {
    for (int& id : item.image_ids) id = -1;
    item.image_id_count = 0;
    item.sound = -1;
  }
  for (auto& t : tile_type_sounds) reset_tile_type_sound(&t);
  for (int& s : server_sounds) s = -1;
  for (int& s : spell_sounds) s = -1;
  for (auto& w : sound_warnings) {
    w.sound = -1;
    w.text[0] = '\0';
  }
  for (auto& s : sound_samples) {
    s.file_name[0] = '\0';
    s.buffer = -1;
  }
  // The counts follow the entries. In between, a count can cover entries that are already empty,
  // which other threads do not see as long as they read under the lock.
  sound_type_count = 0;
  sound_sample_count = 0;
  map_sound_def_count = 0;
  background_default_count = 0;
  effect_sound_count = 0;
  particle_sound_count = 0;
  item_sound_count = 0;
  tile_type_sound_count = 0;
  sound_warning_count = 0;
  UNLOCK_SOUND_LIST();
}

void load_sound_warnings_list(const char* file_name) {
  FILE* file = fopen_in_config_dir(file_name, "rb");
  // The file is optional, so its absence is not reported.
  if (!file) return;
  // Stays -1 when seeking fails, and ftell also reports failure with -1; the check below treats
  // both like an empty file.
  long size = -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  rewind(file);
  if (size <= 0) {
    fclose(file);
    return;
  }
  std::vector<char> content(static_cast<size_t>(size));
  size_t got = fread(content.data(), 1, content.size(), file);
  fclose(file);
  // A file that was read only in part is dropped as a whole, so a line cut in the middle is never
  // taken for a warning.
  if (got < content.size()) {
    LOG_ERROR("%s() read failed for file [%s]\n", "load_sound_warnings_list", file_name);
    return;
  }
  size_t start = 0;
  // Runs one step past the last byte, so a final line without a line end is handled too. For "a =
  // b\r\n" the '\r' at index 5 ends a line of length 5, and the '\n' then ends an empty piece that
  // is skipped.
  for (size_t i = 0; i <= content.size(); ++i) {
    if (i < content.size() && content[i] != '\r' && content[i] != '\n') continue;
    size_t length = i - start;
    if (length > 0) {
      char line[WARNING_LINE_MAX + 1];
      // The file content has no terminator, so the length of the line is passed along with the
      // pointer.
      strncpy_capped(line, content.data() + start, sizeof(line), length);
      if (!parse_sound_warning_line(line)) return;
    }
    start = i + 1;
  }
}

// --- Lookups ---

sound_type_index find_sound_type_by_name(const char* name) {
  // The names are searched in file order without regard to case. An empty name finds nothing,
  // since parse_sound admits no type without a name.
  if (!name) return -1;
  for (int i = 0; i < sound_type_count; ++i)
    if (strcasecmp(sound_types[i].name, name) == 0) return i;
  return -1;
}

sound_type_index find_particle_sound(const char* path) {
  // The two parts are cut off by length alone and their text is not compared.
  // "./particles/fire.part" has 21 characters, and 21 - 12 - 5 leaves the 4 of "fire".
  constexpr size_t prefix = 12;  // "./particles/"
  constexpr size_t suffix = 5;   // ".part"
  if (!path) return -1;
  size_t length = strlen(path);
  // The sizes are unsigned, so without this check the subtraction below would wrap to a huge
  // length for a short path.
  if (length < prefix + suffix) {
    LOG_ERROR("Particle file name too short for a sound: '%s'", path);
    return -1;
  }
  const char* name = path + prefix;
  size_t name_length = length - prefix - suffix;
  for (int i = 0; i < particle_sound_count; ++i) {
    const particle_sound& p = particle_sounds[i];
    // The lengths must agree because strncasecmp looks at name_length characters only; without
    // that, "fire" would also match an entry "firework".
    if (p.file[0] && strlen(p.file) == name_length && strncasecmp(p.file, name, name_length) == 0) return p.sound;
  }
  return -1;
}

// Returns the sound of the first entry that lists the image, so when two entries share an image
// the earlier one in the file decides.
sound_type_index find_item_sound(int image_id) {
  for (int i = 0; i < item_sound_count; ++i)
    for (int j = 0; j < item_sounds[i].image_id_count; ++j)
      if (item_sounds[i].image_ids[j] == image_id) return item_sounds[i].sound;
  return -1;
}

// Such a pair is an ordinary sound type whose name follows this pattern: images 12 and 34 look for
// "12 on 34". The order counts, so "34 on 12" is a different sound.
sound_type_index find_item_on_item_sound(int image_a, int image_b) {
  // Two ints of up to 11 characters, the 4 characters between them and the terminator need 27
  // bytes.
  char name[40];
  snprintf_capped(name, sizeof(name), "%d on %d", image_a, image_b);
  return find_sound_type_by_name(name);
}

sound_type_index find_effect_sound(int effect_id) {
  for (int i = 0; i < effect_sound_count; ++i)
    if (effect_sounds[i].id == effect_id) return effect_sounds[i].sound;
  return -1;
}

int point_in_boundary(int x, int y, const sound_boundary* b) {
  // A default boundary has no area.
  if (b->is_default) return 0;
  // Points on the edge of the box count as inside. For a two-point boundary this is the complete
  // test; for four corners it is a quick way to reject points far away.
  if (x < b->min_x || y < b->min_y || x > b->max_x || y > b->max_y) return 0;
  const sound_boundary_point* p = b->points;
  // A missing third or fourth point marks the two-point form, including the rectangles that
  // prepare_boundary has reduced to it. Their edge angles were never computed and must not be
  // compared.
  if (p[2].x == -1 || p[2].y == -1 || p[3].x == -1 || p[3].y == -1) return 1;
  for (int corner = 1; corner <= 4; ++corner) {
    const sound_boundary_point& c = p[corner - 1];
    if (corner - 1 == b->wrap_corner && !(x == c.x && y == c.y)) continue;
    // An angle equal to that of the edge still counts as inside; one corner that sees the point
    // beyond its edge is enough to reject it.
    if (boundary_corner_angle(x, y, corner, b) > c.angle) return 0;
  }
  return 1;
}

sound_type_index find_map_walking_sound(int x, int y) {
  // No definition fits the current map, or none has been chosen since the tables were cleared.
  if (current_map_sound_def < 0) return -1;
  const map_sound_def& m = map_sound_defs[current_map_sound_def];
  if (!m.file_name[0] && m.id < 0) return -1;
  // Areas may overlap: the first one in the file that has a sound and contains the point wins. One
  // whose sound name was unknown holds -1 and is passed over.
  for (int i = 0; i < m.walk_boundary_count; ++i)
    if (m.walk_boundaries[i].sound >= 0 && point_in_boundary(x, y, &m.walk_boundaries[i]))
      return m.walk_boundaries[i].sound;
  return -1;
}

// Only the first entry that lists the tile type is consulted. Inside it a matching actor type
// comes before the default, and the result may be -1 without later entries being tried.
sound_type_index find_tile_walking_sound(int tile_type, const char* actor_type_name) {
  for (int i = 0; i < tile_type_sound_count; ++i) {
    const tile_type_sound& t = tile_type_sounds[i];
    bool listed = false;
    for (int j = 0; j < t.tile_type_count && !listed; ++j) listed = t.tile_types[j] == tile_type;
    if (!listed) continue;
    // An empty name would be found in any list of actor types, so it goes straight to the default.
    if (actor_type_name && actor_type_name[0]) {
      size_t name_length = strlen(actor_type_name);
      for (int j = 0; j < t.actor_type_count; ++j)
        if (find_substring_nocase(t.actor_types[j].actor_types, strlen(t.actor_types[j].actor_types), actor_type_name,
                                  name_length))
          return t.actor_types[j].sound;
    }
    return t.default_sound;
  }
  return -1;
}

void select_map_sound_def(const char* map_file_name) {
  // Looked up before the lock is taken, so the map list is not searched while other threads wait
  // for it. Without a file name there is no index.
  const int map_index = map_file_name ? find_map_index_by_file(map_file_name) : -1;
  // The stream pass reads the current definition on the sound thread.
  LOCK_SOUND_LIST();
  // Reset first, so a map without a definition does not keep the sounds of the map before it.
  current_map_sound_def = -1;
  for (int i = 0; map_file_name && i < map_sound_def_count; ++i) {
    // Definitions are tried in file order, and the first that fits by exact file name or by id is
    // taken. An earlier match by id therefore beats a later one by name.
    const map_sound_def& m = map_sound_defs[i];
    bool by_name = m.file_name[0] && strcmp(m.file_name, map_file_name) == 0;
    // A definition without an id must not match a map that is not in the list: both -1.
    bool by_id = m.id >= 0 && map_index >= 0 && m.id == map_index;
    if (by_name || by_id) {
      current_map_sound_def = i;
      break;
    }
  }
  UNLOCK_SOUND_LIST();
}

sound_type_index check_sound_warnings(const char* text, int length) {
  if (!text) return -1;
  // A negative length means that the text is terminated and is to be measured; otherwise it need
  // not have a terminator.
  size_t text_length = length < 0 ? strlen(text) : static_cast<size_t>(length);
  // At most one sound is started per text: the first warning found ends the search, so the order
  // of the lines in the warnings file is their priority.
  for (int i = 0; i < sound_warning_count; ++i) {
    const sound_warning& w = sound_warnings[i];
    if (find_substring_nocase(text, text_length, w.text, strlen(w.text))) {
      // The value returned afterwards is the sound type of the warning, not a cookie, so a caller
      // cannot stop the sound with it.
      add_sound_object_gain(w.sound, 0, 0, 1, 1.0f);
      return w.sound;
    }
  }
  return -1;
}
