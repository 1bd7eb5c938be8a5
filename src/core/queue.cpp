#include "core/queue.h"

#include <cstdlib>

#include "engine/logging.h"

int queue_setup(sync_queue** queue) {
  auto* q = static_cast<sync_queue*>(calloc(1, sizeof(sync_queue)));
  if (!q) {
    LOG_ERROR("Failed to allocate memory for queue");
    return 0;
  }
  q->head = static_cast<queue_node*>(calloc(1, sizeof(queue_node)));
  if (!q->head) {
    LOG_ERROR("Failed to allocate memory for queue node");
    free(q);
    return 0;
  }
  q->tail = q->head;
  q->lock = SDL_CreateMutex();
  q->condition = SDL_CreateCond();
  *queue = q;
  return 1;
}

static int push_node(sync_queue* queue, void* data, bool signal) {
  auto* node = static_cast<queue_node*>(calloc(1, sizeof(queue_node)));
  if (!node) {
    LOG_ERROR(signal ? "Failed to allocate memory for queue" : "Failed to allocate memory for queue node");
    return 0;
  }
  node->data = data;
  SDL_LockMutex(queue->lock);
  queue->tail->next = node;
  queue->tail = node;
  queue->count++;
  SDL_UnlockMutex(queue->lock);
  if (signal) SDL_CondSignal(queue->condition);
  return 1;
}

int queue_push(sync_queue* queue, void* data) {
  if (!queue) {
    LOG_ERROR("Null pointer for queue");
    return 0;
  }
  return push_node(queue, data, false);
}

int queue_push_signal(sync_queue* queue, void* data) {
  if (!queue) return 0;
  return push_node(queue, data, true);
}

// Removes the first element; the caller holds the lock and has checked it is not empty.
static void* pop_locked(sync_queue* queue) {
  queue_node* first = queue->head->next;
  void* data = first->data;
  queue->head->next = first->next;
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
  SDL_LockMutex(queue->lock);
  void* data = queue->head == queue->tail ? nullptr : pop_locked(queue);
  SDL_UnlockMutex(queue->lock);
  return data;
}

void* queue_pop_blocking(sync_queue* queue) {
  if (!queue) return nullptr;
  SDL_LockMutex(queue->lock);
  if (queue->head == queue->tail) SDL_CondWait(queue->condition, queue->lock);
  void* data = queue->head == queue->tail ? nullptr : pop_locked(queue);
  SDL_UnlockMutex(queue->lock);
  return data;
}

int queue_isempty(sync_queue* queue) {
  if (!queue) return 1;
  SDL_LockMutex(queue->lock);
  int empty = queue->head == queue->tail;
  SDL_UnlockMutex(queue->lock);
  return empty;
}

queue_node* queue_peek_node(sync_queue* queue) {
  if (!queue || queue->head == queue->tail) return nullptr;
  return queue->head->next;
}

void* queue_delete_node(sync_queue* queue, queue_node* node) {
  if (!queue || !node) return nullptr;
  SDL_LockMutex(queue->lock);
  void* data = nullptr;
  if (queue->head != queue->tail && node != queue->head) {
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
  SDL_UnlockMutex(queue->lock);
  return data;
}

void queue_destroy(sync_queue* queue) {
  if (!queue) return;
  SDL_LockMutex(queue->lock);
  while (queue->head != queue->tail) free(pop_locked(queue));
  free(queue->head);
  SDL_UnlockMutex(queue->lock);
  SDL_DestroyMutex(queue->lock);
  SDL_DestroyCond(queue->condition);
  free(queue);
}
