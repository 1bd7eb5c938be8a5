// Shared by the actor tests: the generated demo models, an actor type built from them in the
// definition table, and actors with their models.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cal3d/cal3d.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor_commands.h"
#include "actors/actor_defs.h"
#include "actors/actor_init.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "actors/cal3d_io_wrapper.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "sound/sound_config.h"
#include "support/test_support.h"
#include "test_server/test_server.h"

namespace actor_test {

using orvane_test::LogWatch;
using bytes = std::vector<uint8_t>;

// Appends a 16-bit little-endian value.
inline void put16(bytes& b, int value) {
  b.push_back(static_cast<uint8_t>(value & 0xFF));
  b.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Hands a server frame of that type and payload to the dispatcher from a heap block of its
// exact size, so that a read past the frame trips the address sanitizer.
inline void dispatch(uint8_t type, const bytes& payload) {
  const size_t size = payload.size() + 3;
  std::unique_ptr<uint8_t[]> frame(new uint8_t[size]);
  frame[0] = type;
  frame[1] = static_cast<uint8_t>((payload.size() + 1) & 0xFF);
  frame[2] = static_cast<uint8_t>((payload.size() + 1) >> 8);
  std::copy(payload.begin(), payload.end(), frame.get() + 3);
  dispatch_server_message(frame.get(), static_cast<uint32_t>(size));
}

// A scripted server on loopback whose frames reach the dispatcher as the main loop hands them
// over: the client's connection reads them into a queue, and one pass's message part runs.
struct server_frames {
  static test_server::Server::Options quiet() {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }
  test_server::Server server{quiet()};
  sync_queue* queue = nullptr;

  // Starts the server and connects the client to it. Call inside ASSERT_NO_FATAL_FAILURE.
  void open() {
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
  }
  void close() {
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    queue = nullptr;
  }
  // Reads the frames the server sent and runs the message part of one pass of the main loop.
  void receive_and_dispatch(size_t frames) {
    ASSERT_EQ(orvane_test::receive_frames(queue, frames), frames);
    dispatch_queued_messages(queue);
    run_deferred_actor_resync();
    flush_send_buffer();
  }
};

// The demo data folder of the build, with "/" at the end.
inline std::string demo_data_dir() { return orvane_test::bundle_data_dir(); }

// The files of one generated model, relative to the data folder.
struct model_files {
  const char* folder;
  const char* skeleton;
  const char* mesh;
  int bone_count;
};
constexpr model_files HUMAN{"actors/human/", "medium.csf", "human.cmf", 27};
constexpr model_files WOLF{"actors/wolf/", "canine.csf", "wolf.cmf", 19};

inline std::string path(const model_files& m, const char* file) { return std::string(m.folder) + file; }

// Reads a sound configuration of the given <sound> elements through the file system from
// folder alone; their files are an empty "sound/a.ogg" there. data_dir is left as it was.
// Call it inside ASSERT_NO_FATAL_FAILURE.
inline void read_sound_config_in(const std::string& folder, const std::string& sounds) {
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "/sound' && touch '" + folder + "/sound/a.ogg'").c_str()), 0);
  orvane_test::write_file(folder + "/sound/sound_config.xml",
                          "<?xml version=\"1.0\"?><sound_config>" + sounds + "</sound_config>");
  const std::string saved_data_dir = data_dir;
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  strcpy_capped(data_dir, "./", sizeof(data_dir));
  const int read = read_sound_config_file("sound/sound_config.xml");
  strcpy_capped(data_dir, saved_data_dir.c_str(), sizeof(data_dir));
  ASSERT_EQ(chdir(here), 0);
  ASSERT_EQ(read, 1);
}

// A new data folder of its own for the definition files a test writes: "actor_defs/" and the
// generated models (a link to the demo data's "actors"). The data readers are readied, the
// data folder set to it and the loader mode made the client's; the folder with "/" at the end.
// Call it inside ASSERT_NO_FATAL_FAILURE.
inline void make_actor_data_folder(const std::string& name, std::string* folder) {
  orvane_test::init_data_reading();
  *folder = orvane_test::make_scratch_dir(name);
  ASSERT_EQ(std::system(("mkdir -p '" + *folder + "/actor_defs' && ln -sfn '" + demo_data_dir() + "actors' '" +
                         *folder + "/actors'")
                            .c_str()),
            0);
  strcpy_capped(data_dir, (*folder + "/").c_str(), sizeof(data_dir));
  set_cal3d_loading_mode();
}

// Data files are read from the demo data folder; the loader mode is the client's.
class DemoDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    strcpy_capped(data_dir, demo_data_dir().c_str(), sizeof(data_dir));
    set_cal3d_loading_mode();
  }
  void TearDown() override {
    for (int type : types_) {
      actor_definition& d = actors_defs[type];
      delete d.core_model;
      d = actor_definition{};
    }
    types_.clear();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  // Fills actors_defs[type] as the definition reader would for a simple actor of the model:
  // its core model, skeleton and body mesh; the frames the tests use come from
  // cal_load_anim_slot. Returns the body mesh id.
  int define(int type, const model_files& m) {
    types_.push_back(type);
    actor_definition& d = actors_defs[type];
    d = actor_definition{};
    d.actor_type = type;
    strcpy_capped(d.actor_name, m.skeleton, sizeof(d.actor_name));
    d.actor_scale = d.scale = d.mesh_scale = d.bone_scale = 1.0f;
    for (anim_slot& f : d.frames) f = anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f};
    d.core_model = new CalCoreModel("Model");
    EXPECT_EQ(CalCoreModel_OVLoadCoreSkeleton(d.core_model, path(m, m.skeleton).c_str()), 1) << cal3d_last_error_text();
    const int mesh = CalCoreModel_OVLoadCoreMesh(d.core_model, path(m, m.mesh).c_str());
    EXPECT_GE(mesh, 0) << cal3d_last_error_text();
    return mesh;
  }
  anim_slot slot(int type, const model_files& m, const char* animation, int kind, const char* sound = nullptr) {
    const std::string text = path(m, animation) + " " + std::to_string(kind);
    return cal_load_anim_slot(&actors_defs[type], text.c_str(), sound, nullptr, 0);
  }

 private:
  std::vector<int> types_;
};

// An actor of the type with its model wearing the mesh, standing still with nothing running;
// frees its model when it goes.
struct test_actor {
  actor_record a{};
  test_actor(int type, int mesh) {
    a.actor_id = 7;
    a.actor_type = type;
    a.scale = 1.0f;
    a.cur_anim = anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f};
    a.emote_cycle = a.cur_anim;
    for (anim_slot& s : a.idle_group_anims) s = a.cur_anim;
    a.attached_actor_id = -1;
    a.cal_model = cal_model_new(actors_defs[type].core_model);
    if (a.cal_model && mesh >= 0) a.cal_model->attachMesh(mesh);
  }
  ~test_actor() { cal_model_free(a.cal_model); }
  test_actor(const test_actor&) = delete;
  test_actor& operator=(const test_actor&) = delete;
};

}  // namespace actor_test
