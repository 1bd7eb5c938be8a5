#include "login/rules.h"

#include <libxml/parser.h>

#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"

int rules_accept_countdown = 0;
int rules_root_window_id = -1;

// Per run: whether rules were read.
static int rules_loaded = 0;

static xmlDoc* read_rules_document(const char* lang) {
  char path[128];
  snprintf_capped(path, sizeof(path), "languages/%s/rules.xml", lang);
  return xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

int load_rules_xml() {
  xmlDoc* doc = read_rules_document(language);
  if (!doc) doc = read_rules_document("en");
  if (!doc) {
    LOG_ERROR("%s", notfound_str);
    rules_loaded = 0;
    return 0;
  }
  rules_loaded = xmlDocGetRootElement(doc) != nullptr;
  if (!rules_loaded) LOG_ERROR("%s", notfound_str);
  xmlFreeDoc(doc);
  return rules_loaded;
}

int build_rules_window(int, int, int, int countdown) {
  rules_accept_countdown = countdown;
  return -1;
}

void cleanup_rules() { rules_loaded = 0; }

// The rules window comes with the login-windows issue.
void show_rules_from_server(int, const uint8_t*, int) {}
