// Server frames of any content and length through the dispatcher: the input is cut into
// frames by their own length fields (the last one cut short at the input's end), each handed
// over in a heap block of exactly its size, so that a handler reading past its frame trips
// the address sanitizer. The whole input also goes in once as one frame, whatever its length
// field says. Handlers run against a client that has not connected: what they send is dropped.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "chat/text_buffer.h"
#include "fuzz_client_support.h"
#include "net/dispatcher.h"
#include "ui/windows.h"
#include "windows/floating_texts.h"
#include "world/map_marks.h"
#include "windows/achievements.h"

namespace {

// An equipped actor type 0 of part tables without models (the frames name no files), so that
// the enhanced-actor and wear messages reach their part look-ups: every table has a few
// entries and the "none" ones, and the ids of a fuzzed frame fall inside, outside and
// beyond them.
constexpr const char* EQUIPPED_DEFINITION =
    "<actors><actor type=\"equipped\" id=\"0\">"
    "<head id=\"0\"><skin>f.dds</skin><skinmask>fm.dds</skinmask></head>"
    "<hskin id=\"0\"><hands>h.dds</hands><head>sh.dds</head><torso>st.dds</torso><arms>sa.dds</arms>"
    "<legs>sl.dds</legs><feet>sf.dds</feet></hskin>"
    "<hair id=\"0\">hair.dds</hair><hair id=\"3\">hair3.dds</hair><eyes id=\"0\">e.dds</eyes>"
    "<shirt id=\"0\"><torso>t.dds</torso><arms>a.dds</arms><torsomask>tm.dds</torsomask></shirt>"
    "<legs id=\"0\"><skin>l.dds</skin></legs><boots id=\"0\"><skin>b.dds</skin></boots>"
    "<cape id=\"0\"><skin>c.dds</skin></cape><cape id=\"30\"><glow>none</glow></cape>"
    "<helmet id=\"0\"><skin>hm.dds</skin></helmet><helmet id=\"20\"><glow>none</glow></helmet>"
    "<shield id=\"0\"><skin>s.dds</skin></shield><shield id=\"11\"><glow>none</glow></shield>"
    "<neck id=\"0\"><glow>none</glow></neck><neck id=\"1\"><skin>n.dds</skin></neck>"
    "<weapon id=\"0\" unarmed=\"1\"><glow>none</glow></weapon><weapon id=\"15\"><skin>w.dds</skin></weapon>"
    "<weapon id=\"47\"><skin>g.dds</skin><skinmask>gm.dds</skinmask></weapon>"
    "</actor></actors>";

void dispatch_copy(const uint8_t* bytes, size_t size) {
  std::unique_ptr<uint8_t[]> frame(new uint8_t[size ? size : 1]);
  if (size) memcpy(frame.get(), bytes, size);
  dispatch_server_message(frame.get(), static_cast<uint32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    // A private home, so that the files handlers write (server marks) stay in the scratch area.
    const std::string& data = fuzz_client::setup();
    fuzz_client::put(data + "actor_defs/actor_defs.xml", EQUIPPED_DEFINITION);
    // A definition that no longer reads would leave those paths unreached without a word.
    if (!load_actor_definitions()) fprintf(stderr, "fuzz_dispatcher: the equipped actor definition did not read\n");
    init_text_buffer();
    log_chat = 0;  // the chat log would only slow every text frame down
    return true;
  }();
  (void)ready;

  size_t offset = 0;
  while (offset < size) {
    size_t frame_size = 1;
    if (size - offset >= 3) frame_size = static_cast<size_t>(data[offset + 1] | (data[offset + 2] << 8)) + 2;
    if (frame_size > size - offset) frame_size = size - offset;
    dispatch_copy(data + offset, frame_size);
    offset += frame_size;
  }
  dispatch_copy(data, size);

  // Back to an empty text buffer, no actors, no server marks and no windows: what a run
  // allocates it also frees, so libFuzzer's leak check stays quiet unless something is really
  // lost.
  cleanup_text_buffers();
  destroy_all_actors();
  init_text_buffer();
  destroy_hash_table(server_marks);
  server_marks = nullptr;
  // The achievements windows that a bitmap and a "You see: " line opened go with their system.
  destroy_achievements_system();
  // The windows that server popups and server messages opened go, and their records with them.
  win_free_all();
  // The texts that statistics announced over your actor.
  cleanup_floating_messages();
  return 0;
}
