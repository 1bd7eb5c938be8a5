// The synchronised queue: a locked first-in-first-out list of untyped pointers with a
// condition for blocking pops. It is the one hand-over of server messages from the network
// thread to the main loop, and of jobs to worker threads. Any thread may call any operation
// except queue_peek_node, which is for walks while no other thread touches the queue.
// A null queue is allowed everywhere and answered as stated. The queue never looks inside
// the data it carries; only queue_destroy frees it.
#pragma once

#include <SDL.h>

struct queue_node {
  void* data;
  queue_node* next;
};

struct sync_queue {
  queue_node* head;  // dummy node, never carries data; the first element is head->next
  queue_node* tail;  // last node; equal to head when the queue is empty
  // Guards every field here. Recursive: queue_destroy holds it while it pops.
  SDL_mutex* lock;
  SDL_cond* condition;  // signalled by queue_push_signal, broadcast by queue_close
  int count;            // elements; guarded by lock
  int closed;           // set once by queue_close; guarded by lock
  int waiting;          // threads inside queue_pop_blocking's wait; guarded by lock
};

// Creates an empty queue in *queue. 1, or 0 (logged) when memory, the lock or the
// condition cannot be had; *queue is then left alone.
int queue_setup(sync_queue** queue);
// Appends data. 1, or 0 (logged) for a null queue or a failed allocation.
int queue_push(sync_queue* queue, void* data);
// Appends data as queue_push does and then wakes one thread waiting in queue_pop_blocking.
// 0 for a null queue (not logged) or a failed allocation.
int queue_push_signal(sync_queue* queue, void* data);
// The first element's data, removed; null when the queue is null or empty.
void* queue_pop(sync_queue* queue);
// Like queue_pop, but an empty queue first waits once for a signal. A wake-up that finds the
// queue still empty (spurious, or queue_close) returns null, so callers loop and check their
// own stop condition. A closed queue never waits.
void* queue_pop_blocking(sync_queue* queue);
// 1 when the queue is empty or null, else 0.
int queue_isempty(sync_queue* queue);
// The first real node, or null for a null or empty queue. Takes no lock: walk the nodes only
// while no other thread pushes or pops.
queue_node* queue_peek_node(sync_queue* queue);
// Removes node from the queue and returns its data; null when the queue or node is null, the
// queue is empty, or the node is the dummy head or not in this queue.
void* queue_delete_node(sync_queue* queue, queue_node* node);
// Teardown of a queue with waiting consumers: wakes every thread waiting in
// queue_pop_blocking and keeps later blocking pops from waiting. Pushes and pops still work.
// Join the consumers after this and before queue_destroy.
void queue_close(sync_queue* queue);
// Pops every element and frees its data with free() (so each must be one heap block, or the
// caller empties the queue first); then frees the queue. No thread may still use the queue.
void queue_destroy(sync_queue* queue);
