// The game server connection as the rest of the client sees it. The network thread reads the
// socket and queues complete message frames; everything else happens on the main thread.
#pragma once

#include <cstdint>

struct sync_queue;

// The network thread's argument: where to queue frames and when to stop.
struct network_thread_args {
  sync_queue* queue;
  int* main_loop_done;
};

// One queued server message: the complete frame (type, length, payload), both heap blocks.
struct queued_message {
  uint32_t length;
  uint8_t* frame;
};

// While set, the network thread copies every received frame to the connection log.
extern int log_connection_data;

void set_connection_server(const char* host, unsigned int port, int encrypted);
int network_thread_entry(void* args);
void open_server_connection();
void check_heart_beat();
void flush_send_buffer();
void send_probe_echo();
void cleanup_tcp();
