/*
 * Turns the raw bytes of a map file into a checked layout, and then single entries of that layout
 * into structs. check_map_file comes first: it decodes the header, tests it and sets the block
 * pointers. The read_map_*_entry functions rely on that result and test nothing again, so they
 * need a layout that came back as MAP_FILE_OK. The layout borrows the caller's buffer, which must
 * outlive it.
 */
#include "world/map_file.h"

#include <cstring>

#include "core/byte_reader.h"

namespace {

// A block of count entries of `entry` bytes at `offset` lies wholly inside the file. Sizes are
// multiplied in 64 bits: a count of 2^31 entries of 144 bytes cannot wrap.
bool block_fits(size_t file_size, int32_t offset, uint64_t bytes) {
  if (offset < 0) return false;
  const uint64_t start = static_cast<uint64_t>(offset);
  // The start is compared first so that the subtraction cannot wrap below zero. With a file of 100
  // bytes and offset 90, 10 bytes fit and 11 do not.
  return start <= file_size && bytes <= file_size - start;
}

const char* check_entry_block(size_t file_size, int32_t count, int32_t offset, int entry_size,
                              const char* negative, const char* outside) {
  if (count < 0) return negative;
  // An empty block passes whatever its offset holds, since nothing will be read through it.
  if (count == 0) return nullptr;
  return block_fits(file_size, offset, static_cast<uint64_t>(count) * static_cast<uint64_t>(entry_size))
             ? nullptr
             : outside;
}

// Keeps only the pointer to the text; the callers pass string literals, which stay valid for the
// whole run.
map_file_check fail(map_file_layout* out, map_file_check check, const char* fault) {
  out->fault = fault;
  return check;
}

// A reader over entry `index` of a block the layout check has accepted.
byte_reader entry_reader(const map_file_layout& map, int32_t offset, int index, int entry_size) {
  // Entry 2 of a 3D block at offset 1000 starts at 1000 + 2 * 144 = 1288 and its reader covers 144
  // bytes. The index is not compared with the count here.
  byte_reader whole = make_byte_reader(map.data, map.size);
  return reader_sub(whole, static_cast<uint64_t>(offset) + static_cast<uint64_t>(index) * entry_size,
                    static_cast<uint64_t>(entry_size));
}

void read_name(byte_reader& r, char (&name)[MAP_ENTRY_NAME_SIZE + 1]) {
  reader_copy(r, name, MAP_ENTRY_NAME_SIZE);
  name[MAP_ENTRY_NAME_SIZE] = '\0';
}

void read_floats(byte_reader& r, float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = reader_f32_le(r);
}

}  // namespace

map_file_check check_map_file(const void* data, size_t size, map_file_layout* out) {
  *out = map_file_layout{};
  out->data = static_cast<const uint8_t*>(data);
  out->size = data ? size : 0;
  byte_reader r = make_byte_reader(data, size);
  map_file_header& h = out->header;
  reader_copy(r, h.magic, 4);
  // The overrun test comes first, so a file shorter than the magic is refused without judging a
  // partial copy.
  if (r.overrun || memcmp(h.magic, "ovmf", 4) != 0) return fail(out, MAP_FILE_BAD_MAGIC, "wrong magic");
  h.width = reader_i32_le(r);
  h.height = reader_i32_le(r);
  h.tile_map_offset = reader_i32_le(r);
  h.height_map_offset = reader_i32_le(r);
  h.object3d_entry_size = reader_i32_le(r);
  h.object3d_count = reader_i32_le(r);
  h.object3d_offset = reader_i32_le(r);
  h.object2d_entry_size = reader_i32_le(r);
  h.object2d_count = reader_i32_le(r);
  h.object2d_offset = reader_i32_le(r);
  h.light_entry_size = reader_i32_le(r);
  h.light_count = reader_i32_le(r);
  h.light_offset = reader_i32_le(r);
  h.dungeon = reader_u8(r);
  // The dungeon flag sits at byte 56; skipping three bytes puts the ambient floats at byte 60.
  reader_skip(r, 3);
  read_floats(r, h.ambient, 3);
  h.particle_entry_size = reader_i32_le(r);
  h.particle_count = reader_i32_le(r);
  h.particle_offset = reader_i32_le(r);
  h.cluster_offset = reader_i32_le(r);
  if (r.overrun) return fail(out, MAP_FILE_BAD_LAYOUT, "the header is cut short");

  // A negative particle count gets past this test and is refused by the count check further down.
  if (h.object3d_entry_size != MAP_OBJECT3D_ENTRY_SIZE || h.object2d_entry_size != MAP_OBJECT2D_ENTRY_SIZE ||
      h.light_entry_size != MAP_LIGHT_ENTRY_SIZE ||
      (h.particle_count > 0 && h.particle_entry_size != MAP_PARTICLE_ENTRY_SIZE))
    return fail(out, MAP_FILE_BAD_ENTRY_SIZE, "wrong entry size");

  // Must precede the products below: it rules out negative sides and caps the cells at 4096 * 4096
  // * 36 = 603,979,776, which fits even a 32-bit size_t.
  if (h.width < 1 || h.height < 1 || h.width > MAP_MAX_SIDE_TILES || h.height > MAP_MAX_SIDE_TILES)
    return fail(out, MAP_FILE_BAD_LAYOUT, "width or height out of range");
  out->tile_count = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
  out->cell_count = out->tile_count * CELLS_PER_TILE * CELLS_PER_TILE;
  if (!block_fits(out->size, h.tile_map_offset, out->tile_count))
    return fail(out, MAP_FILE_BAD_LAYOUT, "tile map outside the file");
  if (!block_fits(out->size, h.height_map_offset, out->cell_count))
    return fail(out, MAP_FILE_BAD_LAYOUT, "height map outside the file");

  // The first fault found is kept; each later block is checked only while there is none.
  const char* fault =
      check_entry_block(out->size, h.object3d_count, h.object3d_offset, MAP_OBJECT3D_ENTRY_SIZE,
                        "negative 3D object count", "3D objects outside the file");
  if (!fault)
    fault = check_entry_block(out->size, h.object2d_count, h.object2d_offset, MAP_OBJECT2D_ENTRY_SIZE,
                              "negative 2D object count", "2D objects outside the file");
  if (!fault)
    fault = check_entry_block(out->size, h.light_count, h.light_offset, MAP_LIGHT_ENTRY_SIZE,
                              "negative light count", "lights outside the file");
  if (!fault)
    fault = check_entry_block(out->size, h.particle_count, h.particle_offset, MAP_PARTICLE_ENTRY_SIZE,
                              "negative particle count", "particles outside the file");
  if (fault) return fail(out, MAP_FILE_BAD_LAYOUT, fault);

  // Set only after every required block has passed, so a failed check leaves these pointers null.
  out->tile_map = out->data + h.tile_map_offset;
  out->height_map = out->data + h.height_map_offset;
  // A bad cluster offset is no failure: cluster_map keeps the null from the reset at the top.
  if (h.cluster_offset > 0 && block_fits(out->size, h.cluster_offset, 2 * static_cast<uint64_t>(out->cell_count)))
    out->cluster_map = out->data + h.cluster_offset;
  return MAP_FILE_OK;
}

// Fields are read in file order and take 120 of the 144 bytes; the rest is left unread.
void read_map_object3d_entry(const map_file_layout& map, int index, map_object3d_entry* out) {
  byte_reader r = entry_reader(map, map.header.object3d_offset, index, MAP_OBJECT3D_ENTRY_SIZE);
  read_name(r, out->file_name);
  read_floats(r, out->position, 3);
  read_floats(r, out->rotation, 3);
  out->self_lit = reader_u8(r);
  out->blended = reader_u8(r);
  reader_skip(r, 2);
  read_floats(r, out->colour, 3);
}

void read_map_object2d_entry(const map_file_layout& map, int index, map_object2d_entry* out) {
  byte_reader r = entry_reader(map, map.header.object2d_offset, index, MAP_OBJECT2D_ENTRY_SIZE);
  read_name(r, out->file_name);
  read_floats(r, out->position, 3);
  read_floats(r, out->rotation, 3);
}

// Lights carry no name, so the position starts at the entry's first byte.
void read_map_light_entry(const map_file_layout& map, int index, map_light_entry* out) {
  byte_reader r = entry_reader(map, map.header.light_offset, index, MAP_LIGHT_ENTRY_SIZE);
  read_floats(r, out->position, 3);
  read_floats(r, out->colour, 3);
}

void read_map_particle_entry(const map_file_layout& map, int index, map_particle_entry* out) {
  byte_reader r = entry_reader(map, map.header.particle_offset, index, MAP_PARTICLE_ENTRY_SIZE);
  read_name(r, out->name);
  read_floats(r, out->position, 3);
}
