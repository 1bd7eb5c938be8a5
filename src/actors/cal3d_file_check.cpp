/*
 * Walks the bytes of a skeleton, mesh or animation file record by record and answers whether its
 * counts, ids and times hold together. cal3d_file_is_sound sets up one walk and passes it by
 * reference to the check for the file's kind, so each helper reads on from where the last one
 * stopped. Record counts go through walk::count before they size a table or bound a loop. The
 * first failure writes its reason into the caller's buffer, and its false is handed straight up.
 */
#include "actors/cal3d_file_check.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/byte_reader.h"

namespace {

// Bytes the loader reads for one record, before any counted part of it.
constexpr size_t BONE_MIN_BYTES = 4 + 14 * 4 + 4 + 4;  // name length, floats, parent, child count
constexpr size_t TRACK_MIN_BYTES = 4 + 4;              // bone id, keyframe count
constexpr size_t KEYFRAME_BYTES = 8 * 4;               // time, translation, rotation
constexpr size_t SUBMESH_HEADER_BYTES = 6 * 4;
constexpr size_t VERTEX_MIN_BYTES = 8 * 4 + 4;  // position, normal, collapse data, influence count
constexpr size_t INFLUENCE_BYTES = 4 + 4;
constexpr size_t SPRING_BYTES = 4 * 4;
constexpr size_t FACE_BYTES = 3 * 4;

struct walk {
  byte_reader in;
  char* reason;
  size_t reason_size;

  // Answers false every time, so a check can report and leave in one return statement. The format
  // indexes are 2 and 3 because the hidden this pointer is argument 1.
  __attribute__((format(printf, 2, 3))) bool fail(const char* format, ...) {
    if (reason && reason_size) {
      va_list args;
      va_start(args, format);
      vsnprintf(reason, reason_size, format, args);
      va_end(args);
    }
    return false;
  }
  // A count read from the file: at least minimum, and at most as many records of per_record
  // bytes as the rest of the file can hold.
  bool count(int32_t value, int32_t minimum, size_t per_record, const char* what) {
    // Tested first, since a value read past the end says nothing about the file.
    if (in.overrun) return fail("the file ends early");
    if (value < minimum) return fail("%s count %d", what, value);
    // Dividing avoids the overflow a multiplication could have: 100 bytes left at 32 per record
    // allow 3 records. The cast needs a value of at least 0, which holds because callers pass a
    // minimum of 0 or 1. With per_record 0 only the minimum is tested.
    if (per_record && static_cast<size_t>(value) > reader_remaining(in) / per_record)
      return fail("%s count %d is more than the file holds", what, value);
    return true;
  }
};

bool read_header(walk& w, const char* magic) {
  // The magic is three letters, so the fourth byte compared is the string's terminating zero.
  const uint8_t* m = reader_take(w.in, 4);
  if (!m || memcmp(m, magic, 4) != 0) return w.fail("no %s file", magic);
  const int32_t version = reader_i32_le(w.in);
  if (w.in.overrun) return w.fail("the file ends early");
  if (version < CAL3D_EARLIEST_FILE_VERSION || version > CAL3D_CURRENT_FILE_VERSION)
    return w.fail("file version %d", version);
  return true;
}

bool check_skeleton(walk& w) {
  if (!read_header(w, "CSF")) return false;
  const int32_t bone_count = reader_i32_le(w.in);
  // A bone takes at least 4 + 56 + 4 + 4 = 68 bytes, so 680 remaining bytes allow at most 10 bones
  // and bound the two tables below.
  if (!w.count(bone_count, 1, BONE_MIN_BYTES, "bone")) return false;
  std::vector<int32_t> parent(static_cast<size_t>(bone_count));
  std::vector<std::vector<int32_t>> children(static_cast<size_t>(bone_count));
  for (int32_t bone = 0; bone < bone_count; ++bone) {
    const int32_t name_length = reader_i32_le(w.in);
    if (!w.count(name_length, 0, 1, "name byte")) return false;
    reader_skip(w.in, static_cast<size_t>(name_length) + 14 * 4);
    parent[bone] = reader_i32_le(w.in);
    const int32_t child_count = reader_i32_le(w.in);
    if (!w.count(child_count, 0, 4, "child")) return false;
    for (int32_t c = 0; c < child_count; ++c) children[bone].push_back(reader_i32_le(w.in));
    if (w.in.overrun) return w.fail("the file ends early");
  }
  // cal3d computes poses by recursing from the root bones into the children lists and reads
  // a bone's parent by index: every id must exist, and the lists must form one tree, so that
  // the recursion reaches each bone at most once and ends.
  for (int32_t bone = 0; bone < bone_count; ++bone)
    if (parent[bone] < -1 || parent[bone] >= bone_count || parent[bone] == bone)
      return w.fail("bone %d has parent %d", bone, parent[bone]);
  // Counts how often each bone stands in a children list. A listed child must name the listing
  // bone as its parent, so a root with parent -1 can stand in no list, and a walk down from a root
  // never returns to a bone it has left.
  std::vector<uint8_t> listed(static_cast<size_t>(bone_count), 0);
  for (int32_t bone = 0; bone < bone_count; ++bone) {
    for (int32_t child : children[bone]) {
      // The range test must come before parent and listed are indexed with the child.
      if (child < 0 || child >= bone_count) return w.fail("bone %d names child %d", bone, child);
      if (parent[child] != bone) return w.fail("bone %d names child %d of parent %d", bone, child, parent[child]);
      // The first mention reads 0 and passes; a second reads 1 and fails.
      if (listed[child]++) return w.fail("bone %d is named as a child twice", child);
    }
  }
  return true;
}

// With bone_count 30 the ids 0 to 29 pass; a negative bone_count means the skeleton is not known
// and refuses negative ids only. read_animation passes -1 and leaves the upper bound to
// animation_fits, which tests each core model the animation is added to.
bool check_bone_id(walk& w, int32_t bone, int bone_count, const char* what) {
  if (bone < 0 || (bone_count >= 0 && bone >= bone_count))
    return w.fail("%s names bone %d of %d", what, bone, bone_count);
  return true;
}

bool check_submesh(walk& w, int32_t index, int bone_count) {
  reader_skip(w.in, 4);  // material thread
  const int32_t vertex_count = reader_i32_le(w.in);
  const int32_t face_count = reader_i32_le(w.in);
  reader_skip(w.in, 4);  // level-of-detail steps: never applied here
  const int32_t spring_count = reader_i32_le(w.in);
  const int32_t set_count = reader_i32_le(w.in);
  if (w.in.overrun) return w.fail("the file ends early");
  if (set_count < 0 || set_count > CAL3D_MAX_TEXTURE_SETS)
    return w.fail("submesh %d has %d texture coordinate sets", index, set_count);
  // With two texture sets and springs a vertex takes at least 36 + 16 + 4 = 56 bytes.
  const size_t per_vertex =
      VERTEX_MIN_BYTES + static_cast<size_t>(set_count) * 8 + (spring_count > 0 ? 4 : 0);
  // Faces and springs lie behind the vertices, so only their sign is tested here; their size is
  // tested again once the reader stands at their records.
  if (!w.count(vertex_count, 0, per_vertex, "vertex") || !w.count(face_count, 0, 0, "face") ||
      !w.count(spring_count, 0, 0, "spring"))
    return false;
  for (int32_t v = 0; v < vertex_count; ++v) {
    reader_skip(w.in, 8 * 4 + static_cast<size_t>(set_count) * 8);
    const int32_t influence_count = reader_i32_le(w.in);
    if (!w.count(influence_count, 0, INFLUENCE_BYTES, "influence")) return false;
    for (int32_t i = 0; i < influence_count; ++i) {
      const int32_t bone = reader_i32_le(w.in);
      reader_skip(w.in, 4);
      if (!check_bone_id(w, bone, bone_count, "an influence")) return false;
    }
    // Vertices carry this extra value only in a submesh that has springs, the same condition as in
    // per_vertex.
    if (spring_count > 0) reader_skip(w.in, 4);
    if (w.in.overrun) return w.fail("the file ends early");
  }
  if (!w.count(spring_count, 0, SPRING_BYTES, "spring")) return false;
  for (int32_t s = 0; s < spring_count; ++s) {
    const int32_t a = reader_i32_le(w.in);
    const int32_t b = reader_i32_le(w.in);
    reader_skip(w.in, 8);
    // Ids start at 0, so with 8 vertices the highest accepted is 7.
    if (a < 0 || a >= vertex_count || b < 0 || b >= vertex_count)
      return w.fail("spring %d names vertex %d or %d of %d", s, a, b, vertex_count);
  }
  if (!w.count(face_count, 0, FACE_BYTES, "face")) return false;
  for (int32_t f = 0; f < face_count; ++f)
    for (int corner = 0; corner < 3; ++corner) {
      const int32_t vertex = reader_i32_le(w.in);
      if (vertex < 0 || vertex >= vertex_count)
        return w.fail("face %d names vertex %d of %d", f, vertex, vertex_count);
    }
  // fail answers false, so an overrun gives false here with a reason written.
  return !w.in.overrun || w.fail("the file ends early");
}

bool check_mesh(walk& w, int bone_count) {
  if (!read_header(w, "CMF")) return false;
  const int32_t submesh_count = reader_i32_le(w.in);
  if (!w.count(submesh_count, 0, SUBMESH_HEADER_BYTES, "submesh")) return false;
  // Submeshes differ in length, so each can be found only by walking the one before it to its end.
  for (int32_t s = 0; s < submesh_count; ++s)
    if (!check_submesh(w, s, bone_count)) return false;
  return true;
}

bool check_animation(walk& w, int bone_count) {
  if (!read_header(w, "CAF")) return false;
  const float duration = reader_f32_le(w.in);
  if (w.in.overrun) return w.fail("the file ends early");
  // Written as a negated comparison so that NaN fails too; isfinite then refuses infinity.
  if (!(duration > 0.0f) || !std::isfinite(duration)) return w.fail("duration %g", static_cast<double>(duration));
  const int32_t track_count = reader_i32_le(w.in);
  // At least one keyframe is required in each track, so the smallest track is 8 + 32 = 40 bytes.
  if (!w.count(track_count, 1, TRACK_MIN_BYTES + KEYFRAME_BYTES, "track")) return false;
  for (int32_t t = 0; t < track_count; ++t) {
    const int32_t bone = reader_i32_le(w.in);
    if (!check_bone_id(w, bone, bone_count, "a track")) return false;
    const int32_t keyframe_count = reader_i32_le(w.in);
    if (!w.count(keyframe_count, 1, KEYFRAME_BYTES, "keyframe")) return false;
    // Lets the first keyframe have any finite time. Equal times pass and only a step back fails:
    // 0, 0.5, 0.5 is accepted, 0, 0.5, 0.4 is not.
    float previous = -INFINITY;
    for (int32_t k = 0; k < keyframe_count; ++k) {
      const float time = reader_f32_le(w.in);
      reader_skip(w.in, KEYFRAME_BYTES - 4);
      // cal3d keeps keyframes sorted by moving each new one back into place; the files it
      // writes are in order, and out of order a large track would take quadratic time.
      if (!std::isfinite(time) || time < previous)
        return w.fail("track %d keyframe %d at time %g is out of order", t, k, static_cast<double>(time));
      previous = time;
    }
    if (w.in.overrun) return w.fail("the file ends early");
  }
  return true;
}

}  // namespace

bool cal3d_file_is_sound(cal3d_file_kind kind, const void* data, size_t size, int bone_count, char* reason,
                         size_t reason_size) {
  // Emptied first, so that reason is an empty string when the answer is true.
  if (reason && reason_size) reason[0] = '\0';
  walk w{make_byte_reader(data, size), reason, reason_size};
  switch (kind) {
    case CAL3D_SKELETON:
      // bone_count is not passed on, because a skeleton's ids are tested against the count in its
      // own file.
      return check_skeleton(w);
    case CAL3D_MESH:
      return check_mesh(w, bone_count);
    case CAL3D_ANIMATION:
      return check_animation(w, bone_count);
  }
  // Reached only when kind holds a number outside the three enumerators.
  return w.fail("unknown file kind %d", static_cast<int>(kind));
}
