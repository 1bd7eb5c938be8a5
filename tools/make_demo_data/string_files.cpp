// The English string files ("languages/en/strings/*.xml") and "named_colours.xml". The string
// files are written from the client's own table of built-in English texts, so the two cannot
// drift apart; the built-in texts are ASCII, which is also UTF-8.
#include <map>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

std::string escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '&')
      out += "&amp;";
    else if (*p == '<')
      out += "&lt;";
    else if (*p == '>')
      out += "&gt;";
    else
      out += *p;
  }
  return out;
}

// file -> group -> element lines, groups in order of first appearance.
struct string_file {
  std::vector<std::string> group_order;
  std::map<std::string, std::string> groups;
  void add(const std::string& group, const std::string& line) {
    if (!groups.count(group)) group_order.push_back(group);
    groups[group] += line;
  }
};

// One built-in string as the files hold it: kind-0 texts have no second element.
struct builtin_string {
  const char* file;
  const char* group;
  const char* key;
  const char* first;          // the text, or the name
  const char* second_tag;     // "desc", "shortname" or null
  const char* second;
};

// Plain data, so that the 749 rows stay cheap to compile under the sanitizers.
const builtin_string builtin_strings[] = {
#define ORVANE_TEXT(file, group, key, buffer, size, english) {#file, group, key, english, nullptr, nullptr},
#define ORVANE_NAME_DESC(file, group, key, buffer, name, desc) {#file, group, key, name, "desc", desc},
#define ORVANE_NAME_SHORT(file, group, key, buffer, name, shortname) {#file, group, key, name, "shortname", shortname},
#include "../../src/config/translate_strings.inc"
#undef ORVANE_TEXT
#undef ORVANE_NAME_DESC
#undef ORVANE_NAME_SHORT
};

}  // namespace

void write_string_files(const std::string& data_dir) {
  std::map<std::string, string_file> files;
  for (const auto& s : builtin_strings) {
    std::string key = s.key;
    if (!s.second_tag) {
      files[s.file].add(s.group, "    <" + key + ">" + escaped(s.first) + "</" + key + ">\n");
      continue;
    }
    std::string tag = s.second_tag;
    files[s.file].add(s.group, "    <" + key + ">\n      <name>" + escaped(s.first) + "</name>\n      <" + tag + ">" +
                                   escaped(s.second) + "</" + tag + ">\n    </" + key + ">\n");
  }
  // Option labels are registered by the options table itself; the file only has to exist.
  files["options"].add("options", "");

  for (auto& [file, content] : files) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + file + ">\n";
    for (const auto& group : content.group_order)
      xml += "  <" + group + ">\n" + content.groups[group] + "  </" + group + ">\n";
    xml += "</" + file + ">\n";
    write_text(data_dir, "languages/en/strings/" + file + ".xml", xml);
  }

  // The chat channels the demo world knows by name, and the titles of the fixed chat tabs.
  write_text(data_dir, "languages/en/strings/channels.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<CHANNELS>\n"
             "  <label index=\"0\" name=\"Channel %d\">Channel %d</label>\n"
             "  <label index=\"1\" name=\"Guild\">Your guild's chat channel</label>\n"
             "  <label index=\"2\" name=\"All\">Display chat in all channels</label>\n"
             "  <label index=\"3\" name=\"None\">Messages not on any channel</label>\n"
             "  <label index=\"4\" name=\"Options\">Select which channels to join</label>\n"
             "  <label index=\"5\" name=\"History\">View all previous chat in all channels you have been on</label>\n"
             "  <label index=\"6\" name=\"Local\">Chat in your local area</label>\n"
             "  <label index=\"7\" name=\"PMs\">Private messages</label>\n"
             "  <label index=\"8\" name=\"GMs\">Guild Messages</label>\n"
             "  <label index=\"9\" name=\"Server\">Messages from the server</label>\n"
             "  <label index=\"10\" name=\"Mod\">Mod chat</label>\n"
             "  <channel number=\"1\" name=\"Newbie\">Questions and answers for new players</channel>\n"
             "  <channel number=\"3\" name=\"Market\">Buying, selling and price checks</channel>\n"
             "  <channel number=\"4\" name=\"Square\">Talk of the town square</channel>\n"
             "  <channel number=\"5\" name=\"Roleplay\">Staying in character</channel>\n"
             "  <channel number=\"6\" name=\"Contests\">News of contests and events</channel>\n"
             "</CHANNELS>\n");

  write_text(data_dir, "named_colours.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!-- Colours by name: r, g, b and a from 0 to 1 (a defaults to 1). A name defined here\n"
             "     replaces the client's built-in colour of that name. -->\n"
             "<named_colours>\n"
             "  <colour name=\"minimap.npc\" r=\"0.2\" g=\"0.4\" b=\"1\"/>\n"
             "  <colour name=\"minimap.servermark\" r=\"0.33\" g=\"0.6\" b=\"1\" a=\"1\"/>\n"
             "  <colour name=\"popup.normaltext\" r=\"0.3\" g=\"0.6\" b=\"1\"/>\n"
             "</named_colours>\n");
}

}  // namespace demo
