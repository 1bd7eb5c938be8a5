// orvane::ExtendedException: the one exception of the class-based components (XML helpers,
// books registry, window classes, video-information report). It carries a code from a fixed
// list, a message and the throw site; the throwers catch it at their plain-function boundary
// and turn it into a log line or a return code. Any thread may throw and read one.
#pragma once

#include <exception>
#include <string>

namespace orvane {

class ExtendedException : public std::exception {
 public:
  // The codes of the name table; any other int is allowed and renders with an empty name.
  enum error_code : int {
    ec_duplicate_item = 0,
    ec_file_not_found = 1,
    ec_item_not_found = 2,
    ec_io_error = 3,
    ec_invalid_parameter = 4,
    ec_opengl_error = 5,
    ec_zip_error = 6,
    ec_internal_error = 7,
    ec_not_implemented = 8,
  };

  // A null code name takes the name of the code from the table (empty outside 0..8).
  ExtendedException(int code, const std::string& message, const char* code_name);
  ExtendedException(int code, const std::string& message, const char* code_name, const char* file,
                    const char* function, int line);
  // Copies everything but the rendered text, which the copy builds afresh.
  ExtendedException(const ExtendedException& other);
  ExtendedException& operator=(const ExtendedException&) = delete;
  ~ExtendedException() override;

  const char* what() const noexcept override;
  // "EXTENDED EXCEPTION(<code>:<name>): <message>" plus " in <function> at <file> (line <n>)"
  // when a line is known; built once and cached.
  virtual const std::string& full_text() const;
  virtual int code() const;
  virtual const std::string& file() const;
  virtual const std::string& function() const;
  virtual int line() const;
  virtual const std::string& message() const;

 private:
  int code_;
  std::string message_;
  std::string code_name_;
  std::string file_;
  std::string function_;
  int line_;
  mutable std::string full_text_;  // empty until first needed
};

// The table name of a code, or "" for a code outside it.
const char* extended_exception_code_name(int code);

}  // namespace orvane

// Throws with the caller's own source position and the table's name of the code.
#define ORVANE_THROW(code, message) \
  throw orvane::ExtendedException((code), (message), nullptr, __FILE__, __func__, __LINE__)
