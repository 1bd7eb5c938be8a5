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
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/ovpathwrapper.h"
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
