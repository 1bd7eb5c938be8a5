// The video-information report: the GL context's description and extensions, sent to the
// server once per run after a log-in is accepted.
#pragma once

#include <cstdint>

constexpr int GPU_REPORT_PAYLOAD_SIZE = 32;

// Builds and sends the report (GPU_REPORT); nothing once a report went out in this run, and
// nothing when "extentions.xml" cannot be read. A failed send is logged and tried again at
// the next log-in.
void send_video_info();

// The parts of the report, for the tests and the sender alike.
// Vendor word number of a GL vendor string (compared upper-cased), 255 for none.
int gpu_vendor_number(const char* vendor);
// Version word number of a GL version string ("1.0" to "2.1" at its start), 255 for none.
int gl_version_number(const char* version);
// The smallest k with 2^k at least size.
int texture_size_exponent(int size);
// Fills the 32-byte payload from the driver and the extensions file; false (payload zero)
// when the file cannot be read or has no root element.
bool build_video_info(const char* extensions_file, uint8_t payload[GPU_REPORT_PAYLOAD_SIZE]);

// Tests: the next log-in reports again, as at the start of a run.
void forget_video_info_sent();
