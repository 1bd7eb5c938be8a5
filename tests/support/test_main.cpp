// Entry of every test program: each program gets its own empty home folder, so no test
// reads or writes the user's real configuration, and the fatal error box never blocks.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

// The leak checker's defaults for every test program; LSAN_OPTIONS from the environment
// (the suppressions file) is read after them. GCC 12's runtime guesses the extent of each
// dynamic TLS block from a glibc header that the glibc we run on no longer writes: every
// block comes out empty, except one that starts 16 bytes into a page, where it reads the
// heap's own chunk header as the range and the scan at exit dies on a wild address. Mesa's
// llvmpipe brings such a block (libLLVM's, 24 bytes, made when a GL context is created),
// so GL tests crashed the leak check now and then, depending on the heap's layout. Without
// the interception nothing goes unscanned: those blocks are heap chunks that stay reachable
// through the loader's table of them, and our own thread_local variables are static TLS.
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }

// Mesa unloads its GL driver when the last context goes, before the leak check at exit; the
// driver's own allocations are then named by no module and the suppressions, which name the
// driver, cannot match them. Libraries stay loaded in the test programs, and the programs they
// start preload keep_loaded.c's dlclose, which does the same.
extern "C" int dlclose(void*) { return 0; }

static void preload_keep_loaded() {
  char exe[4096];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (length <= 0) return;
  exe[length] = '\0';
  std::string library = std::string(exe, strrchr(exe, '/') - exe) + "/liborvane_keep_loaded.so";
  if (access(library.c_str(), R_OK) != 0) return;
  const char* old = std::getenv("LD_PRELOAD");
  setenv("LD_PRELOAD", old && *old ? (library + ":" + old).c_str() : library.c_str(), 1);
}

// The client's fixed tables make a large zero-filled data segment that nothing touches in most
// tests, but the leak check at exit reads all of it, a page fault for every 4 KB page. Huge
// pages there turn thousands of faults into a few.
extern "C" char __bss_start, _end;
static void huge_pages_for_tables() {
  const uintptr_t huge = 2u << 20;
  uintptr_t start = (reinterpret_cast<uintptr_t>(&__bss_start) + huge - 1) & ~(huge - 1);
  uintptr_t end = reinterpret_cast<uintptr_t>(&_end) & ~(huge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

int main(int argc, char** argv) {
  huge_pages_for_tables();
  preload_keep_loaded();
  char templ[] = "/tmp/orvane_test_XXXXXX";
  const char* home = mkdtemp(templ);
  if (home) setenv("HOME", home, 1);
  // The user's files then go below the test home, never into the real data folder.
  unsetenv("XDG_DATA_HOME");
  setenv("ORVANE_HEADLESS", "1", 1);
  // Mesa's software renderer draws on as many threads of its own as the machine has
  // processors; the test programs and the clients they start run side by side, where those
  // threads only wait for each other. One thread draws a test's small windows in less
  // processor time (a test that measures the frame rate gives its client the threads back).
  setenv("LP_NUM_THREADS", "0", 0);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  if (home && !std::getenv("ORVANE_KEEP_TEST_HOME")) {
    std::string cmd = std::string("rm -rf '") + home + "'";
    (void)std::system(cmd.c_str());
  }
  return result;
}
