// Shared by the network tests: the test certificates (made once per test program), an
// `openssl s_server` on a loopback port, a listener that accepts and never answers, a bound
// on calls that must not wait for a peer, and the main thread's log.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/ovpathwrapper.h"
#include "net/update_limits.h"
#include "support/test_support.h"
#include "test_server/test_certificates.h"
#include "test_server/test_server.h"

extern char** environ;

namespace net_test {

// The MD5 of bytes as 32 lowercase hexadecimal digits, as update lists carry it.
inline std::string md5_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

inline const test_server::TestCertificates& certificates() {
  static const test_server::TestCertificates made = [] {
    test_server::TestCertificates c;
    std::string error;
    if (!test_server::make_test_certificates(orvane_test::make_scratch_dir("certificates"), &c, &error))
      throw std::runtime_error(error);
    return c;
  }();
  return made;
}

// The user's own certificate folder, holding the test authority.
inline void trust_test_authority() {
  std::string error;
  if (!test_server::install_authority(certificates(), std::string(user_base_dir()) + "certificates", &error))
    throw std::runtime_error(error);
}

// The next count frames the server receives (fewer when it waits 5 s in vain).
inline std::vector<test_server::Frame> frames_on_wire(test_server::Server& server, size_t count) {
  std::vector<test_server::Frame> frames;
  while (frames.size() < count) {
    auto frame = server.next_frame(5000);
    if (!frame) break;
    frames.push_back(*frame);
  }
  return frames;
}

// Runs work on the calling thread (whose log the test reads): true when it ended within ms.
// When it did not, a watchdog runs unblock (which must make work end, say by shutting its
// socket down), so that a call that waits for a peer shows as a failure rather than a test
// that never ends.
inline bool ends_within(int ms, const std::function<void()>& work, const std::function<void()>& unblock) {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false, fired = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> guard(lock);
    if (finished.wait_for(guard, std::chrono::milliseconds(ms), [&] { return done; })) return;
    fired = true;
    guard.unlock();
    unblock();
  });
  work();
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  return !fired;
}

// Polls done (every 10 ms) until it holds: true, or false after ms. For states the program
// itself holds or reports; the time is only a bound for a failure.
inline bool wait_for(const std::function<bool()>& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The connections to the loopback port whose connect the peer has not answered yet (SYN
// sent), as the kernel lists them.
inline int connects_pending_to(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  int pending = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const size_t colon = remote.find(':');
    if (state == "02" && colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port)
      ++pending;
  }
  return pending;
}

// A name lookup for the updaters' downloads that counts its calls and, while held, keeps
// each caller waiting until it is let go, as a name server that does not answer would; it
// then gives 127.0.0.1.
class HeldLookup {
 public:
  static HeldLookup& instance() {
    static HeldLookup lookup;
    return lookup;
  }
  static int resolve(const char*, uint16_t port, sockaddr_in* address) {
    HeldLookup& self = instance();
    std::unique_lock<std::mutex> guard(self.lock_);
    ++self.calls_;
    ++self.waiting_;
    self.changed_.notify_all();
    self.changed_.wait(guard, [&] { return !self.held_; });
    --self.waiting_;
    self.changed_.notify_all();
    *address = sockaddr_in{};
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return 0;
  }
  void reset(bool held) {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = held;
    calls_ = 0;
  }
  void release() {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits (at most ms) until count lookups were asked for; true when they were.
  bool wait_for_calls(int count, int ms) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(ms), [&] { return calls_ >= count; });
  }
  // Waits (at most ms) until no caller is inside; true when none is.
  bool wait_until_left(int ms) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(ms), [&] { return waiting_ == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool held_ = false;
  int calls_ = 0;
  int waiting_ = 0;
};

// The exit of an updater during a download from the loopback port, which never answers a
// connect, once the download waits there, or in a held name lookup: start begins the
// download, stop is the updater's exit, alive counts its threads. The exit takes at most the
// exit's wait; a download still held then (by the lookup) is left alive, and ends once the
// lookup lets go.
inline void exit_during_a_held_download(uint16_t port, bool lookup_held, const std::function<void()>& start,
                                        const std::function<void()>& stop, int (*alive)()) {
  SCOPED_TRACE(lookup_held ? "a held lookup" : "an unanswered connect");
  HeldLookup::instance().reset(lookup_held);
  const int pending = connects_pending_to(port);
  start();
  ASSERT_TRUE(HeldLookup::instance().wait_for_calls(1, 30000));
  if (!lookup_held) ASSERT_TRUE(wait_for([&] { return connects_pending_to(port) > pending; }, 30000));
  const auto stopping = std::chrono::steady_clock::now();
  stop();
  EXPECT_LE(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(UPDATE_EXIT_WAIT_MS + 500));
  EXPECT_EQ(alive(), lookup_held ? 1 : 0);
  HeldLookup::instance().release();
  ASSERT_TRUE(wait_for([&] { return alive() == 0; }, 30000));
}

inline std::string main_log_text() {
  std::string folder = std::string(server_config_dir()) + "log";
  for (const auto& name : orvane_test::list_dir(folder))
    if (name.rfind("main_", 0) == 0) return orvane_test::read_file(folder + "/" + name);
  return "";
}

// The logs of every network thread so far ("server_message"), one after the other.
inline std::string network_logs_text() {
  std::string folder = std::string(server_config_dir()) + "log", text;
  for (const auto& name : orvane_test::list_dir(folder))
    if (name.rfind("server_message_", 0) == 0) text += orvane_test::read_file(folder + "/" + name);
  return text;
}

// `openssl s_server` serving one connection on an ephemeral loopback port with the given
// certificate; ended when this object goes.
class OpensslServer {
 public:
  OpensslServer(const std::string& certificate, const std::string& key) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    std::string a[] = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", certificate, "-key", key, "-naccept", "1"};
    char* argv[] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(),
                    a[6].data(), a[7].data(), a[8].data(), a[9].data(), nullptr};
    if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    stdin_ = in[1];  // kept open: s_server ends its session when its input ends
    output_ = fdopen(out[0], "r");
    char line[256];
    while (pid_ > 0 && output_ && fgets(line, sizeof(line), output_)) {
      const char* colon = strrchr(line, ':');
      if (strncmp(line, "ACCEPT", 6) == 0 && colon) {
        port_ = static_cast<uint16_t>(atoi(colon + 1));
        break;
      }
    }
    if (port_ == 0) throw std::runtime_error("openssl s_server did not start");
  }
  ~OpensslServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
    if (stdin_ >= 0) close(stdin_);
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  int stdin_ = -1;
  uint16_t port_ = 0;
};

// A loopback listener that never accepts: connections complete in the kernel and then hear
// nothing. With fill_backlog, its queue is filled so that further connections get no answer.
class SilentListener {
 public:
  explicit SilentListener(bool fill_backlog = false) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 0) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    for (int i = 0; fill_backlog && i < 3; ++i) {
      int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<sockaddr*>(&address), length);
      fillers_[i] = filler;
    }
  }
  ~SilentListener() {
    for (int f : fillers_)
      if (f >= 0) close(f);
    close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  int fillers_[3] = {-1, -1, -1};
  uint16_t port_ = 0;
};

}  // namespace net_test
