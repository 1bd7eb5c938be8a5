// "languages/en/knowledge.lst": the demo world's 40 knowledge names, one a line; the line
// number is the knowledge id the test server sends.
#include <string>

#include "demo_data.h"
#include "demo_topics.h"

namespace demo {

void write_knowledge_list(const std::string& data_dir) {
  std::string text;
  for (const char* topic : demo_knowledge::TOPICS) text += std::string(topic) + "\n";
  write_text(data_dir, "languages/en/knowledge.lst", text);
}

}  // namespace demo
