// The video-information report: what the graphics driver says of itself (vendor, version,
// four limits) and which of the extensions named in "extentions.xml" it offers, packed into
// one GPU_REPORT once a run. The bit of each extension comes from the data file, so the
// server and the file agree on the numbering without the client knowing it. Main thread only.
#include "net/video_info.h"

#include <SDL.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <GL/gl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/extended_exception.h"

namespace {

constexpr const char* EXTENSIONS_FILE = "extentions.xml";
constexpr int EXTENSION_BITS = 96;
constexpr int UNKNOWN_WORD = 255;
// GL names of the limits; spelled out so that no extension header is needed for them.
constexpr GLenum MAX_TEXTURE_UNITS = 0x84E2;
constexpr GLenum MAX_VERTEX_UNIFORM_COMPONENTS = 0x8B4A;
constexpr GLenum MAX_FRAGMENT_UNIFORM_COMPONENTS = 0x8B49;
constexpr GLenum EXTENSIONS_NAME = 0x1F03;
// The largest power of two a texture side can report; past it the exponent stops growing.
constexpr int LARGEST_SIZE_EXPONENT = 30;

constexpr const char* VENDOR_WORDS[] = {"ATI", "NVIDIA", "INTEL", "SIS", "TRIDENT"};
constexpr const char* VERSION_WORDS[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "2.0", "2.1"};

// Per run: a report that reached the send buffer is not sent again, even after a re-login.
bool report_sent = false;

[[noreturn]] void expected_node(const char* function, const char* expected, const xmlNode* found) {
  std::string message = std::string("Expected node ") + expected;
  message += found ? std::string(", but node name is ") + reinterpret_cast<const char*>(found->name)
                   : std::string(", but node is zero");
  throw orvane::ExtendedException(orvane::ExtendedException::ec_item_not_found, message, nullptr, __FILE__, function,
                                  __LINE__);
}

bool named(const xmlNode* node, const char* name) {
  return node && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string node_text(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

void set_bit(uint8_t bits[EXTENSION_BITS / 8], int bit) {
  if (bit < 0 || bit >= EXTENSION_BITS) return;
  bits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

void parse_extention(const xmlNode* node, const char* extensions, uint8_t bits[EXTENSION_BITS / 8]) {
  if (!named(node, "extention")) expected_node("parse_extention", "extention", node);
  const xmlNode* name = xmlFirstElementChild(const_cast<xmlNode*>(node));
  if (!named(name, "name")) expected_node("parse_extention", "name", name);
  const xmlNode* value = xmlNextElementSibling(const_cast<xmlNode*>(name));
  if (!named(value, "value")) expected_node("parse_extention", "value", value);
  const std::string wanted = node_text(name);
  // A number's leading digits count; a text that is not a number is bit 0.
  const long bit = strtol(node_text(value).c_str(), nullptr, 10);
  if (bit < 0 || bit >= EXTENSION_BITS) return;
  if (wanted.empty() || strstr(extensions, wanted.c_str())) set_bit(bits, static_cast<int>(bit));
}

void parse_extentions(const xmlNode* root, const char* extensions, uint8_t bits[EXTENSION_BITS / 8]) {
  if (!named(root, "extentions")) expected_node("parse_extentions", "extentions", root);
  for (const xmlNode* child = xmlFirstElementChild(const_cast<xmlNode*>(root)); child;
       child = xmlNextElementSibling(const_cast<xmlNode*>(child)))
    parse_extention(child, extensions, bits);
}

int word_number(const char* text, const char* const* words, int count) {
  if (!text) return UNKNOWN_WORD;
  for (int i = 0; i < count; ++i)
    if (strncmp(text, words[i], strlen(words[i])) == 0) return i;
  return UNKNOWN_WORD;
}

void put_16(uint8_t* at, GLint value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value / 256) & 0xFF);
}

}  // namespace

int gpu_vendor_number(const char* vendor) {
  if (!vendor) return UNKNOWN_WORD;
  std::string upper(vendor);
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return word_number(upper.c_str(), VENDOR_WORDS, static_cast<int>(std::size(VENDOR_WORDS)));
}

int gl_version_number(const char* version) {
  return word_number(version, VERSION_WORDS, static_cast<int>(std::size(VERSION_WORDS)));
}

int texture_size_exponent(int size) {
  int k = 0;
  while (k < LARGEST_SIZE_EXPONENT && (1 << k) < size) ++k;
  return k;
}

bool build_video_info(const char* extensions_file, uint8_t payload[GPU_REPORT_PAYLOAD_SIZE]) {
  memset(payload, 0, GPU_REPORT_PAYLOAD_SIZE);
  xmlDoc* doc = xmlReadFile(extensions_file, nullptr, XML_PARSE_NONET);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root) {
    if (doc) xmlFreeDoc(doc);
    return false;
  }
  const gl_driver_query* gl = current_gl_driver_query();
  uint8_t* bits = payload + 8;
  char* extensions = collect_gl_extension_names();
  if (!extensions) {
    if (SDL_GL_GetCurrentContext()) log_pending_gl_errors(__FILE__, __LINE__);
    LOG_ERROR("glGetString() returned NULL GL_EXTENSIONS=0x%x", EXTENSIONS_NAME);
  } else {
    try {
      parse_extentions(root, extensions, bits);
    } catch (const orvane::ExtendedException& e) {
      LOG_ERROR("%s(): %s", "send_video_info", e.message().c_str());
    }
    free(extensions);
  }
  xmlFreeDoc(doc);

  payload[0] = static_cast<uint8_t>(gpu_vendor_number(gl->get_string(GL_VENDOR)));
  payload[1] = static_cast<uint8_t>(gl_version_number(gl->get_string(GL_VERSION)));
  payload[2] = static_cast<uint8_t>(texture_size_exponent(gl->get_integer(GL_MAX_TEXTURE_SIZE)));
  payload[3] = static_cast<uint8_t>(gl->get_integer(MAX_TEXTURE_UNITS) & 0xFF);
  put_16(payload + 4, gl->get_integer(MAX_VERTEX_UNIFORM_COMPONENTS));
  put_16(payload + 6, gl->get_integer(MAX_FRAGMENT_UNIFORM_COMPONENTS));
  return true;
}

void send_video_info() {
  if (report_sent) return;
  uint8_t message[1 + GPU_REPORT_PAYLOAD_SIZE];
  message[0] = GPU_REPORT;
  if (!build_video_info(EXTENSIONS_FILE, message + 1)) return;
  if (send_message_buffer(message, sizeof(message)) > GPU_REPORT_PAYLOAD_SIZE)
    report_sent = true;
  else
    LOG_ERROR("Error sending video info");
  flush_send_buffer();
}

void forget_video_info_sent() { report_sent = false; }
