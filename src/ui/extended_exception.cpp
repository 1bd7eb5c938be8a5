/*
 * Holds the code, message and throw site of a failure and renders them as one line of text on
 * demand. The short constructor forwards to the long one with no site; there null strings become
 * empty and a null code name is looked up. Asking for what() goes through full_text(), which
 * builds the line on first use and keeps it in the object.
 */
#include "ui/extended_exception.h"

namespace orvane {

namespace {

// Indexed by the error_code values, so the order must stay that of the enum: 3 gives io_error.
const char* const code_names[] = {"duplicate_item", "file_not_found", "item_not_found", "io_error",
                                  "invalid_parameter", "opengl_error", "zip_error", "internal_error",
                                  "not_implemented"};

}  // namespace

const char* extended_exception_code_name(int code) {
  if (code < 0 || code >= static_cast<int>(sizeof(code_names) / sizeof(code_names[0]))) return "";
  return code_names[code];
}

ExtendedException::ExtendedException(int code, const std::string& message, const char* code_name)
    : ExtendedException(code, message, code_name, nullptr, nullptr, 0) {}

ExtendedException::ExtendedException(int code, const std::string& message, const char* code_name, const char* file,
                                     const char* function, int line)
    : code_(code),
      message_(message),
      code_name_(code_name ? code_name : extended_exception_code_name(code)),
      file_(file ? file : ""),
      function_(function ? function : ""),
      line_(line) {}

ExtendedException::ExtendedException(const ExtendedException& other)
    : std::exception(other),
      code_(other.code_),
      message_(other.message_),
      code_name_(other.code_name_),
      file_(other.file_),
      function_(other.function_),
      line_(other.line_) {}

ExtendedException::~ExtendedException() = default;

// The pointer leads into the cached string and is good while this object lives.
const char* ExtendedException::what() const noexcept { return full_text().c_str(); }

const std::string& ExtendedException::full_text() const {
  // The fixed prefix makes a built text non-empty, so emptiness can serve as the not-yet-built
  // mark.
  if (full_text_.empty()) {
    full_text_ = "EXTENDED EXCEPTION(" + std::to_string(code_) + ":" + code_name_ + "): " + message_;
    if (line_ != 0)
      full_text_ += " in " + function_ + " at " + file_ + " (line " + std::to_string(line_) + ")";
  }
  return full_text_;
}

int ExtendedException::code() const { return code_; }
const std::string& ExtendedException::file() const { return file_; }
const std::string& ExtendedException::function() const { return function_; }
int ExtendedException::line() const { return line_; }
const std::string& ExtendedException::message() const { return message_; }

}  // namespace orvane
