// cal3d files through the virtual file system: OvDataSource, the data source cal3d reads its
// skeletons, meshes and animations from, so that they may come from the data folder, the
// updates folder or zip archives, plain or packed; the loaders of the three file kinds the
// actor definitions name; and the process-wide animation cache, so that an animation file
// shared by many actor types is read and scaled once per scale. Every file passes the
// safety check of cal3d_file_check before cal3d's loader sees it.
// Main thread only (definitions load at start-up); the cache is not locked.
#pragma once

#include <cstdint>
#include <string>

#include <cal3d/coreanimation.h>
#include <cal3d/coretrack.h>
#include <cal3d/datasource.h>

class CalCoreModel;
struct vfs_file;

// Reads one open file of the virtual file system and owns it: it closes the file when it
// is destroyed. Numbers are little-endian. A source without a file is unusable, so cal3d
// fails the load at once.
class OvDataSource : public CalDataSource {
 public:
  explicit OvDataSource(vfs_file* file);
  ~OvDataSource() override;
  OvDataSource(const OvDataSource&) = delete;
  OvDataSource& operator=(const OvDataSource&) = delete;

  bool ok() const override;
  void setError() const override;
  bool readBytes(void* buffer, int length) override;
  bool readFloat(float& value) override;
  bool readInteger(int& value) override;
  // An integer length n (false when missing or negative), then n bytes; the text is those
  // bytes up to the first zero byte.
  bool readString(std::string& value) override;
  // The 16-bit read of newer cal3d versions; this cal3d never calls it.
  virtual bool readShort(short& value);

 private:
  vfs_file* file_;
};

// 1 when the skeleton loaded and is now the core model's skeleton, else 0.
int CalCoreModel_OVLoadCoreSkeleton(CalCoreModel* core_model, const char* file);
// The new core mesh id, or -1. The core model must hold its skeleton: every bone the mesh
// names must exist in it.
int CalCoreModel_OVLoadCoreMesh(CalCoreModel* core_model, const char* file);
// The new core animation id, or -1. The animation comes from the cache (file, scale) or is
// read, scaled and cached; a file that failed is remembered and not tried again. It joins
// the core model only when every bone it moves exists in the core model's skeleton.
int CalCoreModel_OVLoadCoreAnimation(CalCoreModel* core_model, const char* file, float scale);
// Sets cal3d's loader mode to 2 (texture V coordinate inverted) before any file is read.
void set_cal3d_loading_mode();

// cal3d's description of its last error, with the detail text when there is one.
std::string cal3d_last_error_text();
// This cal3d does not free the tracks of a core animation when the animation goes; whoever
// lets go of the last reference frees them first.
inline void free_core_animation_tracks(CalCoreAnimation* animation) {
  if (!animation) return;
  for (CalCoreTrack* track : animation->getListCoreTrack()) {
    track->destroy();
    delete track;
  }
  animation->getListCoreTrack().clear();
}

// Empties the animation cache; runs by itself at program exit. Core models keep the
// animations they hold.
void free_cal_animation_cache();
// Entries in the animation cache, failed files included.
int cal_animation_cache_size();
// The cached animation of (file, scale) (no reference is taken); null when the pair was
// never loaded or failed.
CalCoreAnimation* cal_animation_cache_find(const char* file, float scale);
