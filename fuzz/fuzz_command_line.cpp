// Command lines and icon files of any content: the input is split at a "%%%%" line into a
// block of command lines (each line parsed as a menu or icon line, every command echoed and
// rebuilt with answers for its prompts) and an icon window file read through the icon
// factory into the icon bar's container, whose icons are then asked for their help texts and
// pictures and freed.
#include <libxml/parser.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_client_support.h"
#include "hud/command_queue.h"
#include "hud/icon_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), true);
  (void)ready;
  std::string lines, icons;
  fuzz_client::split_files(data, size, &lines, &icons);

  size_t at = 0;
  while (at <= lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    const command_queue::Line line(lines.substr(at, end - at));
    for (const command_queue::Command& command : line.get_commands()) {
      std::vector<std::string> answers;
      for (size_t i = 0; i < command.prompt_count(); ++i) answers.push_back(command.get_prompt(i));
      const std::string shown = command.shown_text();
      const std::string run = command.with_answers(answers);
      // With each prompt answered by its own text, the run text is the shown text without the
      // brackets: never longer.
      if (!command.is_invalid() && run.size() > shown.size()) __builtin_trap();
    }
    at = end + 1;
  }

  IconWindow::Container& container = IconWindow::container();
  xmlDoc* doc = xmlReadMemory(icons.data(), static_cast<int>(icons.size()), "main_icon_window.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  container.read_xml_document(doc, "main_icon_window.xml");
  if (doc) xmlFreeDoc(doc);
  for (size_t i = 0; i < container.icon_count(); ++i) {
    float u = 0, v = 0;
    container.icon(i)->image_uv(&u, &v);
    (void)container.icon(i)->help_text();
    container.icon(i)->menu_item_selected(0);
  }
  container.free_icons();
  return 0;
}
