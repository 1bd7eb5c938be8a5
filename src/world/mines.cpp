// Mines: the mine types of "mines.xml" and the table of placed mines from the server's mine
// messages, each shown as the 3D object of its type. Main thread only.
#include "world/mines.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "world/objects.h"
#include "world/tile_map.h"
#include "xml/xmlhelper.h"

namespace {

constexpr const char* MINES_FILE = "mines.xml";
constexpr const char* ROOT_NAME = "mines";
constexpr const char* MINE_ELEMENT = "mine";
// The element's text is read into this many bytes before it is cut to the kept length.
constexpr int MINE_TEXT_SIZE = 100;
// Map sizes are in tiles and mine positions in cells, hence the factor in outside_map.
constexpr int CELLS_PER_TILE = 6;
constexpr float CELL_SIZE = 0.5f;
// Half a cell, which puts the object in the middle of its cell and not on the corner.
constexpr float CELL_CENTRE = 0.25f;
// Two bytes each for x and y, one for the mine id and one for the type.
constexpr int MINE_ENTRY_BYTES = 6;
// The console line of a file that cannot be opened: colour 0 on the server channel.
constexpr int OPEN_ERROR_COLOUR = 0;
constexpr int OPEN_ERROR_CHANNEL = 3;

// Cells count from 0, so a map 10 tiles wide has columns 0 to 59 and x = 60 is already outside.
bool outside_map(int x, int y) { return x >= map_width * CELLS_PER_TILE || y >= map_height * CELLS_PER_TILE; }

// Sends the same text to the log and to the player's console.
void open_error(const char* reason) {
  std::string text = std::string(mines_config_open_str) + ": " + MINES_FILE + ": " + reason;
  LOG_ERROR("%s", text.c_str());
  add_coloured_text_line(OPEN_ERROR_COLOUR, OPEN_ERROR_CHANNEL, text.c_str(), static_cast<int>(text.size()));
}

void read_mine(const xmlNode* node) {
  // The count doubles as the "already reported" flag: at 30 the error is logged and the count
  // rises to 31, so this test fails for later elements while the next one still refuses them.
  // load_mine_types_xml brings the count back to 30.
  if (mine_type_count == MAX_MINE_TYPES) {
    LOG_ERROR("%s: Maximum mine types reached: %d", mines_config_str, MAX_MINE_TYPES);
  }
  if (mine_type_count >= MAX_MINE_TYPES) {
    // Every later element is refused too, but reported once.
    ++mine_type_count;
    return;
  }
  mine_type& type = mine_types[mine_type_count++];
  type.id = xml_attr_int(node, "id");
  char text[MINE_TEXT_SIZE];
  xml_copy_node_text(text, sizeof(text), node);
  strcpy_capped(type.file, text, sizeof(type.file));
}

// The caller must have checked that mine_id is in range and that its slot is empty; neither is
// tested here.
void place_mine(int x, int y, int mine_id, int type) {
  ground_mine& mine = ground_mines[mine_id];
  mine.x = x;
  mine.y = y;
  mine.type = type;
  // Set before the file lookup, so a type without an object file leaves the slot counting as empty
  // and the id can still be placed later.
  mine.object_id = -1;
  const char* file = mine_object_file(type);
  if (!file[0]) return;
  // Cell to world units: x = 10 gives 10 * 0.5 + 0.25 = 5.25. The height is looked up with the
  // cell numbers, not the world position.
  const float position[3] = {x * CELL_SIZE + CELL_CENTRE, y * CELL_SIZE + CELL_CENTRE,
                             terrain_height_at(static_cast<float>(x), static_cast<float>(y))};
  const float rotation[3] = {0.0f, 0.0f, 0.0f};
  const float colour[3] = {1.0f, 1.0f, 1.0f};
  mine.object_id = add_3d_object(file, 1, 0, 1, position, rotation, colour);
}

}  // namespace

mine_type mine_types[MAX_MINE_TYPES] = {};
int mine_type_count = 0;
ground_mine ground_mines[MAX_GROUND_MINES] = {};

void reset_ground_mines() {
  for (ground_mine& mine : ground_mines) mine = ground_mine{0, 0, 0, -1};
}

namespace {
// The table starts empty: a mine's object id of 0 is a real object.
const bool mines_start_empty = (reset_ground_mines(), true);
}  // namespace

void load_mine_types_xml() {
  mine_type_count = 0;
  // Checked before parsing so that a missing file is reported as such and not as malformed XML.
  if (!vfs_exists_anywhere(MINES_FILE)) {
    open_error(strerror(ENOENT));
    return;
  }
  xmlDoc* doc = xml_read_with_includes(MINES_FILE, mines_config_str);
  if (!doc) {
    open_error("not a well-formed XML file");
    return;
  }
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) {
    LOG_ERROR("%s: No XML root element found in '%s'", mines_config_str, MINES_FILE);
  } else if (strcmp(xml_element_name(root), ROOT_NAME) != 0) {
    LOG_ERROR("%s: Invalid root element '%s' in '%s'", mines_config_str, xml_element_name(root), MINES_FILE);
  } else {
    xml_for_each_element(root, [](const xmlNode* node) {
      if (xml_element_named(node, MINE_ELEMENT))
        read_mine(node);
      else
        LOG_ERROR("%s: Unknown element found: %s", mines_config_str, xml_element_name(node));
    });
    // Undoes the extra count read_mine uses as its flag; otherwise mine_object_file would search
    // past the end of the table.
    if (mine_type_count > MAX_MINE_TYPES) mine_type_count = MAX_MINE_TYPES;
  }
  // The branches for a bad root fall through to here too, so the tree is freed once on each path
  // that parsed it.
  xmlFreeDoc(doc);
}

// An entry with the right id but an empty file name is passed over, so a later one with the same
// id can supply the name. The result points into mine_types and changes with a reload.
const char* mine_object_file(int type_id) {
  for (int i = 0; i < mine_type_count; ++i)
    if (mine_types[i].id == type_id && mine_types[i].file[0]) return mine_types[i].file;
  LOG_ERROR("Invalid mine type was requested!\n");
  return "";
}

void add_ground_mine(int x, int y, int mine_id, int mine_type) {
  if (outside_map(x, y)) {
    LOG_ERROR("A mine was placed OUTSIDE the map!\n");
    return;
  }
  if (mine_id < 0 || mine_id >= MAX_GROUND_MINES) return;
  // The object id is the sole sign of an occupied slot. Overwriting it would lose the handle
  // needed to remove the object already shown.
  if (ground_mines[mine_id].object_id != -1) {
    LOG_ERROR("Oops, trying to add an existing mine! id=%d\n", mine_id);
    return;
  }
  place_mine(x, y, mine_id, mine_type);
}

void add_ground_mines_from_list(const uint8_t* payload, size_t length) {
  byte_reader r = make_byte_reader(payload, length);
  const int count = reader_u8(r);
  // A count of 0 or above 200 drops the whole message; nothing from it is placed.
  if (count == 0 || count > MAX_GROUND_MINES) return;
  for (int i = 0; i < count; ++i) {
    // Taking six bytes at once moves the outer reader past the entry, so an entry skipped below
    // does not shift the ones after it.
    byte_reader entry = make_byte_reader(reader_take(r, MINE_ENTRY_BYTES), MINE_ENTRY_BYTES);
    // A message shorter than its count ends the loop before the missing entry is used; mines
    // placed so far stay.
    if (r.overrun) break;
    const int x = reader_u16_le(entry);
    const int y = reader_u16_le(entry);
    const int mine_id = reader_u8(entry);
    const int type = reader_u8(entry);
    // The id is one byte, so 200 to 255 can arrive but have no slot.
    if (mine_id >= MAX_GROUND_MINES) continue;
    if (outside_map(x, y)) {
      LOG_ERROR("A mine was located OUTSIDE the map!\n");
      continue;
    }
    if (ground_mines[mine_id].object_id != -1) {
      LOG_ERROR("Oops, trying to add an existing mine! id=%d\n", mine_id);
      continue;
    }
    place_mine(x, y, mine_id, type);
  }
}

void remove_ground_mine(int mine_id) {
  if (mine_id < 0 || mine_id >= MAX_GROUND_MINES) return;
  ground_mine& mine = ground_mines[mine_id];
  if (mine.object_id == -1) {
    LOG_ERROR("Oops, double-removal of mine!\n");
    return;
  }
  remove_3d_object(mine.object_id);
  // Emptying the slot lets the id be placed again and makes a second removal stop at the test
  // above.
  mine.object_id = -1;
}
