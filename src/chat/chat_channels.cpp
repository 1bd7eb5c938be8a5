// The channel names live in a queue in file order (the order of the channel list and of tab
// completion); the labels in a fixed table by index. Both are filled once at start-up and
// grow only by the generic names made for numbers the file does not name. Texts from the file
// are converted to the client's ISO-8859-1 and never used as formats.
#include "chat/chat_channels.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chat/channel_colours.h"
#include "chat/chat_window.h"
#include "chat/text_line.h"
#include "config/translations.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "xml/xmlhelper.h"

namespace {

constexpr const char* CHANNELS_FILE = "channels.xml";
// Element names this long or longer are not quoted in the log.
constexpr size_t QUOTED_NAME_MAX = 100;

struct builtin_name {
  int number;
  const char* name;
  const char* description;
};

const builtin_name builtin_labels[] = {
    {LABEL_CHANNEL, "Channel %d", "Channel %d"},
    {LABEL_GUILD, "Guild", "Your guild's chat channel"},
    {LABEL_ALL, "All", "Display chat in all channels"},
    {LABEL_NONE, "None", "Messages not on any channel"},
    {LABEL_OPTIONS, "Options", "Select which channels to join"},
    {LABEL_HISTORY, "History", "View all previous chat in all channels you have been on"},
    {LABEL_LOCAL, "Local", "Chat in your local area"},
    {LABEL_PMS, "PMs", "Private messages"},
    {LABEL_GMS, "GMs", "Guild Messages"},
    {LABEL_SERVER, "Server", "Messages from the server"},
    {LABEL_MOD, "Mod", "Mod chat"},
};

const builtin_name builtin_channels[] = {
    {1, "Newbie", "Newbie Q&A about the game"},
    {3, "Market", "Trading, hiring, and price checks"},
    {4, "OV Gen Chat", "Chat about OV topics"},
    {5, "Roleplay", "Discussion about, and Roleplaying"},
    {6, "Contests", "Contest information and sometimes chat"},
};

// Per run: labels and names, from start-up to exit.
chat_channel_name* labels[CHANNEL_LABEL_COUNT] = {};
sync_queue* channel_names = nullptr;
queue_node* name_cursor = nullptr;  // tab completion's walk over the names

// Per connection: what the server listed last.
uint32_t joined_channels[JOINED_CHANNEL_COUNT] = {};
int active_slot = 0;

chat_channel_name* new_name_entry(int number, const char* name, const char* description) {
  auto* entry = static_cast<chat_channel_name*>(calloc(1, sizeof(chat_channel_name)));
  if (entry) {
    entry->number = number;
    entry->name = strdup(name ? name : "");
    entry->description = strdup(description ? description : "");
  }
  if (!entry || !entry->name || !entry->description) {
    LOG_ERROR("Memory allocation error reading channel list");
    if (entry) {
      free(entry->name);
      free(entry->description);
      free(entry);
    }
    return nullptr;
  }
  return entry;
}

void free_name_entry(chat_channel_name* entry) {
  if (!entry) return;
  free(entry->name);
  free(entry->description);
  free(entry);
}

void free_labels() {
  for (chat_channel_name*& label : labels) {
    free_name_entry(label);
    label = nullptr;
  }
}

void free_channel_names() {
  if (channel_names) {
    while (void* entry = queue_pop(channel_names)) free_name_entry(static_cast<chat_channel_name*>(entry));
    queue_destroy(channel_names);
    channel_names = nullptr;
  }
  name_cursor = nullptr;
}

bool ensure_name_queue() { return channel_names || queue_setup(&channel_names); }

void load_builtin_names();
// Names are asked for before start-up read them only by tools and tests: they get the
// built-in set rather than none.
void ensure_names() {
  if (!channel_names) load_builtin_names();
}

void set_label(int index, const char* name, const char* description) {
  chat_channel_name* entry = new_name_entry(index, name, description);
  if (!entry) return;
  free_name_entry(labels[index]);
  labels[index] = entry;
}

void append_channel_name(int number, const char* name, const char* description) {
  if (!ensure_name_queue()) return;
  chat_channel_name* entry = new_name_entry(number, name, description);
  if (entry && !queue_push(channel_names, entry)) free_name_entry(entry);
}

void load_builtin_labels() {
  for (const builtin_name& b : builtin_labels) set_label(b.number, b.name, b.description);
}

// The element's text as client text; false when it has none.
bool element_text(const xmlNode* node, std::string& out) {
  char buffer[1024];
  xml_copy_node_text(buffer, sizeof(buffer), node);
  return xml_utf8_to_latin1(buffer, -1, out) && !out.empty();
}

bool attribute_text(const xmlNode* node, const char* attribute, std::string& out) {
  return xml_utf8_to_latin1(xml_attr_string(node, attribute), -1, out) && !out.empty();
}

// A number attribute: decimal digits only, within the type's range.
bool attribute_number(const xmlNode* node, const char* attribute, long long max, long long* out) {
  const char* text = xml_attr_string(node, attribute);
  while (*text == ' ') ++text;
  if (!isdigit(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  const unsigned long long value = strtoull(text, &end, 10);
  while (*end == ' ') ++end;
  if (*end != '\0' || value > static_cast<unsigned long long>(max)) return false;
  *out = static_cast<long long>(value);
  return true;
}

void log_localised(const char* format, const char* arg1, const char* arg2 = nullptr) {
  const char* args[] = {arg1 ? arg1 : "", arg2 ? arg2 : ""};
  char message[512];
  format_localised(message, sizeof(message), format, args, 2);
  LOG_ERROR("%s", message);
}

// Reads one "channels.xml"; the number of channel names read, -1 when the file is unusable.
int parse_channels_file(xmlDoc* doc, const char* path) {
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) return -1;
  if (!root->name || strcasecmp(reinterpret_cast<const char*>(root->name), "CHANNELS") != 0) {
    log_localised(badroot_str, path);
    return -1;
  }
  int channels = 0;
  for (xmlNode* node = root->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const char* element = reinterpret_cast<const char*>(node->name);
    const bool is_label = strcasecmp(element, "label") == 0;
    const bool is_channel = strcasecmp(element, "channel") == 0;
    if (!is_label && !is_channel) {
      log_localised(undefnode_str, path, strlen(element) < QUOTED_NAME_MAX ? element : "not a string");
      continue;
    }
    std::string name, description;
    long long number = 0;
    // A label index outside the table is as wrong as a missing one.
    const bool numbered = is_label ? attribute_number(node, "index", CHANNEL_LABEL_COUNT - 1, &number)
                                   : attribute_number(node, "number", UINT32_MAX, &number);
    if (!numbered || !attribute_text(node, "name", name) || !element_text(node, description)) {
      LOG_ERROR("%s", badnode_str);
      continue;
    }
    if (is_label) {
      set_label(static_cast<int>(number), name.c_str(), description.c_str());
    } else {
      append_channel_name(static_cast<int>(static_cast<uint32_t>(number)), name.c_str(), description.c_str());
      ++channels;
      channel_names_changed();
    }
  }
  return channels;
}

// "languages/<code>/strings/channels.xml", or null when it is missing or no XML.
xmlDoc* open_channels_file(const char* code, std::string& path) {
  path = std::string("languages/") + code + "/strings/" + CHANNELS_FILE;
  return xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// A language code names a folder: only plain names are looked up.
bool plain_code(const char* code) {
  if (!code || !*code) return false;
  for (const char* p = code; *p; ++p)
    if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return false;
  return true;
}

void load_builtin_names() {
  free_labels();
  free_channel_names();
  load_builtin_labels();
  for (const builtin_name& b : builtin_channels) append_channel_name(b.number, b.name, b.description);
}

}  // namespace

// ---- names ----

void load_default_channel_names() {
  load_builtin_names();
  channel_names_changed();
}

void read_chan_names() {
  free_labels();
  free_channel_names();
  // The file names what it names; the fixed tabs keep their built-in labels otherwise.
  load_builtin_labels();
  std::string path;
  xmlDoc* doc = nullptr;
  if (plain_code(language)) doc = open_channels_file(language, path);
  if (!doc && strcmp(language, "en") != 0) {
    doc = open_channels_file("en", path);
    if (doc) log_localised(use_eng_chans_str, language);
  }
  int read = -1;
  if (doc) {
    read = parse_channels_file(doc, path.c_str());
    xmlFreeDoc(doc);
  }
  if (read <= 0) {
    LOG_ERROR("%s", use_builtin_chans_str);
    load_default_channel_names();
  }
}

void cleanup_chan_names() {
  free_labels();
  free_channel_names();
}

const chat_channel_name* channel_label(int index) {
  ensure_names();
  return index >= 0 && index < CHANNEL_LABEL_COUNT ? labels[index] : nullptr;
}

const chat_channel_name* find_channel_name(uint32_t number) {
  ensure_names();
  for (queue_node* node = queue_peek_node(channel_names); node; node = node->next) {
    auto* entry = static_cast<const chat_channel_name*>(node->data);
    if (static_cast<uint32_t>(entry->number) == number) return entry;
  }
  return nullptr;
}

const chat_channel_name* channel_name_or_generic(uint32_t number) {
  if (const chat_channel_name* known = find_channel_name(number)) return known;
  // Label 0 may come from a language file: its "%d" is filled without printf.
  const chat_channel_name* generic = labels[LABEL_CHANNEL];
  const std::string digits = std::to_string(number);
  const char* args[] = {digits.c_str()};
  char name[256], description[256];
  format_localised(name, sizeof(name), generic ? generic->name : "Channel %d", args, 1);
  format_localised(description, sizeof(description), generic ? generic->description : "Channel %d", args, 1);
  append_channel_name(static_cast<int>(number), name, description);
  return find_channel_name(number);
}

int channel_name_count() {
  ensure_names();
  return channel_names ? channel_names->count : 0;
}

const chat_channel_name* channel_name_at(int index) {
  ensure_names();
  int i = 0;
  for (queue_node* node = queue_peek_node(channel_names); node; node = node->next, ++i)
    if (i == index) return static_cast<const chat_channel_name*>(node->data);
  return nullptr;
}

const chat_channel_name* first_channel_name() {
  ensure_names();
  name_cursor = queue_peek_node(channel_names);
  return current_channel_name();
}

const chat_channel_name* current_channel_name() {
  return name_cursor ? static_cast<const chat_channel_name*>(name_cursor->data) : nullptr;
}

const chat_channel_name* next_channel_name() {
  if (name_cursor) name_cursor = name_cursor->next;
  return current_channel_name();
}

// ---- joined channels ----

uint32_t joined_channel_number(int channel) {
  const int slot = channel - CHAT_CHANNEL1;
  return slot >= 0 && slot < CHANNEL_SLOT_COUNT ? joined_channels[slot] : 0;
}

int active_channel_slot() { return active_slot; }

void set_active_channel_slot(int slot) {
  if (slot >= 0 && slot < CHANNEL_SLOT_COUNT) active_slot = slot;
}

void drop_channel_slot(int channel) {
  recolour_all_channel_lines();
  chat_views_drop_channel(channel);
}

void receive_active_channels(int new_active_slot, const uint32_t* numbers, int count) {
  uint32_t old_slots[CHANNEL_SLOT_COUNT];
  for (int i = 0; i < CHANNEL_SLOT_COUNT; ++i) old_slots[i] = joined_channels[i];
  if (count < 0 || !numbers) count = 0;
  for (int i = 0; i < JOINED_CHANNEL_COUNT; ++i) joined_channels[i] = i < count ? numbers[i] : 0;

  // Where each old slot's views go: to the slot that now holds its number, or away. All
  // views move at once, so two channels that swap slots keep their own tabs.
  int follow[CHANNEL_SLOT_COUNT];
  bool dropped = false, moved = false;
  for (int i = 0; i < CHANNEL_SLOT_COUNT; ++i) {
    follow[i] = CHAT_CHANNEL1 + i;
    if (old_slots[i] == 0) continue;
    int found = -1;
    for (int j = 0; j < CHANNEL_SLOT_COUNT && found < 0; ++j)
      if (joined_channels[j] == old_slots[i]) found = j;
    if (found < 0) {
      follow[i] = -1;
      dropped = true;
    } else if (found != i) {
      follow[i] = CHAT_CHANNEL1 + found;
      moved = true;
    }
  }
  if (dropped) recolour_all_channel_lines();
  if (dropped || moved) chat_views_follow_slots(follow);

  for (int j = 0; j < CHANNEL_SLOT_COUNT; ++j) {
    if (joined_channels[j] == 0) continue;
    bool known = false;
    for (uint32_t old : old_slots) known |= old == joined_channels[j];
    if (!known) chat_views_add_channel(CHAT_CHANNEL1 + j);
  }

  if (new_active_slot >= 0 && new_active_slot < CHANNEL_SLOT_COUNT) {
    active_slot = new_active_slot;
  } else {
    LOG_ERROR("Active channel slot %d out of range; keeping slot %d", new_active_slot, active_slot);
  }
}

void reset_joined_channels() {
  for (uint32_t& n : joined_channels) n = 0;
  active_slot = 0;
}

int command_join_leave(char* text, int length) {
  if (!text || length <= 0) return 0;
  const char* argument = text;
  const char* end = text + length;
  while (argument < end && isspace(static_cast<unsigned char>(*argument))) ++argument;
  const size_t available = static_cast<size_t>(end - argument);
  for (const chat_channel_name* c = first_channel_name(); c; c = next_channel_name()) {
    const size_t name_length = strlen(c->name);
    if (name_length == 0 || name_length > available || strncasecmp(argument, c->name, name_length) != 0) continue;
    if (c->number == 0) return 0;
    char number[16];
    const int n = snprintf(number, sizeof(number), " %u", static_cast<uint32_t>(c->number));
    if (n > 0 && n <= length) {
      memcpy(text, number, static_cast<size_t>(n));
      text[n] = '\0';
    }
    return 0;
  }
  return 0;
}
