/*
 * Plays another player in private chat, in both directions. The demo word sends two ready-made
 * incoming lines; the handler for the client's own messages splits name from text, logs both and
 * replies when the name is the demo sender's. Nothing is remembered between messages, so neither
 * side depends on the other.
 */
#include "test_server/demo_pm.h"

#include "test_server/demo_commands.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

namespace {

// Message types and codes, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t PRIVATE_TEXT = 2;  // from the client: "name text"
constexpr uint8_t CHAT_PERSONAL = 1;
constexpr uint8_t PM_COLOUR = 127 + 13;

}  // namespace

std::vector<uint8_t> private_message_line(const std::string& sender, const std::string& text) {
  const std::string line = std::string(1, static_cast<char>(PM_COLOUR)) + "[PM from " + sender + ": " + text + "]";
  std::vector<uint8_t> payload = {CHAT_PERSONAL};
  payload.insert(payload.end(), line.begin(), line.end());
  return payload;
}

void add_private_messages(DemoWorld& world, Server& server, FILE* log) {
  world.add_demo_word("pm", "another player sends you two private messages (try it while away: #afk)",
                      [](Server& s, const std::string&) {
                        s.send(RAW_TEXT, private_message_line(PM_SENDER, PM_FIRST));
                        s.send(RAW_TEXT, private_message_line(PM_SENDER, PM_SECOND));
                      });
  // The handler keeps the log pointer, so the file must stay open as long as the server can call
  // it.
  server.on(PRIVATE_TEXT, [log](Server& s, const Frame& frame) {
    const std::string text(frame.payload.begin(), frame.payload.end());
    const size_t blank = text.find(' ');
    const std::string to = text.substr(0, blank);
    // Without a blank, find gives npos, so the whole text is the name and the message is empty.
    // "Sylva hi there" splits at 5 into "Sylva" and "hi there".
    const std::string message = blank == std::string::npos ? "" : text.substr(blank + 1);
    if (log) {
      fprintf(log, "test_server: private message to %s: %s\n", to.c_str(), message.c_str());
      fflush(log);
    }
    if (to == PM_SENDER) s.send(RAW_TEXT, notice_line(std::string(PM_SENDER) + " read your message."));
  });
}

}  // namespace test_server
