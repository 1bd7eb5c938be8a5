/*
 * Sends two fixed popups on demand, turns the client's answers into readable chat lines and sends
 * a delayed notice after a log-in. The popup definitions serve twice: display_popup_payload()
 * writes them out, and describe_popup_answer() reads an answer against the same options. The
 * notice has its own thread, which sleeps until logged_in() sets a due time or the destructor asks
 * it to stop; both are shared under lock_.
 */
#include "test_server/demo_popups.h"

#include <algorithm>

#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t DISPLAY_POPUP = 83;
// From the client.
constexpr uint8_t POPUP_ANSWER = 50;

constexpr uint8_t KIND_TEXT_ENTRY = 0;
constexpr uint8_t KIND_CHOICE = 8;
constexpr uint8_t KIND_CHOICE_SEND = 9;

constexpr uint8_t CHAT_LOCAL = 0;
constexpr uint8_t CHAT_SERVER_NOTICE = 255;  // the channel of texts for the server message window
constexpr uint8_t LOCAL_CHAT_COLOUR = 127 + 6;
constexpr uint8_t NOTICE_COLOUR = 127 + 1;
constexpr size_t LONGEST_CHAT_LINE = 250;

// Low byte first: 300 becomes 44, 1.
void put16(std::vector<uint8_t>& bytes, int value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// One length byte goes before the text, so longer text is cut to 255 bytes to keep the length and
// the bytes in step.
void put_text(std::vector<uint8_t>& bytes, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  bytes.push_back(static_cast<uint8_t>(n));
  bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// Typed text fit to be shown back in chat: no control bytes and no colour codes.
std::string shown(const uint8_t* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i)
    if ((bytes[i] >= 32 && bytes[i] < 127) || bytes[i] >= 160) out.push_back(static_cast<char>(bytes[i]));
  return out;
}

// The first option with the id decides how the whole group is read, so options of different kinds
// must not share an id.
const DemoPopupOption* first_of_group(const DemoPopup& popup, uint8_t id) {
  for (const DemoPopupOption& o : popup.options)
    if (o.id == id) return &o;
  return nullptr;
}

// The entries read against the popup; nothing when they do not fit it.
std::optional<std::string> describe_entries(const DemoPopup& popup, const std::vector<uint8_t>& p) {
  std::string said;
  size_t at = 2;
  while (at < p.size()) {
    const DemoPopupOption* group = first_of_group(popup, p[at]);
    if (!group) return std::nullopt;
    std::string part;
    if (group->kind == KIND_TEXT_ENTRY) {
      // A text entry is the id, a zero byte, a length and the text. The tests run left to right,
      // so the length is read only once it is known to be there. The entry 1 0 3 A n n moves the
      // position on by 6.
      if (at + 3 > p.size() || p[at + 1] != 0 || at + 3 + p[at + 2] > p.size()) return std::nullopt;
      part = group->text + " \"" + shown(&p[at + 3], p[at + 2]) + "\"";
      at += 3 + p[at + 2];
    } else if (group->kind == KIND_CHOICE || group->kind == KIND_CHOICE_SEND) {
      if (at + 2 > p.size()) return std::nullopt;
      const uint8_t id = p[at], value = p[at + 1];
      // A choice must match in both id and value; one value that the popup never offered rejects
      // the whole answer, not just that entry.
      auto chosen = std::find_if(popup.options.begin(), popup.options.end(),
                                 [&](const DemoPopupOption& o) { return o.id == id && o.value == value; });
      if (chosen == popup.options.end()) return std::nullopt;
      part = chosen->text;
      at += 2;
    } else {
      return std::nullopt;
    }
    said += (said.empty() ? "" : ", ") + part;
  }
  return said.empty() ? std::string("nothing chosen") : said;
}

}  // namespace

const DemoPopup& ferry_popup() {
  static const DemoPopup popup{1,
                               "Ferry",
                               "The ferryman looks up from his rope. Where do you want to go?",
                               {{KIND_CHOICE, 1, "To the island", 1}, {KIND_CHOICE, 1, "Back to town", 2}}};
  return popup;
}

const DemoPopup& survey_popup() {
  static const DemoPopup popup{2,
                               "Survey",
                               "The town clerk has a few questions about your visit.",
                               {{KIND_TEXT_ENTRY, 1, "Your name:", 0},
                                {1, 2, "Which colour should the new banners be?", 0},
                                {KIND_CHOICE_SEND, 3, "Red", 1},
                                {KIND_CHOICE_SEND, 3, "Green", 2},
                                {KIND_CHOICE_SEND, 3, "Blue", 3}}};
  return popup;
}

std::vector<uint8_t> display_popup_payload(const DemoPopup& popup) {
  std::vector<uint8_t> bytes;
  put16(bytes, popup.id);
  bytes.push_back(0);  // no flags
  put_text(bytes, popup.title);
  put16(bytes, 0);  // the client's default width
  put_text(bytes, popup.text);
  for (const DemoPopupOption& o : popup.options) {
    bytes.push_back(o.kind);
    bytes.push_back(o.id);
    put_text(bytes, o.text);
    // Only choices end in a value byte; a text entry or a text line stops after its text.
    if (o.kind == KIND_CHOICE || o.kind == KIND_CHOICE_SEND) bytes.push_back(o.value);
  }
  return bytes;
}

std::string describe_popup_answer(const std::vector<uint8_t>& payload, const std::vector<DemoPopup>& known) {
  if (payload.size() < 2) return "an answer too short to name its popup";
  const int id = payload[0] | (payload[1] << 8);
  for (const DemoPopup& popup : known) {
    if (popup.id != id) continue;
    // Entries that do not fit give no return here, so the answer ends up listed as numbers below.
    if (auto said = describe_entries(popup, payload)) return popup.title + ": " + *said;
  }
  std::string numbers = "popup " + std::to_string(id) + ":";
  // Each number adds at most 4 characters, so a list still under 230 ends at 233 at most. The
  // colour byte and the 15 characters that on_answer() puts in front make that 249, within the
  // limit of 250.
  for (size_t i = 2; i < payload.size() && numbers.size() < LONGEST_CHAT_LINE - 20; ++i)
    numbers += " " + std::to_string(payload[i]);
  return numbers;
}

std::vector<uint8_t> server_notice_line() {
  const std::string text =
      "Notice from the demo world: the harbour opens at dawn and the ferry sails twice a day.\n"
      "This text came on the server's own channel, so it shows in a window of its own. "
      "Type #demo popup or #demo survey to see the server's popups.";
  std::vector<uint8_t> line = {CHAT_SERVER_NOTICE, NOTICE_COLOUR};
  line.insert(line.end(), text.begin(), text.end());
  return line;
}

DemoPopups::DemoPopups(DemoWorld& world, Server& server, std::chrono::milliseconds notice_delay)
    : server_(server), notice_delay_(notice_delay) {
  world.add_demo_word("popup", "a popup with two choices; your answer comes back in chat",
                      [](Server& s, const std::string&) { s.send(DISPLAY_POPUP, display_popup_payload(ferry_popup())); });
  world.add_demo_word("survey", "a popup with a text entry, choices and \"Send\"",
                      [](Server& s, const std::string&) { s.send(DISPLAY_POPUP, display_popup_payload(survey_popup())); });
  server_.on(POPUP_ANSWER, [this](Server&, const Frame& f) { on_answer(f.payload); });
  notice_thread_ = std::thread([this] { notice_sender(); });
}

DemoPopups::~DemoPopups() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Set under the lock, so the sender cannot test the flag, miss the wake-up and then sleep for
    // good.
    stopping_ = true;
  }
  wake_.notify_all();
  // A notice not yet due is dropped; one being sent is finished first.
  notice_thread_.join();
}

void DemoPopups::logged_in() {
  if (notice_delay_.count() < 0) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A second log-in before the notice is due overwrites the time, so the two share one notice.
    notice_due_ = std::chrono::steady_clock::now() + notice_delay_;
  }
  wake_.notify_all();
}

void DemoPopups::on_answer(const std::vector<uint8_t>& payload) {
  std::string text = std::string(1, static_cast<char>(LOCAL_CHAT_COLOUR)) + "Your answer to " +
                     describe_popup_answer(payload, {ferry_popup(), survey_popup()});
  // Typed text can run to 255 bytes, so a description may be too long. The limit counts the colour
  // byte but not the channel byte added below.
  if (text.size() > LONGEST_CHAT_LINE) text.resize(LONGEST_CHAT_LINE);
  std::vector<uint8_t> line = {CHAT_LOCAL};
  line.insert(line.end(), text.begin(), text.end());
  server_.send(RAW_TEXT, line);
}

void DemoPopups::notice_sender() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stopping_) {
    if (!notice_due_) {
      wake_.wait(guard);
      continue;
    }
    if (std::chrono::steady_clock::now() < *notice_due_) {
      // A later log-in may move the time on; it is looked at again after every wake.
      wake_.wait_until(guard, *notice_due_);
      continue;
    }
    // Cleared before the lock is let go, so that a log-in during the send can set a new time that
    // is not wiped. Sending without the lock keeps logged_in() from waiting on it.
    notice_due_.reset();
    guard.unlock();
    server_.send(RAW_TEXT, server_notice_line());
    guard.lock();
  }
}

}  // namespace test_server
