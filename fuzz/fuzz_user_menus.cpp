// ".menu" files of any content: the input is read as one user menu file, and every command of
// every line it gives is echoed and rebuilt with answers for its prompts. A menu is valid
// exactly when its name is not empty; its name keeps no carriage return of its line end, and
// no name or command holds a line feed.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_client_support.h"
#include "hud/user_menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), true);
  (void)ready;
  const user_menus::Menu menu(reinterpret_cast<const char*>(data), size);
  const std::string& name = menu.get_name();
  if (menu.is_valid() != !name.empty()) __builtin_trap();
  if (!name.empty() && (name.back() == '\r' || name.find('\n') != std::string::npos)) __builtin_trap();
  if (!menu.is_valid() && !menu.get_lines().empty()) __builtin_trap();
  for (const command_queue::Line& line : menu.get_lines()) {
    const std::string& shown = line.get_name();
    if (shown.empty() || shown.find('\n') != std::string::npos) __builtin_trap();
    for (const command_queue::Command& command : line.get_commands()) {
      std::vector<std::string> answers;
      for (size_t i = 0; i < command.prompt_count(); ++i) answers.push_back(command.get_prompt(i));
      const std::string run = command.with_answers(answers);
      if (run.find('\n') != std::string::npos) __builtin_trap();
      (void)command.shown_text();
    }
  }
  return 0;
}
