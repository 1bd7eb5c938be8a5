/*
 * Turns the text of a script into calls on a Server, one line at a time, and stops at the first
 * line that fails. run_script splits a line with split_script_line and hands the words to a
 * Runner, which picks the step by the first word and finishes it before the next line is read.
 * Steps that carry bytes build them with parse_payload, so send, raw, tls and expect share one
 * notation. The Runner lives for one run and keeps the current timeout and the count of
 * connections already accepted. Failures travel back as text, to which run_script adds the line
 * number.
 */
#include "test_server/script.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace test_server {

namespace {

constexpr int default_timeout_ms = 5000;

// Accepts decimal, 0x hexadecimal and, after a leading 0, octal: "16" and "0x10" are both 16,
// "010" is 8. The first character must be a digit because strtoul would also take spaces and signs
// and turn "-1" into a huge value. *value is set only on success.
bool parse_number(const std::string& text, unsigned long max, unsigned long* value) {
  if (text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long parsed = strtoul(text.c_str(), &end, 0);
  // strtoul reports overflow through errno, which is why it is cleared first. The test of *end
  // rejects trailing text, as in "5s".
  if (errno != 0 || *end != '\0' || parsed > max) return false;
  *value = parsed;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Wants exactly two digits and no prefix, so the payload word "10" is the byte 16, while "u8:10"
// is 10.
bool parse_hex_byte(const std::string& text, uint8_t* byte) {
  if (text.size() != 2 || hex_digit(text[0]) < 0 || hex_digit(text[1]) < 0) return false;
  *byte = static_cast<uint8_t>(hex_digit(text[0]) * 16 + hex_digit(text[1]));
  return true;
}

// Decodes what lies between the first and last character, which the caller has checked to be
// quotes. On failure the bytes decoded before the bad escape stay in *bytes.
bool parse_quoted(const std::string& word, std::vector<uint8_t>* bytes, std::string* error) {
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    char c = word[i];
    if (c != '\\') {
      bytes->push_back(static_cast<uint8_t>(c));
      continue;
    }
    // The last character is the closing quote, so an escape must not reach it.
    if (++i >= word.size() - 1) {
      *error = "a backslash ends the text " + word;
      return false;
    }
    switch (word[i]) {
      case 'n': bytes->push_back('\n'); break;
      case 'r': bytes->push_back('\r'); break;
      case 't': bytes->push_back('\t'); break;
      case '0': bytes->push_back('\0'); break;
      case '\\': bytes->push_back('\\'); break;
      case '"': bytes->push_back('"'); break;
      case 'x': {
        uint8_t byte;
        // Both digits must come before the closing quote: in "\x4" the x is at index 2 and the
        // quote at 4, so 2 + 2 >= 4 rejects it.
        if (i + 2 >= word.size() - 1 || !parse_hex_byte(word.substr(i + 1, 2), &byte)) {
          *error = "bad \\x escape in " + word;
          return false;
        }
        bytes->push_back(byte);
        // Leaves i on the second digit; the loop's own increment moves past it.
        i += 2;
        break;
      }
      default:
        *error = std::string("unknown escape \\") + word[i] + " in " + word;
        return false;
    }
  }
  return true;
}

// Keeps error messages short: only the first 64 bytes appear, so a difference further on does not
// show in the text.
std::string hex_text(const std::vector<uint8_t>& bytes) {
  std::string text;
  char hex[4];
  for (size_t i = 0; i < bytes.size() && i < 64; ++i) {
    snprintf(hex, sizeof(hex), "%s%02x", i ? " " : "", bytes[i]);
    text += hex;
  }
  if (bytes.size() > 64) text += " ...";
  return text.empty() ? "(empty)" : text;
}

// Runs one step; false with the reason in *error.
class Runner {
 public:
  explicit Runner(Server& server) : server_(server) {}

  // words must hold at least the command, which run_script ensures by skipping empty lines. error
  // must not be null, as the steps write to it unchecked.
  bool step(const std::vector<std::string>& words, std::string* error) {
    const std::string& command = words[0];
    if (command == "accept") return accept(words, error);
    if (command == "expect") return expect(words, error);
    if (command == "send") return send(words, error);
    if (command == "raw") return raw(words, error);
    if (command == "wait") return wait(words, error);
    if (command == "tls") return tls(words, error);
    if (command == "close") {
      server_.close_client();
      return true;
    }
    if (command == "disconnected") return disconnected(words, error);
    if (command == "timeout") return set_timeout(words, error);
    *error = "unknown step \"" + command + "\"";
    return false;
  }

 private:
  // For steps whose time may be left out: "accept" uses the current timeout, "accept 200" uses 200
  // for that step alone. The limit of one hour also keeps the cast to int in range.
  bool optional_ms(const std::vector<std::string>& words, int* ms, std::string* error) {
    *ms = timeout_ms_;
    if (words.size() < 2) return true;
    unsigned long value;
    if (words.size() > 2 || !parse_number(words[1], 3600000, &value)) {
      *error = words[0] + " takes at most a time in milliseconds";
      return false;
    }
    *ms = static_cast<int>(value);
    return true;
  }

  // The type goes through parse_number, so "10" in this place is ten, whereas the same word in the
  // payload is the byte 0x10.
  bool type_and_payload(const std::vector<std::string>& words, uint8_t* type, std::vector<uint8_t>* payload,
                        std::string* error) {
    unsigned long value;
    if (words.size() < 2 || !parse_number(words[1], 255, &value)) {
      *error = words[0] + " needs a message type from 0 to 255";
      return false;
    }
    *type = static_cast<uint8_t>(value);
    return parse_payload(words, 2, payload, error);
  }

  bool accept(const std::vector<std::string>& words, std::string* error) {
    int ms;
    if (!optional_ms(words, &ms, error)) return false;
    // Asks for one connection more than earlier accepts have counted, not for one that arrives
    // from now on.
    if (!server_.wait_for_connections(seen_connections_ + 1, ms)) {
      *error = "no client connected within " + std::to_string(ms) + " ms";
      return false;
    }
    // Takes the server's total instead of adding one: if two clients have connected by now, this
    // accept covers both and the next one waits for a third.
    seen_connections_ = server_.connection_count();
    return true;
  }

  bool expect(const std::vector<std::string>& words, std::string* error) {
    uint8_t type;
    std::vector<uint8_t> payload;
    if (!type_and_payload(words, &type, &payload, error)) return false;
    std::optional<Frame> frame = server_.wait_for(type, timeout_ms_);
    if (!frame) {
      *error = "no frame of type " + std::to_string(type) + " within " + std::to_string(timeout_ms_) + " ms";
      return false;
    }
    // Without payload words any payload passes. An explicit "" makes words.size() 3 and so demands
    // an empty payload.
    if (words.size() > 2 && frame->payload != payload) {
      *error = "frame of type " + std::to_string(type) + " carries " + hex_text(frame->payload) + ", expected " +
               hex_text(payload);
      return false;
    }
    return true;
  }

  bool send(const std::vector<std::string>& words, std::string* error) {
    uint8_t type;
    std::vector<uint8_t> payload;
    if (!type_and_payload(words, &type, &payload, error)) return false;
    if (!server_.send(type, payload)) {
      *error = "could not send the frame";
      return false;
    }
    return true;
  }

  // There is no message type here, so the payload words start at index 1.
  bool raw(const std::vector<std::string>& words, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!parse_payload(words, 1, &bytes, error)) return false;
    if (!server_.send_bytes(bytes)) {
      *error = "could not send the bytes";
      return false;
    }
    return true;
  }

  bool wait(const std::vector<std::string>& words, std::string* error) {
    unsigned long ms;
    if (words.size() != 2 || !parse_number(words[1], 3600000, &ms)) {
      *error = "wait needs a time in milliseconds";
      return false;
    }
    // Sleeps on the thread that runs the script, so no later step starts meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }

  // A bare tls passes an empty optional to start_tls; with words, they describe a frame just as
  // they do for send.
  bool tls(const std::vector<std::string>& words, std::string* error) {
    std::optional<Frame> answer;
    if (words.size() > 1) {
      Frame frame;
      if (!type_and_payload(words, &frame.type, &frame.payload, error)) return false;
      answer = frame;
    }
    if (!server_.start_tls(answer)) {
      *error = "the TLS switch failed";
      return false;
    }
    return true;
  }

  bool disconnected(const std::vector<std::string>& words, std::string* error) {
    int ms;
    if (!optional_ms(words, &ms, error)) return false;
    if (!server_.wait_for_disconnect(ms)) {
      *error = "the client stayed connected for " + std::to_string(ms) + " ms";
      return false;
    }
    return true;
  }

  // Holds for the accept, expect and disconnected steps that follow, until the next timeout step.
  bool set_timeout(const std::vector<std::string>& words, std::string* error) {
    unsigned long ms;
    if (words.size() != 2 || !parse_number(words[1], 3600000, &ms)) {
      *error = "timeout needs a time in milliseconds";
      return false;
    }
    timeout_ms_ = static_cast<int>(ms);
    return true;
  }

  Server& server_;
  // Neither close nor disconnected lowers this, so it counts over the whole run.
  int seen_connections_ = 0;
  int timeout_ms_ = default_timeout_ms;
};

}  // namespace

// A quoted word ends at its closing quote even without a space, so "a"b gives two words. isspace
// covers the carriage return, so lines ending in CRLF split the same way.
bool split_script_line(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    if (isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // Tested only where a word would start, so the # in a#b stays part of the word.
    if (line[i] == '#') break;
    size_t start = i;
    if (line[i] == '"') {
      // Skips the character after a backslash, so that \" does not end the text. The escapes stay
      // undecoded here; parse_quoted resolves them later.
      for (++i; i < line.size() && line[i] != '"'; ++i)
        if (line[i] == '\\') ++i;
      if (i >= line.size()) return false;
      ++i;
    } else {
      while (i < line.size() && !isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    words->push_back(line.substr(start, i - start));
  }
  return true;
}

// The order of the branches decides how a word is read. A number out of range fails its branch's
// condition and falls through to the last else, so "u8:300" is reported as not a payload word.
bool parse_payload(const std::vector<std::string>& words, size_t first, std::vector<uint8_t>* bytes,
                   std::string* error) {
  bytes->clear();
  for (size_t w = first; w < words.size(); ++w) {
    const std::string& word = words[w];
    uint8_t byte;
    unsigned long value;
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
      if (!parse_quoted(word, bytes, error)) return false;
    } else if (parse_hex_byte(word, &byte)) {
      bytes->push_back(byte);
    } else if (word.rfind("u8:", 0) == 0 && parse_number(word.substr(3), 0xFF, &value)) {
      bytes->push_back(static_cast<uint8_t>(value));
    } else if (word.rfind("u16:", 0) == 0 && parse_number(word.substr(4), 0xFFFF, &value)) {
      // Low byte first: u16:0x1234 becomes 34 12.
      for (int i = 0; i < 2; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
    } else if (word.rfind("u32:", 0) == 0 && parse_number(word.substr(4), 0xFFFFFFFFul, &value)) {
      for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
    } else if (word.rfind("fill:", 0) == 0) {
      size_t colon = word.find(':', 5);
      // In fill:3:ff the second colon is at index 6, so the count is the one character at 5 and
      // the result is ff ff ff. Counts above 70000 are refused.
      if (colon == std::string::npos || !parse_number(word.substr(5, colon - 5), 70000, &value) ||
          !parse_hex_byte(word.substr(colon + 1), &byte)) {
        *error = "fill needs a count and a hex byte: fill:N:HH, not " + word;
        return false;
      }
      bytes->insert(bytes->end(), value, byte);
    } else {
      *error = "not a payload word: " + word;
      return false;
    }
  }
  return true;
}

bool run_script(Server& server, const std::string& text, std::string* error) {
  Runner runner(server);
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> words;
  // Blank and comment lines are counted too, so the number in an error matches the line in the
  // file.
  for (int number = 1; std::getline(lines, line); ++number) {
    // The steps need a string to write to, while the caller's error may be null.
    std::string reason;
    if (!split_script_line(line, &words)) {
      reason = "a quote is not closed";
    } else if (words.empty() || runner.step(words, &reason)) {
      continue;
    }
    if (error) *error = "line " + std::to_string(number) + ": " + reason;
    return false;
  }
  return true;
}

bool run_script_file(Server& server, const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read the script " + path;
    return false;
  }
  std::ostringstream text;
  // An empty file leaves text empty, which runs no step and succeeds.
  text << in.rdbuf();
  return run_script(server, text.str(), error);
}

}  // namespace test_server
