// Incoming lines of any content through the URL finder, as every server line reaches it: the
// line comes in a heap block of exactly its length (no terminating zero), so that a read past
// its end trips the address sanitizer. The list is then printed by the "url" command and
// emptied, so its bound, its entries and their texts are walked each run.
#include <cstdint>
#include <cstring>
#include <memory>

#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "fuzz_client_support.h"

namespace {

int open_nothing(const char*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The console's lines stay in memory: a chat log on disk would only slow the runs down.
  static const bool ready = (fuzz_client::setup(), url_opener = open_nothing, log_chat = 0, true);
  (void)ready;
  std::unique_ptr<char[]> line(new char[size ? size : 1]);
  if (size) memcpy(line.get(), data, size);
  find_urls_in_text(line.get(), static_cast<int>(size));
  char list[] = "";
  console_url(list, 0);
  char last[] = "100";
  console_url(last, 3);
  destroy_url_list();
  return 0;
}
