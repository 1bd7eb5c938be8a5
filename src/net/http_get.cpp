// The updaters' one HTTP exchange. The socket is polled rather than read blocking, so a
// silent mirror or the program's exit ends a download within a poll step.
#include "net/http_get.h"

#include <SDL_net.h>

#include <cstdint>

#include "engine/logging.h"
#include "net/http_reply.h"
#include "net/update_lists.h"

namespace {

constexpr int RECEIVE_CHUNK_BYTES = 1024;
// A silent mirror is polled this often, so that the exit never waits long for a download.
constexpr int RECEIVE_POLL_MS = 100;

}  // namespace

int http_exchange(const char* mirror, const char* request, size_t request_length, http_reply_reader* reply,
                  int timeout_ms, const std::atomic<bool>* stop, const char* what) {
  char host[MIRROR_NAME_SIZE];
  uint16_t port = MIRROR_DEFAULT_PORT;
  IPaddress address;
  if (!split_mirror_address(mirror, host, sizeof(host), &port) || SDLNet_ResolveHost(&address, host, port) != 0)
    return DOWNLOAD_NO_HOST;
  TCPsocket socket = SDLNet_TCP_Open(&address);
  if (!socket) return DOWNLOAD_NO_CONNECTION;
  if (SDLNet_TCP_Send(socket, request, static_cast<int>(request_length)) < static_cast<int>(request_length)) {
    SDLNet_TCP_Close(socket);
    return DOWNLOAD_SEND_FAILED;
  }
  SDLNet_SocketSet set = SDLNet_AllocSocketSet(1);
  if (!set) {
    SDLNet_TCP_Close(socket);
    return DOWNLOAD_NO_CONNECTION;
  }
  SDLNet_TCP_AddSocket(set, socket);
  uint8_t chunk[RECEIVE_CHUNK_BYTES];
  int silent_ms = 0;
  bool timed_out = false;
  for (;;) {
    if (stop && *stop) {
      timed_out = true;
      break;
    }
    const int ready = SDLNet_CheckSockets(set, RECEIVE_POLL_MS);
    if (ready < 0) break;
    if (ready == 0) {
      silent_ms += RECEIVE_POLL_MS;
      if (silent_ms >= timeout_ms) {
        LOG_ERROR("%s: no reply from %s for %d ms", what, mirror, silent_ms);
        timed_out = true;
        break;
      }
      continue;
    }
    silent_ms = 0;
    const int received = SDLNet_TCP_Recv(socket, chunk, RECEIVE_CHUNK_BYTES);
    if (received <= 0) break;
    if (!reply->feed(chunk, static_cast<size_t>(received))) break;
  }
  SDLNet_TCP_DelSocket(set, socket);
  SDLNet_FreeSocketSet(set);
  SDLNet_TCP_Close(socket);
  return timed_out ? DOWNLOAD_TIMED_OUT : reply->finish();
}
