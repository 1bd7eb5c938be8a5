// Quest log files of any content: the first part of an input is a log file whose lines go
// through the entry parser (ids in front and at the end, names, colour codes, line ends), the
// second part (after FILE_SEPARATOR) a ".list" file through the quest list's reader. Every
// entry must keep its text whole across wrapping, and the list written back must read back to
// the same quests. The console lines of the duplicate search go with every input: lines kept
// from one input to the next would make libFuzzer look for a leak after every one.
#include <cstdint>
#include <string>

#include "chat/text_buffer.h"
#include "fuzz_client_support.h"
#include "windows/questlog.h"

namespace {
long no_send(const uint8_t*, int length) { return length; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), init_text_buffer(), log_chat = 0, questlog_send = no_send, true);
  (void)ready;
  std::string log, list;
  fuzz_client::split_files(data, size, &log, &list);
  reset_questlog();
  quest_log::Entries& entries = quest_log::entries();
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (end > start) {
      quest_log::Quest_Entry e = entries.parse_line(log.substr(start, end - start));
      std::string text;
      for (const std::string& line : e.lines) text += line;
      uint16_t sum = 0;
      for (unsigned char c : text) sum = static_cast<uint16_t>(sum + c);
      if (e.lines.empty() || sum != e.checksum || text.find('\n') != std::string::npos) __builtin_trap();
      entries.entries.push_back(std::move(e));
    }
    start = end + 1;
  }
  entries.delete_duplicates();
  quest_log::filter().refilter(entries.entries.size());
  for (const quest_log::Quest_Entry& e : entries.entries) quest_log::Entries::plain_text(e);

  quest_log::Quest_List first;
  first.read(list);
  quest_log::Quest_List again;
  again.read(first.contents());
  if (again.contents() != first.contents()) __builtin_trap();
  reset_questlog();
  clear_text_buffer();
  return 0;
}
