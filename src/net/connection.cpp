#include "net/connection.h"

#include <SDL.h>

#include "config/string_utils.h"
#include "engine/logging.h"

int log_connection_data = 0;

// Per run: the server chosen by the profile.
static char server_host[60];
static unsigned int server_port = 0;
static int server_encrypted = 0;

void set_connection_server(const char* host, unsigned int port, int encrypted) {
  strcpy_capped(server_host, host, sizeof(server_host));
  server_port = port;
  server_encrypted = encrypted;
}

int network_thread_entry(void* argument) {
  auto* args = static_cast<network_thread_args*>(argument);
  init_thread_log("server_message");
  while (!__atomic_load_n(args->main_loop_done, __ATOMIC_ACQUIRE)) SDL_Delay(10);
  return 0;
}

void open_server_connection() {
  LOG_INFO("Server %s:%u%s", server_host, server_port, server_encrypted ? " (TLS)" : "");
}

void check_heart_beat() {}

void flush_send_buffer() {}

void send_probe_echo() {}

void cleanup_tcp() {}
