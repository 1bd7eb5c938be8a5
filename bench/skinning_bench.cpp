// Actor skinning: a frame of 1, 20 or 100 armed humanoids of the demo data, each advanced by
// its idle animation and drawn, once by the vertex programs (bone rows computed on the
// processor, vertices blended on the graphics side) and once by the software path (cal3d
// blends every vertex on the processor), both in every iteration of one run. The iteration's
// time is the programs' frame; the counters give both frames' wall and main-thread CPU time,
// the whole process's CPU time (the main thread and Mesa's rasteriser threads), and
// x_software, the programs' wall time against the software path's (below 1: faster).
//
// On llvmpipe the rasteriser threads do the same work for both paths; the paths differ on the
// main thread, where Mesa runs the vertex program for every vertex: the four bones' rows are
// fetched by per-vertex index (twelve gathers a bone) and all eight lights are summed, which
// costs more than cal3d's blend of a vertex's few real influences plus the fixed-function
// transform with the lights that are on.
//
// It needs an X display with GL (Xvfb and LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software
// renderer, which does its vertex work on the drawing thread); without one it says so.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cal3d/cal3d.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor_defs.h"
#include "actors/actor_init.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "actors/cal3d_io_wrapper.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "xml/xmlhelper.h"

namespace {

constexpr int TYPE = 1;
constexpr int SWORD = 3;
constexpr int VIEW_W = 800, VIEW_H = 600;
// Seconds of animation a frame advances, as at 50 frames a second.
constexpr float FRAME_SECONDS = 0.02f;

double cpu_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A hidden window with Mesa's GL, the demo data and the humanoid type with its sword, built
// for both paths.
class skinning_scene {
 public:
  skinning_scene() {
    if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window_ = SDL_CreateWindow("skinning", 0, 0, VIEW_W, VIEW_H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) return;
    read_gl_extensions();
    init_localised_strings();
    init_xz_tables();
    register_xml_input_callbacks();
    init_zip_table();
    strcpy_capped(data_dir, ORVANE_BENCH_DATA "/", sizeof(data_dir));
    cache_setup_top(16);
    init_texture_system();
    set_cal3d_loading_mode();
    if (!gl_extension_present(arb_vertex_program) || !gl_extension_present(arb_vertex_buffer_object) ||
        !load_actor_animation_programs())
      return;
    actor_definition& d = actors_defs[TYPE];
    d = actor_definition{};
    d.actor_type = TYPE;
    strcpy_capped(d.actor_name, "human", sizeof(d.actor_name));
    d.actor_scale = d.scale = d.mesh_scale = d.bone_scale = 1.0f;
    for (anim_slot& f : d.frames) f = anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f};
    d.core_model = new CalCoreModel("human");
    if (!CalCoreModel_OVLoadCoreSkeleton(d.core_model, "actors/human/medium.csf")) return;
    body_ = CalCoreModel_OVLoadCoreMesh(d.core_model, "actors/human/human.cmf");
    sword_ = CalCoreModel_OVLoadCoreMesh(d.core_model, "actors/human/sword.cmf");
    weapons_.resize(MAX_WEAPON_PARTS);
    weapons_[SWORD].mesh_index = sword_;
    weapons_[SWORD].defined = 1;
    d.weapons = weapons_.data();
    idle_ = cal_load_anim_slot(&d, "actors/human/idle.caf 0", nullptr, nullptr, 0);
    ready_ = body_ >= 0 && sword_ >= 0 && idle_.anim_index >= 0 && build_actor_hardware_buffers_within(
                                                                        &d, HARDWARE_SCRATCH_VERTICES,
                                                                        HARDWARE_SCRATCH_INDICES);
    texture_ = register_texture("actors/human/human.dds", 3);
  }
  ~skinning_scene() {
    for (actor_record& a : actors_) cal_model_free(a.cal_model);
    if (context_) {
      actor_definition& d = actors_defs[TYPE];
      free_actor_type_hardware_model(&d);
      d.weapons = nullptr;
      delete d.core_model;
      d = actor_definition{};
      free_actor_animation_programs();
      free_texture_cache();
      cache_delete(cache_system);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
  }
  bool ready() const { return ready_; }

  // count armed humanoids on a grid, each a little further in its idle.
  void populate(int count) {
    actors_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      actor_record& a = actors_[static_cast<size_t>(i)];
      a = actor_record{};
      a.actor_id = i;
      a.actor_type = TYPE;
      a.scale = 1.0f;
      a.attached_actor_id = -1;
      a.cur_anim = anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f};
      a.emote_cycle = a.cur_anim;
      for (anim_slot& s : a.idle_group_anims) s = a.cur_anim;
      a.x = (i % 10) * 1.2 - 6.0;
      a.y = (i / 10) * 1.2;
      a.is_enhanced = 1;
      a.cur_weapon = SWORD;
      a.cal_model = cal_model_new(actors_defs[TYPE].core_model);
      model_attach_mesh(&a, body_);
      model_attach_mesh(&a, sword_);
      cal_actor_set_anim(&a, nullptr, idle_);
      a.cal_model->update(0.05f * static_cast<float>(i));
    }
  }

  // One frame: every actor's animation advanced, then drawn by the programs or in software.
  void frame(bool program) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-7.0, 7.0, -1.0, 12.0, -30.0, 30.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-60.0f, 1.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_TEXTURE_2D);
    bind_texture_handle(texture_);
    if (program) set_actor_animation_program(0, 0);
    for (actor_record& a : actors_) {
      a.cal_model->update(FRAME_SECONDS);
      if (program) set_transformation_buffers(&a);
      glPushMatrix();
      glTranslated(a.x, a.y, 0.0);
      if (program)
        cal_render_actor_shader(&a, 1, 1, 1);
      else
        cal_render_actor(&a, 1, 1, 1);
      glPopMatrix();
    }
    if (program) stop_actor_animation_program();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glFinish();
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool ready_ = false;
  int body_ = -1, sword_ = -1;
  uint32_t texture_ = 0;
  anim_slot idle_{};
  std::vector<weapon_part_entry> weapons_;
  std::vector<actor_record> actors_;
};

// Wall, main-thread and whole-process time spent in the frames of one path.
struct path_times {
  double wall = 0, thread_cpu = 0, process_cpu = 0;

  // Draws one frame and adds its times; gives its wall time.
  double add_frame(skinning_scene& scene, bool program) {
    const auto t0 = std::chrono::steady_clock::now();
    const double thread0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    scene.frame(program);
    const double frame_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    wall += frame_wall;
    thread_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    process_cpu += cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    return frame_wall;
  }

  void report(benchmark::State& state, const char* name, double frames) const {
    const std::string prefix(name);
    state.counters[prefix + "_ms"] = wall * 1000.0 / frames;
    state.counters[prefix + "_cpu_ms"] = thread_cpu * 1000.0 / frames;
    state.counters[prefix + "_process_cpu_ms"] = process_cpu * 1000.0 / frames;
  }
};

void BM_SkinningProgramsAgainstSoftware(benchmark::State& state) {
  skinning_scene scene;
  if (!scene.ready()) {
    state.SkipWithError("needs an X display with GL, vertex programs and buffers, and the demo data");
    return;
  }
  scene.populate(static_cast<int>(state.range(0)));
  scene.frame(true);  // first uses load textures and programs into the driver
  scene.frame(false);
  path_times program, software;
  for (auto _ : state) {
    state.SetIterationTime(program.add_frame(scene, true));
    software.add_frame(scene, false);
  }
  const double n = static_cast<double>(state.iterations());
  program.report(state, "program", n);
  software.report(state, "software", n);
  state.counters["x_software"] = software.wall > 0 ? program.wall / software.wall : 0.0;
}
BENCHMARK(BM_SkinningProgramsAgainstSoftware)
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
