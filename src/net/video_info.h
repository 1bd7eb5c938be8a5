// The video-information report: the GL context's description and extensions, sent to the
// server once per run after a log-in is accepted.
#pragma once

// Builds and sends the report (GPU_REPORT); nothing once a report went out in this run.
void send_video_info();
