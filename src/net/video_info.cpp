#include "net/video_info.h"

// The report comes with the video-information issue.
void send_video_info() {}
