// The synchronised queue. Every operation but queue_peek_node holds the queue's lock while it
// reads or changes the list; the condition is signalled after the lock is released, which is
// safe because a waiter tests for an element under the same lock before it waits.
#include "core/queue.h"

#include <cstdio>
#include <cstdlib>

#include "engine/logging.h"

// A lock failure leaves the queue unguarded for that call; it is reported and the operation
// goes on, since stopping half-way would lose the element.
#define QUEUE_LOCK(q) lock_queue((q), __FILE__, __func__, __LINE__)
// As macros these expand at the call site, so a reported failure names the queue operation and
// line that asked for the lock rather than the helper below.
#define QUEUE_UNLOCK(q) unlock_queue((q), __FILE__, __func__, __LINE__)

static void lock_queue(sync_queue* queue, const char* file, const char* function, int line) {
  if (SDL_LockMutex(queue->lock) != 0)
    fprintf(stderr, "Lock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), file, function, line);
}

static void unlock_queue(sync_queue* queue, const char* file, const char* function, int line) {
  if (SDL_UnlockMutex(queue->lock) != 0)
    fprintf(stderr, "Unlock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), file, function, line);
}

int queue_setup(sync_queue** queue) {
  auto* q = static_cast<sync_queue*>(calloc(1, sizeof(sync_queue)));
  if (!q) {
    LOG_ERROR("Failed to allocate memory for queue");
    return 0;
  }
  // With a dummy node in place, head and tail are non-null for the queue's whole life, so a push
  // has a node to link after even when the queue is empty.
  q->head = static_cast<queue_node*>(calloc(1, sizeof(queue_node)));
  if (!q->head) {
    LOG_ERROR("Failed to allocate memory for queue node");
    free(q);
    return 0;
  }
  q->lock = SDL_CreateMutex();
  q->condition = SDL_CreateCond();
  if (!q->lock || !q->condition) {
    LOG_ERROR("Failed to create the queue lock: %s", SDL_GetError());
    if (q->lock) SDL_DestroyMutex(q->lock);
    if (q->condition) SDL_DestroyCond(q->condition);
    free(q->head);
    free(q);
    return 0;
  }
  // Head equal to tail is the test for an empty queue in the operations below.
  q->tail = q->head;
  *queue = q;
  return 1;
}

// The node is allocated and filled before the lock is taken, so a failed allocation leaves the
// list untouched. calloc leaves next null, which the new tail needs.
static int push_node(sync_queue* queue, void* data, const char* no_memory_message) {
  auto* node = static_cast<queue_node*>(calloc(1, sizeof(queue_node)));
  if (!node) {
    LOG_ERROR("%s", no_memory_message);
    return 0;
  }
  node->data = data;
  QUEUE_LOCK(queue);
  queue->tail->next = node;
  queue->tail = node;
  queue->count++;
  QUEUE_UNLOCK(queue);
  return 1;
}

int queue_push(sync_queue* queue, void* data) {
  if (!queue) {
    LOG_ERROR("Null pointer for queue");
    return 0;
  }
  return push_node(queue, data, "Failed to allocate memory for queue node");
}

int queue_push_signal(sync_queue* queue, void* data) {
  if (!queue) return 0;
  if (!push_node(queue, data, "Failed to allocate memory for queue")) return 0;
  SDL_CondSignal(queue->condition);
  return 1;
}

// Removes the first element; the caller holds the lock and has seen the queue is not empty.
static void* pop_locked(sync_queue* queue) {
  queue_node* first = queue->head->next;
  void* data = first->data;
  queue->head->next = first->next;
  // When the only element goes, tail must fall back to the dummy, or the next push would link
  // through the node freed below.
  if (queue->tail == first) {
    queue->tail = queue->head;
    queue->head->next = nullptr;
  }
  queue->count--;
  free(first);
  return data;
}

void* queue_pop(sync_queue* queue) {
  if (!queue) return nullptr;
  QUEUE_LOCK(queue);
  // The test and the removal share one lock, so two consumers cannot both take the last element.
  void* data = queue->head == queue->tail ? nullptr : pop_locked(queue);
  QUEUE_UNLOCK(queue);
  return data;
}

void* queue_pop_blocking(sync_queue* queue) {
  if (!queue) return nullptr;
  QUEUE_LOCK(queue);
  if (queue->head == queue->tail && !queue->closed) {
    queue->waiting++;
    // SDL_CondWait releases the lock while it sleeps and holds it again on return, so both changes
    // to waiting are guarded.
    SDL_CondWait(queue->condition, queue->lock);
    queue->waiting--;
  }
  // The test is repeated because another consumer may have taken the element between the signal
  // and this thread's wake-up.
  void* data = queue->head == queue->tail ? nullptr : pop_locked(queue);
  QUEUE_UNLOCK(queue);
  return data;
}

int queue_isempty(sync_queue* queue) {
  if (!queue) return 1;
  QUEUE_LOCK(queue);
  int empty = queue->head == queue->tail;
  QUEUE_UNLOCK(queue);
  return empty;
}

queue_node* queue_peek_node(sync_queue* queue) {
  if (!queue || queue->head == queue->tail) return nullptr;
  return queue->head->next;
}

void* queue_delete_node(sync_queue* queue, queue_node* node) {
  if (!queue || !node) return nullptr;
  QUEUE_LOCK(queue);
  void* data = nullptr;
  if (queue->head != queue->tail && node != queue->head) {
    // Starting from the dummy gives the first element a predecessor too, so unlinking needs no
    // special case. The search is linear.
    queue_node* prev = queue->head;
    while (prev->next && prev->next != node) prev = prev->next;
    if (prev->next == node) {
      prev->next = node->next;
      if (queue->tail == node) queue->tail = prev;
      data = node->data;
      free(node);
      queue->count--;
    }
  }
  QUEUE_UNLOCK(queue);
  return data;
}

void queue_close(sync_queue* queue) {
  if (!queue) return;
  QUEUE_LOCK(queue);
  // Set under the lock, so a consumer either sees it before deciding to wait or is already waiting
  // and gets the broadcast.
  queue->closed = 1;
  QUEUE_UNLOCK(queue);
  SDL_CondBroadcast(queue->condition);
}

void queue_destroy(sync_queue* queue) {
  if (!queue) return;
  QUEUE_LOCK(queue);
  while (queue->head != queue->tail) free(pop_locked(queue));
  free(queue->head);
  queue->head = queue->tail = nullptr;
  // The lock is released first because SDL must not be asked to destroy a mutex that is held.
  QUEUE_UNLOCK(queue);
  SDL_DestroyMutex(queue->lock);
  SDL_DestroyCond(queue->condition);
  free(queue);
}
