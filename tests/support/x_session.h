// A private X server for the tests that drive a real program window as a player would:
// Xvfb on a free display number, xdotool for clicks and keys, and screenshots of a window
// read back through ImageMagick's `import`.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace orvane_test {

// A window's pixels as read back from the X server.
struct screenshot {
  int w = 0, h = 0;
  std::vector<Uint8> rgba;

  // Pixels of the rectangle (clipped to the picture) whose colour matches.
  int count(int x, int y, int width, int height, const std::function<bool(int, int, int)>& match) const {
    int n = 0;
    for (int py = std::max(y, 0); py < std::min(y + height, h); ++py)
      for (int px = std::max(x, 0); px < std::min(x + width, w); ++px) {
        const Uint8* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
        if (match(p[0], p[1], p[2])) ++n;
      }
    return n;
  }
  // The same for any rectangle type with x, y, w and h.
  template <class Rect>
  int count(const Rect& r, const std::function<bool(int, int, int)>& match) const {
    return count(r.x, r.y, r.w, r.h, match);
  }
  int count_all(const std::function<bool(int, int, int)>& match) const { return count(0, 0, w, h, match); }
  // The smallest rectangle holding every matching pixel; false when none matches.
  // The box of the matching pixels inside a rectangle; false when none matches.
  bool bounds(int x, int y, int width, int height, const std::function<bool(int, int, int)>& match, int* x0, int* y0,
              int* x1, int* y1) const {
    *x0 = w;
    *y0 = h;
    *x1 = *y1 = -1;
    for (int py = std::max(y, 0); py < std::min(y + height, h); ++py)
      for (int px = std::max(x, 0); px < std::min(x + width, w); ++px) {
        const Uint8* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
        if (!match(p[0], p[1], p[2])) continue;
        *x0 = std::min(*x0, px);
        *y0 = std::min(*y0, py);
        *x1 = std::max(*x1, px);
        *y1 = std::max(*y1, py);
      }
    return *x1 >= 0;
  }
  bool bounds(const std::function<bool(int, int, int)>& match, int* x0, int* y0, int* x1, int* y1) const {
    return bounds(0, 0, w, h, match, x0, y0, x1, y1);
  }
};

// Runs a command line and gives back its standard output; `ok` tells whether it exited 0.
inline std::string run_command(const std::string& command, bool* ok) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) {
    *ok = false;
    return out;
  }
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.append(buffer, n);
  *ok = pclose(f) == 0;
  return out;
}

// Keeps the pointer's picture off the screen of the X server at display until the returned
// connection is given to show_pointer_picture; null when it cannot.
void* hide_pointer_picture(const std::string& display);
void show_pointer_picture(void* connection);
// The hot spot of the pointer picture a program set last, through that connection; false
// without a connection. A program's pointers are told apart by it where their hot spots differ.
bool pointer_picture_hot_spot(void* connection, int* x, int* y);

class XSession {
 public:
  XSession() = default;
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession() {
    show_pointer_picture(pointer_hidden_);
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    if (!framebuffer_dir_.empty()) {
      unlink((framebuffer_dir_ + "/Xvfb_screen0").c_str());
      rmdir(framebuffer_dir_.c_str());
    }
  }

  // Xvfb writes its display number to the pipe once it takes connections; a number another
  // server holds makes it give up, and the next one is tried. With shared_framebuffer the
  // screen also lies in a file that screen_bytes reads without asking the X server, which a
  // busy client can keep waiting for seconds.
  bool start(int width, int height, int first_number, bool shared_framebuffer = false) {
    if (shared_framebuffer) {
      char folder[] = "/tmp/orvane-xvfb-XXXXXX";
      if (!mkdtemp(folder)) return false;
      framebuffer_dir_ = folder;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int tries = 0; tries < 100 && display_.empty(); ++tries) {
      const int number = first_number + (getpid() + tries) % 100;
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      const std::string name = ":" + std::to_string(number);
      std::vector<const char*> argv = {"Xvfb", name.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(),
                                       "-nolisten", "tcp"};
      if (!framebuffer_dir_.empty()) {
        argv.push_back("-fbdir");
        argv.push_back(framebuffer_dir_.c_str());
      }
      argv.push_back(nullptr);
      pid_t pid;
      const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv.data()), environ);
      posix_spawn_file_actions_destroy(&actions);
      close(fds[1]);
      if (spawned != 0) {
        close(fds[0]);
        return false;
      }
      std::string said;
      char c;
      pollfd p{fds[0], POLLIN, 0};
      while (said.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1) said += c;
      close(fds[0]);
      if (said.find('\n') != std::string::npos) {
        display_ = name;
        xvfb_ = pid;
      } else {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    // The framebuffer holds the pointer's picture wherever the pointer stands: hidden, so that
    // it reads as what a player sees under the pointer.
    if (!display_.empty() && !framebuffer_dir_.empty()) pointer_hidden_ = hide_pointer_picture(display_);
    return !display_.empty();
  }

  const std::string& display() const { return display_; }

  // Whether the program shows a pointer with this hot spot now (never without a shared
  // framebuffer): a client changes its pointer in the frame that saw what lies under it.
  bool pointer_hot_spot_is(int x, int y) const {
    int hx = 0, hy = 0;
    return pointer_picture_hot_spot(pointer_hidden_, &hx, &hy) && hx == x && hy == y;
  }

  // The whole screen's pixels as they are now (in the server's own layout), read from the
  // shared framebuffer; empty without one.
  std::string screen_bytes() const {
    const xwd_screen screen = read_screen();
    return screen.pixels < screen.file.size() ? screen.file.substr(screen.pixels) : std::string();
  }

  // Starts `argv` (argv[0] is the program's path) on this X server with this process's
  // environment, in which DISPLAY and each "NAME=value" of `settings` take the place of any
  // NAME already there; standard output and error go to the two files.
  bool spawn(const std::vector<std::string>& argv, const std::vector<std::string>& settings,
             const std::string& out_file, const std::string& err_file, pid_t* pid) {
    std::vector<std::string> env_text = settings;
    env_text.push_back("DISPLAY=" + display_);
    auto replaced = [&](const char* entry) {
      for (const std::string& s : env_text)
        if (strncmp(entry, s.c_str(), s.find('=') + 1) == 0) return true;
      return false;
    };
    for (char** e = environ; *e; ++e)
      if (!replaced(*e)) env_text.push_back(*e);
    std::vector<char*> env;
    for (std::string& s : env_text) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> arg_pointers;
    for (std::string& s : args) arg_pointers.push_back(s.data());
    arg_pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(pid, args[0].c_str(), &actions, nullptr, arg_pointers.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
  }

  // The first visible window whose title matches `title_pattern`, once it shows; 0 when none.
  unsigned long wait_for_window(const std::string& title_pattern) {
    // The search walks every window of the display; one that goes away meanwhile (another
    // program's start-up window, say) fails that walk with BadWindow, so a failed search is
    // tried again.
    constexpr int SEARCHES = 5;
    std::string out;
    for (int attempt = 0; attempt < SEARCHES; ++attempt) {
      bool ok = false;
      out = run_command("DISPLAY=" + display_ + " timeout " + std::to_string(scaled(30)) + " xdotool search --sync --onlyvisible --name '" +
                            title_pattern + "' 2>&1",
                        &ok);
      if (!ok) continue;
      try {
        return std::stoul(out);
      } catch (const std::exception&) {
      }
    }
    ADD_FAILURE() << "xdotool search --name '" << title_pattern << "': " << out;
    return 0;
  }

  std::string xdotool(const std::string& args) {
    bool ok = false;
    std::string out = run_command("DISPLAY=" + display_ + " timeout 30 xdotool " + args + " 2>&1", &ok);
    EXPECT_TRUE(ok) << "xdotool " << args << ": " << out;
    return out;
  }

  // The window's picture, also written to scratch_file as PNG. With a shared framebuffer it
  // is cut from the screen Xvfb keeps in its file: no request waits for a busy client and no
  // picture goes through a PNG and back, so a slow machine still catches pictures that last a
  // second. after_frames: the picture of the client's second frame from now, for a test that
  // lets the client take its input (an X server's own read took about that long).
  screenshot capture(unsigned long window, const std::string& scratch_file, bool after_frames = false) {
    screenshot s;
    if (!framebuffer_dir_.empty() && capture_shared(window, scratch_file, after_frames, &s)) return s;
    bool ok = false;
    std::string out = run_command("DISPLAY=" + display_ + " timeout 20 import -silent -window " +
                                      std::to_string(window) + " " + scratch_file + " 2>&1",
                                  &ok);
    EXPECT_TRUE(ok) << out;
    SDL_Surface* loaded = IMG_Load(scratch_file.c_str());
    if (!loaded) return s;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return s;
    s.w = rgba->w;
    s.h = rgba->h;
    s.rgba.resize(static_cast<size_t>(s.w) * s.h * 4);
    for (int y = 0; y < s.h; ++y)
      memcpy(&s.rgba[static_cast<size_t>(y) * s.w * 4], static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch,
             static_cast<size_t>(s.w) * 4);
    SDL_FreeSurface(rgba);
    return s;
  }

 private:
  // Xvfb's screen file as it is now: an XWD file, whose header holds big-endian 32-bit fields
  // (its size first, the screen's width at byte 16, height 20, byte order 28, bits per pixel
  // 44, bytes per line 48, colour map entries at 76, 12 bytes each), then the pixels.
  struct xwd_screen {
    std::string file;
    size_t pixels = 0, width = 0, height = 0, line = 0, bits_per_pixel = 0;
    bool lsb_first = false;
  };
  xwd_screen read_screen() const {
    xwd_screen screen;
    if (framebuffer_dir_.empty()) return screen;
    FILE* f = fopen((framebuffer_dir_ + "/Xvfb_screen0").c_str(), "rb");
    if (!f) return screen;
    std::string& all = screen.file;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof(block), f)) > 0) all.append(block, n);
    fclose(f);
    auto field = [&](size_t at) {
      return at + 4 <= all.size() ? (uint32_t(uint8_t(all[at])) << 24 | uint32_t(uint8_t(all[at + 1])) << 16 |
                                      uint32_t(uint8_t(all[at + 2])) << 8 | uint32_t(uint8_t(all[at + 3])))
                                   : 0u;
    };
    screen.pixels = size_t(field(0)) + size_t(field(76)) * 12;
    screen.width = field(16);
    screen.height = field(20);
    screen.lsb_first = field(28) == 0;
    screen.bits_per_pixel = field(44);
    screen.line = field(48);
    return screen;
  }

  // The window's rectangle cut from the shared framebuffer; false when the window's place or
  // the screen could not be read, or the window does not lie on it.
  bool capture_shared(unsigned long window, const std::string& scratch_file, bool after_frames, screenshot* s) {
    bool ok = false;
    const std::string geometry = run_command("DISPLAY=" + display_ + " timeout 20 xdotool getwindowgeometry --shell " +
                                                 std::to_string(window) + " 2>&1",
                                             &ok);
    auto value = [&](const char* name) {
      const size_t at = geometry.find(std::string("\n") + name + "=");
      const size_t first = at == std::string::npos ? geometry.rfind(std::string(name) + "=", 0) : at + 1;
      return first == std::string::npos ? -1 : atoi(geometry.c_str() + first + strlen(name) + 1);
    };
    const int wx = value("X"), wy = value("Y"), ww = value("WIDTH"), wh = value("HEIGHT");
    if (!ok || wx < 0 || wy < 0 || ww <= 0 || wh <= 0) return false;
    // After input: the picture of the second frame the client shows from here (at most a
    // second and a half of waiting: a still screen shows no new frame). The client reads input
    // once a frame, so that frame has taken what was sent before.
    std::string last = after_frames ? read_screen().file : std::string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int frames = 0; after_frames && frames < 2 && std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::string now = read_screen().file;
      if (now != last) {
        ++frames;
        last = std::move(now);
      }
    }
    // The server may be writing a frame while the file is read: a picture counts once two
    // reads in a row agree.
    xwd_screen screen = read_screen();
    for (int tries = 0; tries < 10; ++tries) {
      xwd_screen again = read_screen();
      const bool same = again.file == screen.file;
      screen = std::move(again);
      if (same) break;
    }
    const std::string& all = screen.file;
    if (screen.bits_per_pixel != 32 || !screen.lsb_first || size_t(wx) + ww > screen.width ||
        size_t(wy) + wh > screen.height || screen.pixels + screen.line * screen.height > all.size())
      return false;
    const size_t pixels = screen.pixels, line = screen.line;
    s->w = ww;
    s->h = wh;
    s->rgba.resize(static_cast<size_t>(ww) * wh * 4);
    for (int y = 0; y < wh; ++y) {
      const auto* from = reinterpret_cast<const Uint8*>(&all[pixels + (size_t(wy) + y) * line + size_t(wx) * 4]);
      Uint8* to = &s->rgba[static_cast<size_t>(y) * ww * 4];
      for (int x = 0; x < ww; ++x, from += 4, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = 255;
      }
    }
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormatFrom(s->rgba.data(), ww, wh, 32, ww * 4, SDL_PIXELFORMAT_RGBA32);
    if (picture) {
      IMG_SavePNG(picture, scratch_file.c_str());
      SDL_FreeSurface(picture);
    }
    return true;
  }

  std::string display_;
  pid_t xvfb_ = -1;
  std::string framebuffer_dir_;  // where Xvfb keeps the screen, when it shares it
  void* pointer_hidden_ = nullptr;  // the connection that keeps the pointer's picture hidden
};

// The settings the game client runs with here: a home folder of its own under `dir`, fatal
// errors on standard error rather than in a box nobody closes, Mesa's software renderer.
inline std::vector<std::string> game_client_settings(const std::string& dir) {
  return {"HOME=" + dir + "/home", "ORVANE_HEADLESS=1", "LIBGL_ALWAYS_SOFTWARE=1"};
}

// One of the machine's slots for a program under test with its own X server and software GL,
// held from the test's first start of the program to its end. Test programs run side by side
// (and other checkouts' tests beside them): without a limit, a few real clients drawing at
// once leave each of them so few frames that the tests reading their pictures miss what they
// show. ORVANE_PROGRAM_SLOTS sets the number; by default half the processors this process may
// use, at least one. The slots are locks on files in TMPDIR (or /tmp), given back by the
// system when a test program ends.
class ProgramSlot {
 public:
  ProgramSlot() = default;
  ProgramSlot(const ProgramSlot&) = delete;
  ProgramSlot& operator=(const ProgramSlot&) = delete;
  ~ProgramSlot() { release(); }

  // Waits for a free slot (at most 20 minutes, then goes on without one).
  void acquire() {
    if (fd_ >= 0) return;
    const int slots = slot_count();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // A test waiting for every slot holds the gate: no new slot is taken until it ran.
      const int gate = open(gate_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (gate < 0) return go_on_without(gate_path(), errno);
      const bool open_gate = flock(gate, LOCK_SH | LOCK_NB) == 0;
      for (int i = 0; open_gate && i < slots && fd_ == BUSY; ++i) {
        fd_ = try_slot(i);
        if (fd_ == UNMADE) {
          close(gate);
          return go_on_without(slot_path(i));
        }
      }
      close(gate);
      if (fd_ >= 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    fprintf(stderr, "no free program slot after 20 minutes: going on without one\n");
  }

  // Waits until it holds every slot, so that no other program under test runs beside this
  // one (at most 20 minutes, then goes on with what it holds). While it waits, no other test
  // takes a slot that frees; two such tests take their turns at the gate.
  void acquire_all() {
    if (!every_.empty()) return;
    // The gate first (the others take no new slot from then on), then the slots as they free.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    gate_ = open(gate_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (gate_ < 0) return go_on_without(gate_path(), errno);
    while (flock(gate_, LOCK_EX | LOCK_NB) != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    every_.assign(static_cast<size_t>(slot_count()), BUSY);
    auto missing = [&] { return std::count(every_.begin(), every_.end(), BUSY); };
    while (missing() > 0 && std::chrono::steady_clock::now() < deadline) {
      for (size_t i = 0; i < every_.size(); ++i) {
        if (every_[i] == BUSY) every_[i] = try_slot(static_cast<int>(i));
        if (every_[i] == UNMADE) return go_on_without(slot_path(static_cast<int>(i)));
      }
      if (missing() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (missing() > 0)
      fprintf(stderr, "%ld program slots still in use after 20 minutes: going on beside them\n",
              static_cast<long>(missing()));
  }

  // The processors this process may run on (a machine shared through taskset or a
  // container's share has fewer than it shows).
  static int processors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return static_cast<int>(sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                                : sysconf(_SC_NPROCESSORS_ONLN));
  }

  void release() {
    for (int fd : every_)
      if (fd >= 0) close(fd);
    every_.clear();
    if (gate_ >= 0) close(gate_);
    gate_ = -1;
    if (fd_ >= 0) close(fd_);  // the lock goes with the file
    fd_ = BUSY;
  }

 private:
  static int slot_count() {
    if (const char* set = getenv("ORVANE_PROGRAM_SLOTS")) {
      const int n = atoi(set);
      if (n > 0) return n;
    }
    return std::max(1, processors() / 2);
  }
  static std::string slot_path(int i) { return slot_folder() + "/orvane_program_slot_" + std::to_string(i); }
  static constexpr int BUSY = -1;    // another process holds the slot
  static constexpr int UNMADE = -2;  // its lock file cannot be made (no folder, a full disk)
  // Slot i's lock file, locked for this process; BUSY or UNMADE.
  static int try_slot(int i) {
    const int fd = open(slot_path(i).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      unmade_error() = errno;
      return UNMADE;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return BUSY;
    }
    return fd;
  }
  // Without lock files nothing can be shared out: the test runs at once, and says so, rather
  // than wait its 20 minutes for a slot that can never be had.
  void go_on_without(const std::string& path, int error = unmade_error()) {
    fprintf(stderr, "cannot make %s (%s): going on without a program slot\n", path.c_str(), strerror(error));
    release();
  }
  static int& unmade_error() {
    static thread_local int error = 0;
    return error;
  }
  static std::string gate_path() { return slot_folder() + "/orvane_program_slots_gate"; }
  // TMPDIR, or /tmp: runs given folders of their own keep slots of their own.
  static std::string slot_folder() {
    const char* set = getenv("TMPDIR");
    return set && *set ? set : "/tmp";
  }

  int fd_ = BUSY;
  std::vector<int> every_;  // every slot (BUSY for one not yet had), while it holds them all
  int gate_ = -1;
};

// A test that runs one program on a private X server and drives its window: `program` and
// `window` once `start_program` ran, its output in "out.txt" and "err.txt" of `dir`.
class XProgramTest : public testing::Test {
 protected:
  void TearDown() override {
    if (program > 0) {
      kill(program, SIGKILL);
      waitpid(program, nullptr, 0);
    }
    slot_.release();
    // A test that held goes with its folder (a copied bundle is tens of megabytes, and a
    // program's tests run one after another); a failed one's folder stays to be read.
    if (!dir.empty() && !HasFailure() && !getenv("ORVANE_KEEP_TEST_HOME")) {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  }

  void start_program(const std::vector<std::string>& argv, const std::vector<std::string>& settings,
                     const std::string& title_pattern) {
    std::vector<std::string> with = settings;
    if (whole_machine) {
      slot_.acquire_all();
      // The machine is this program's alone: Mesa draws on every processor, as for a player.
      with.push_back("LP_NUM_THREADS=" + std::to_string(ProgramSlot::processors()));
    } else {
      slot_.acquire();
    }
    ASSERT_TRUE(x.spawn(argv, with, dir + "/out.txt", dir + "/err.txt", &program)) << argv[0];
    window = x.wait_for_window(title_pattern);
    ASSERT_NE(window, 0ul);
  }

  // Asks the program to quit and collects it: its wait status, or -1 when it still ran after
  // 30 s.
  int end_program() {
    kill(program, SIGTERM);
    int status = -1;
    for (int i = 0; i < 600 && waitpid(program, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    program = -1;
    return status;
  }

  screenshot capture() { return x.capture(window, dir + "/shot.png"); }
  // After input: lets the client take it, then the picture (see XSession::capture).
  screenshot capture_after_two_frames() { return x.capture(window, dir + "/shot.png", true); }

  // Reads the window back until `drawn` holds (or `seconds` passed); the last read.
  // The bound is scaled to the build (time_scale).
  screenshot capture_when(const std::function<bool(const screenshot&)>& drawn, int seconds = 30) {
    seconds = scaled(seconds);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    screenshot s = capture();
    while (!drawn(s)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        // The test goes on with the last picture; said, as a wait that always runs out costs
        // its seconds in every run.
        fprintf(stderr, "capture_when: not drawn after %d s\n", seconds);
        break;
      }
      s = capture();
    }
    return s;
  }

  void key(const std::string& names) { x.xdotool("key --window " + std::to_string(window) + " --delay 30 " + names); }
  void type(const std::string& text) { x.xdotool("type --window " + std::to_string(window) + " --delay 40 " + text); }
  void move_to(int px, int py) {
    x.xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(px) + " " + std::to_string(py));
  }
  void click_at(int px, int py) {
    move_to(px, py);
    x.xdotool("click 1");
  }

  XSession x;
  std::string dir;
  // Set before the program starts: no other program under test runs beside it.
  bool whole_machine = false;
  pid_t program = -1;
  unsigned long window = 0;

 private:
  ProgramSlot slot_;
};

}  // namespace orvane_test
