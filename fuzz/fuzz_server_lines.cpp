// Server lines of any content through the parsers that read them before the console does: the
// input is cut at line feeds and each line comes in a heap block of exactly its length plus
// its terminating zero, so that a read past its end trips the address sanitizer. A forecast
// opens the Astrology window and its bars are scaled, as the window's next drawing would. Each
// line also passes the event counters' texts (kills, deaths, finds, breakages, summons) for
// the login name "Ann", on counters loaded afresh for every input, and is read as the awaited
// reply to "#research", its estimate then formatted.
#include <cstdint>
#include <cstring>
#include <memory>

#include "chat/text_buffer.h"
#include "fuzz_client_support.h"
#include "items/counters.h"
#include "login/login.h"
#include "ui/windows.h"
#include "windows/astrology.h"
#include "windows/knowledge.h"
#include "windows/stats.h"

namespace {

void no_chat(char*, int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (fuzz_client::setup(), log_chat = 0, set_login_name("Ann"), knowledge_chat = no_chat, true);
  (void)ready;
  cleanup_counters();
  load_counters();
  // The attack and defense levels give two amplitudes: one that divides, one of 0.
  player_stats.attack.base = 45;
  player_stats.defense.base = 12;
  // A research under way with a mind that gives an estimate, and one that gives none.
  player_stats.researching = 7;
  player_stats.wil.cur = static_cast<int16_t>(size % 2 ? 0 : 9);
  player_stats.rea.cur = 0;
  reset_research_state();
  size_t start = 0;
  while (start <= size) {
    const uint8_t* end = static_cast<const uint8_t*>(memchr(data + start, '\n', size - start));
    const size_t length = end ? static_cast<size_t>(end - data) - start : size - start;
    std::unique_ptr<char[]> line(new char[length + 1]);
    if (length) memcpy(line.get(), data + start, length);
    line[length] = '\0';
    count_kill_or_death_text(line.get());
    count_event_text(line.get());
    count_summon_text(line.get());
    if (parse_astrology_text(line.get())) {
      float bars[3];
      astrology_bar_values(bars);
    }
    after_full_stats();
    if (parse_research_reply(line.get())) {
      char eta[64];
      format_research_eta(eta, sizeof(eta));
      research_fraction();
    }
    start += length + 1;
  }
  // What a run opened and kept it also frees, so the leak check stays quiet.
  reset_astrology();
  free_astro_buffer();
  cleanup_counters();
  win_free_all();
  return 0;
}
