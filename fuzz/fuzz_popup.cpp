// DISPLAY_POPUP payloads of any content and length through the popup reader, into its
// records without windows: the payload comes in a heap block of exactly its size, so that a
// read past its end trips the address sanitizer. Every popup read is answered as fully as it
// can be (every choice selected, every text entry filled to its end), so the answer's
// bound is tried too. The first byte picks the UI scale the popup is read at.
#include <cstdint>
#include <cstring>
#include <memory>

#include "chat/server_popup.h"
#include "fuzz_client_support.h"
#include "ui/windows.h"

namespace {

constexpr float SCALES[] = {1.0f, 0.5f, 1.5f, 3.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), true);
  (void)ready;
  if (size == 0) return 0;
  ui_scale = SCALES[data[0] % (sizeof(SCALES) / sizeof(SCALES[0]))];
  std::unique_ptr<uint8_t[]> payload(new uint8_t[size - 1 ? size - 1 : 1]);
  if (size > 1) memcpy(payload.get(), data + 1, size - 1);
  std::unique_ptr<server_popup> popup = popup_read_message(payload.get(), static_cast<int>(size - 1));
  ui_scale = 1.0f;
  if (!popup) return 0;

  for (popup_option_group& g : popup->groups) {
    for (popup_option& o : g.options) {
      o.flags |= POPUP_OPTION_SELECTED;
      if (o.input) {
        memset(o.input.get(), 'x', POPUP_INPUT_SIZE - 1);
        o.input[POPUP_INPUT_SIZE - 1] = '\0';
      }
    }
  }
  uint8_t answer[POPUP_ANSWER_SIZE];
  const int length = popup_build_answer(*popup, answer, sizeof(answer));
  if (length < 3 || length > POPUP_ANSWER_SIZE) __builtin_trap();
  return 0;
}
