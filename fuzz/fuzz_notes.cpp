// Notes files of any content through the notepad's reader: names and texts are converted from
// UTF-8, names cut to their size, nameless notes named, and elements of other names refused.
// The file comes in a heap block of exactly its size, so that a read past its end trips the
// address sanitizer; every note read is then walked.
#include <cstdint>
#include <cstring>
#include <memory>

#include "chat/notepad.h"
#include "fuzz_client_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), true);
  (void)ready;
  std::unique_ptr<char[]> file(new char[size ? size : 1]);
  if (size) memcpy(file.get(), data, size);
  const int count = read_notes_document(file.get(), size);
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += strlen(notepad_note_name(i)) + strlen(notepad_note_text(i));
  if (notepad_note_count() != count || total > size * 4 + static_cast<size_t>(count) * 16) __builtin_trap();
  reset_notepad();
  return 0;
}
