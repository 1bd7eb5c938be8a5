#include "net/video_info.h"

// The report comes with the video-information code.
void send_video_info() {}
