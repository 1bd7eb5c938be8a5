// Chat and commands: plain chat comes back as local chat with the speaker's name, and "#" lines
// get the demo world's answers (demo_commands.h) and run the "#demo" features.
#include <cctype>

#include "test_server/demo_world.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

namespace {

// The longest chat line sent back.
constexpr size_t LONGEST_CHAT = 250;

}  // namespace

void DemoWorld::on_text(const Frame& frame) {
  const auto& p = frame.payload;
  if (p.empty()) return;
  std::string said;
  for (uint8_t b : p)
    if (b >= 32) said.push_back(static_cast<char>(b));
  if (p[0] == '#') {
    on_command(said);
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (!logged_in_) return;
  // The speaker's name and the words each start with a colour code, so that a client can
  // tell who speaks.
  const std::string colour(1, static_cast<char>(LOCAL_CHAT_COLOUR));
  std::string text = colour + name_ + ": " + colour + said;
  if (text.size() > LONGEST_CHAT) text.resize(LONGEST_CHAT);
  server_.send(RAW_TEXT, local_chat(text));
}

void DemoWorld::on_command(const std::string& line) {
  {
    // Server commands of the features: "#word argument".
    const size_t blank = line.find(' ');
    std::string word = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
    for (char& c : word) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    DemoWordHandler run;
    {
      std::lock_guard<std::mutex> guard(lock_);
      auto found = command_handlers_.find(word);
      if (found != command_handlers_.end()) run = found->second;
    }
    if (run) {
      const size_t argument = blank == std::string::npos ? std::string::npos : line.find_first_not_of(' ', blank);
      run(server_, argument == std::string::npos ? "" : line.substr(argument));
      return;
    }
  }
  std::vector<DemoWord> words;
  {
    std::lock_guard<std::mutex> guard(lock_);
    words = words_;
  }
  const CommandAnswer answer = answer_command(line, words);
  for (const auto& text : answer.lines) server_.send(RAW_TEXT, text);
  if (answer.demo_word.empty()) return;
  DemoWordHandler run;
  {
    std::lock_guard<std::mutex> guard(lock_);
    run = word_handlers_[answer.demo_word];
  }
  // Outside the lock: a feature may call back into the world.
  if (run) run(server_, answer.demo_argument);
}

void DemoWorld::add_server_command(const std::string& word, DemoWordHandler run) {
  std::string key = word;
  for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  std::lock_guard<std::mutex> guard(lock_);
  command_handlers_[key] = std::move(run);
}

}  // namespace test_server
