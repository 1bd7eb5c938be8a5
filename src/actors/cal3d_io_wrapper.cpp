#include "actors/cal3d_io_wrapper.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include <cal3d/cal3d.h>

#include "actors/cal3d_file_check.h"
#include "core/byte_reader.h"
#include "io/ovfilewrapper.h"

// --- OvDataSource ---

OvDataSource::OvDataSource(vfs_file* file) : file_(file) {}

OvDataSource::~OvDataSource() { vfs_close(file_); }

bool OvDataSource::ok() const { return file_ != nullptr; }

// cal3d calls this after a failed read; the failure is already in the result.
void OvDataSource::setError() const {}

bool OvDataSource::readBytes(void* buffer, int length) {
  if (!file_ || length < 0) return false;
  if (length == 0) return true;
  return vfs_read(file_, length, buffer) == length;
}

bool OvDataSource::readFloat(float& value) {
  uint8_t bytes[4];
  if (!readBytes(bytes, 4)) return false;
  const uint32_t bits = read_le_bytes(bytes, 4);
  memcpy(&value, &bits, sizeof(value));
  return true;
}

bool OvDataSource::readInteger(int& value) {
  uint8_t bytes[4];
  if (!readBytes(bytes, 4)) return false;
  value = static_cast<int32_t>(read_le_bytes(bytes, 4));
  return true;
}

bool OvDataSource::readShort(short& value) {
  uint8_t bytes[2];
  if (!readBytes(bytes, 2)) return false;
  value = static_cast<int16_t>(read_le_bytes(bytes, 2));
  return true;
}

bool OvDataSource::readString(std::string& value) {
  int length = 0;
  if (!readInteger(length) || length < 0) return false;
  // The length is checked against what is left before any memory is taken for it.
  if (length > vfs_size(file_) - vfs_tell(file_)) return false;
  std::string text(static_cast<size_t>(length), '\0');
  if (!readBytes(text.data(), length)) return false;
  value = text.substr(0, text.find('\0'));
  return true;
}

// --- Loading ---

namespace {

// The animations by (file, scale); an empty reference marks a file that failed. Created on
// first use and destroyed at program exit, after the definitions have let theirs go.
using animation_key = std::pair<std::string, float>;
struct animation_table {
  std::map<animation_key, CalCoreAnimationPtr> entries;
  ~animation_table() { empty(); }
  void empty() {
    for (auto& entry : entries)
      if (entry.second && entry.second->getRefCount() == 1) free_core_animation_tracks(entry.second.get());
    entries.clear();
  }
};
animation_table& cache_table() {
  static animation_table cache;
  return cache;
}
std::map<animation_key, CalCoreAnimationPtr>& animation_cache() { return cache_table().entries; }

void set_error(CalError::Code code, const std::string& text) { CalError::setLastError(code, __FILE__, __LINE__, text); }

int skeleton_bone_total(CalCoreModel* core_model) {
  CalCoreSkeleton* skeleton = core_model ? core_model->getCoreSkeleton() : nullptr;
  return skeleton ? static_cast<int>(skeleton->getVectorCoreBone().size()) : 0;
}

// Opens the file and runs the safety check: the open file, or null with cal3d's last error
// set. A missing file is left to cal3d, which fails on the unusable data source.
vfs_file* open_checked(const char* file, cal3d_file_kind kind, int bone_count, bool* missing) {
  *missing = false;
  vfs_file* f = file ? vfs_open(file) : nullptr;
  if (!f) {
    *missing = true;
    return nullptr;
  }
  char reason[160];
  if (!cal3d_file_is_sound(kind, vfs_data(f), static_cast<size_t>(vfs_size(f)), bone_count, reason,
                           sizeof(reason))) {
    vfs_close(f);
    set_error(CalError::INVALID_FILE_FORMAT, reason);
    return nullptr;
  }
  return f;
}

// A core model that cannot give its actors a skeleton cannot take meshes or animations.
bool has_skeleton(CalCoreModel* core_model) {
  if (!core_model) {
    set_error(CalError::INVALID_HANDLE, "no core model");
    return false;
  }
  if (!core_model->getCoreSkeleton()) {
    set_error(CalError::INVALID_HANDLE, "the core model has no skeleton");
    return false;
  }
  return true;
}

CalCoreAnimationPtr read_animation(const char* file, float scale) {
  bool missing = false;
  vfs_file* f = open_checked(file, CAL3D_ANIMATION, -1, &missing);
  if (!f && !missing) return CalCoreAnimationPtr();
  OvDataSource source(f);
  CalCoreAnimationPtr animation = CalLoader::loadCoreAnimation(source);
  if (!animation) {
    if (missing) set_error(CalError::FILE_NOT_FOUND, file);
    return animation;
  }
  animation->scale(scale);
  animation->setFilename(file);
  return animation;
}

// Whether every track of the animation moves a bone of the skeleton.
bool animation_fits(CalCoreAnimation* animation, int bone_count, const char* file) {
  for (CalCoreTrack* track : animation->getListCoreTrack())
    if (track->getCoreBoneId() >= bone_count) {
      set_error(CalError::INVALID_FILE_FORMAT, std::string(file) + " moves bone " +
                                                   std::to_string(track->getCoreBoneId()) + " of " +
                                                   std::to_string(bone_count));
      return false;
    }
  return true;
}

}  // namespace

int CalCoreModel_OVLoadCoreSkeleton(CalCoreModel* core_model, const char* file) {
  if (!core_model) {
    set_error(CalError::INVALID_HANDLE, "no core model");
    return 0;
  }
  bool missing = false;
  vfs_file* f = open_checked(file, CAL3D_SKELETON, -1, &missing);
  if (!f && !missing) return 0;
  OvDataSource source(f);
  CalCoreSkeletonPtr skeleton = CalLoader::loadCoreSkeleton(source);
  if (!skeleton) {
    if (missing) set_error(CalError::FILE_NOT_FOUND, file ? file : "");
    return 0;
  }
  core_model->setCoreSkeleton(skeleton.get());
  return 1;
}

int CalCoreModel_OVLoadCoreMesh(CalCoreModel* core_model, const char* file) {
  if (!has_skeleton(core_model)) return -1;
  bool missing = false;
  vfs_file* f = open_checked(file, CAL3D_MESH, skeleton_bone_total(core_model), &missing);
  if (!f && !missing) return -1;
  OvDataSource source(f);
  CalCoreMeshPtr mesh = CalLoader::loadCoreMesh(source);
  if (!mesh) {
    if (missing) set_error(CalError::FILE_NOT_FOUND, file ? file : "");
    return -1;
  }
  mesh->setFilename(file);
  return core_model->addCoreMesh(mesh.get());
}

int CalCoreModel_OVLoadCoreAnimation(CalCoreModel* core_model, const char* file, float scale) {
  if (!has_skeleton(core_model)) return -1;
  if (!file) {
    set_error(CalError::FILE_NOT_FOUND, "no file name");
    return -1;
  }
  // The scale is part of the cache key: a value that is no number would break its order.
  if (!std::isfinite(scale)) {
    set_error(CalError::INVALID_ATTRIBUTE_VALUE, "animation scale is no number");
    return -1;
  }
  auto& cache = animation_cache();
  const animation_key key(file, scale);
  auto found = cache.find(key);
  if (found == cache.end()) {
    found = cache.emplace(key, read_animation(file, scale)).first;
    if (!found->second) return -1;
  } else if (!found->second) {
    set_error(CalError::INVALID_FILE_FORMAT, std::string(file) + " did not load before");
    return -1;
  }
  CalCoreAnimationPtr animation = found->second;
  if (!animation_fits(animation.get(), skeleton_bone_total(core_model), file)) return -1;
  return core_model->addCoreAnimation(animation.get());
}

void set_cal3d_loading_mode() { CalLoader::setLoadingMode(LOADER_INVERT_V_COORD); }

std::string cal3d_last_error_text() {
  std::string text = CalError::getLastErrorDescription();
  const std::string& detail = CalError::getLastErrorText();
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

void free_cal_animation_cache() { cache_table().empty(); }

int cal_animation_cache_size() { return static_cast<int>(animation_cache().size()); }

CalCoreAnimation* cal_animation_cache_find(const char* file, float scale) {
  if (!file) return nullptr;
  auto found = animation_cache().find(animation_key(file, scale));
  return found == animation_cache().end() ? nullptr : found->second.get();
}
