// The synchronised queue: the one hand-over of server messages from the network thread to
// the main loop, and of jobs to worker threads. Any thread may call any operation except
// queue_peek_node, which is for single-threaded walks. A null queue is answered as stated.
#pragma once

#include <SDL.h>

struct queue_node {
  void* data;
  queue_node* next;
};

struct sync_queue {
  queue_node* head;  // dummy node, never carries data; the first element is head->next
  queue_node* tail;  // last node; equal to head when the queue is empty
  SDL_mutex* lock;   // recursive: queue_destroy holds it while it pops
  SDL_cond* condition;  // signalled by queue_push_signal
  int count;
};

int queue_setup(sync_queue** queue);
int queue_push(sync_queue* queue, void* data);
int queue_push_signal(sync_queue* queue, void* data);
void* queue_pop(sync_queue* queue);
void* queue_pop_blocking(sync_queue* queue);
int queue_isempty(sync_queue* queue);
queue_node* queue_peek_node(sync_queue* queue);
void* queue_delete_node(sync_queue* queue, queue_node* node);
// Pops every element and frees its data with free(); then frees the queue itself.
void queue_destroy(sync_queue* queue);
