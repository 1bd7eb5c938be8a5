// The demo world's server popups and server notice. "#demo popup" opens a popup with two
// immediate choices (the ferryman's question), "#demo survey" one with a text entry, a line
// of text, a group of choices sent with "Send"; every POPUP_ANSWER the client sends comes
// back as a local chat line that says what was answered. A few seconds after each log-in (in
// the played world; the tests choose) a notice arrives on chat channel 255, which the client
// shows in its server message window.
//
// Written from the protocol's tables (DISPLAY_POPUP, POPUP_ANSWER), never from the client's
// code. Threads: the word and answer handlers run on the server thread; one thread of its own
// sends the notice when it is due.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_server {

class DemoWorld;
class Server;

// How long after a log-in the played demo world sends its notice.
constexpr int PLAYED_NOTICE_DELAY_MS = 3000;

struct DemoPopupOption {
  uint8_t kind;  // 0 text entry, 1 text line, 8 immediate choice, 9 choice sent with "Send"
  uint8_t id;    // options of one id form a group
  std::string text;
  uint8_t value;  // sent back for a taken choice
};

struct DemoPopup {
  uint16_t id;
  std::string title;
  std::string text;
  std::vector<DemoPopupOption> options;
};

// The two popups of the demo world.
const DemoPopup& ferry_popup();
const DemoPopup& survey_popup();

// The DISPLAY_POPUP payload of a popup (default width, no flags).
std::vector<uint8_t> display_popup_payload(const DemoPopup& popup);

// What a POPUP_ANSWER payload says, read against the popup it answers: "Ferry: To the
// island", "Survey: Your name "Ann", Blue". An answer to a popup the demo world did not send,
// or one that does not fit it, is described by its numbers.
std::string describe_popup_answer(const std::vector<uint8_t>& payload, const std::vector<DemoPopup>& known);

// The RAW_TEXT payload of the notice on channel 255.
std::vector<uint8_t> server_notice_line();

class DemoPopups {
 public:
  // A negative delay sends no notice.
  DemoPopups(DemoWorld& world, Server& server, std::chrono::milliseconds notice_delay);
  ~DemoPopups();
  DemoPopups(const DemoPopups&) = delete;
  DemoPopups& operator=(const DemoPopups&) = delete;

  // The world tells of each log-in: the notice is due notice_delay later.
  void logged_in();

 private:
  void on_answer(const std::vector<uint8_t>& payload);
  void notice_sender();

  Server& server_;
  std::chrono::milliseconds notice_delay_;

  // Guarded by lock_: when the next notice is due, and the stop request.
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<std::chrono::steady_clock::time_point> notice_due_;
  std::thread notice_thread_;
};

}  // namespace test_server
