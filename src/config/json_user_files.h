// The handling every per-user JSON file shares (the stores of recipes, quick spells,
// counters, channel colours, per-character options and the client state): entry logging,
// the empty-file check, open and parse failures, the lock that keeps a file that failed to
// parse from being overwritten for the rest of the run, the compact written form, and the
// messages of each failure in the log and on the console. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// What every store object keeps.
struct json_store_state {
  bool parse_error;          // a load met a file that does not parse; saves are refused
  const char* display_name;  // the store's name in messages to the user, e.g. "Client State"
};

// True when the file exists with a size of 0; it is then reported on the console.
bool json_file_is_empty(const char* display_name, const char* path);
// The console line "Problem with <display name>: <text>" (colour 14, server channel).
void json_report_problem(const char* display_name, const char* text);
void json_report_format_error(const char* display_name);
// The console line about a failed close and the error log line with the system's reason.
void json_report_close_error(const char* signature, size_t line, const char* display_name);
// An error log line of a store: "signature:line text".
void json_store_log_error(const char* signature, size_t line, const char* text);

// Loading steps shared by the stores: logs " [path]" at info level under the method's
// signature and line, then reads and parses the whole file into doc. 0 with doc untouched
// for an empty file; 1 when parsed; -1 when it cannot be opened or does not parse (which
// sets the parse-error flag). Every failure is logged and reported as the stores do.
int json_store_read(json_store_state* store, const char* signature, size_t line, const char* path,
                    nlohmann::json* doc);
// Saving steps shared by the stores: logs the entry line, refuses (-1) after a parse error,
// otherwise writes doc as one line of compact JSON and a newline through the atomic user-file
// save. 0 on success, -1 after logging and reporting the failure.
int json_store_write(json_store_state* store, const char* signature, size_t line, const char* path,
                     const nlohmann::json& doc);

// Typed conversions shared by the stores' readers. Numbers and booleans convert as a cast
// would (true is 1; a fraction is cut toward zero; a floating value beyond the target's range
// saturates, so no conversion is undefined); any other kind gives false and leaves out alone.
bool json_value_as_int(const nlohmann::json& value, int* out);
bool json_value_as_uint(const nlohmann::json& value, unsigned int* out);
bool json_value_as_float(const nlohmann::json& value, float* out);
// A JSON integer that fits the range exactly; false for any other value, so a number written
// by hand beyond a record's field is refused rather than cut.
bool json_integer_in_range(const nlohmann::json& value, int64_t low, int64_t high, int64_t* out);

// ISO-8859-1 client text as a JSON string (UTF-8), and back. Characters that ISO-8859-1 cannot
// hold come back as '?'. The result of json_text_to_latin1 is malloc'd; null only when memory
// runs out.
std::string json_text_from_latin1(const char* text);
char* json_text_to_latin1(const std::string& text);
