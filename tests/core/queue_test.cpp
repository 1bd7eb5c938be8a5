// The synchronised queue: order, node removal, null answers, and the hand-over between
// threads (blocking pops, wake-ups, teardown). Run under ThreadSanitizer by scripts/test.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/queue.h"

namespace {

void* as_data(intptr_t value) { return reinterpret_cast<void*>(value); }
intptr_t as_value(void* data) { return reinterpret_cast<intptr_t>(data); }

class SyncQueue : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(queue_setup(&queue), 1); }
  void TearDown() override {
    while (queue_pop(queue)) {
    }
    queue_destroy(queue);
  }
  sync_queue* queue = nullptr;
};

TEST_F(SyncQueue, PopsInPushOrderAndEmptiesCleanly) {
  EXPECT_EQ(queue_pop(queue), nullptr);
  ASSERT_EQ(queue_push(queue, as_data(1)), 1);
  EXPECT_EQ(queue_isempty(queue), 0);
  EXPECT_EQ(as_value(queue_pop(queue)), 1);
  EXPECT_EQ(queue_isempty(queue), 1);
  EXPECT_EQ(queue_peek_node(queue), nullptr);
  EXPECT_EQ(queue->head, queue->tail);
  EXPECT_EQ(queue->head->next, nullptr);

  for (intptr_t i = 1; i <= 5; ++i) ASSERT_EQ(queue_push_signal(queue, as_data(i)), 1);
  EXPECT_EQ(queue->count, 5);
  intptr_t walked = 0;
  for (queue_node* node = queue_peek_node(queue); node; node = node->next) EXPECT_EQ(as_value(node->data), ++walked);
  EXPECT_EQ(walked, 5);
  for (intptr_t i = 1; i <= 5; ++i) EXPECT_EQ(as_value(queue_pop_blocking(queue)), i);
  EXPECT_EQ(queue->count, 0);
}

TEST_F(SyncQueue, DeleteNodeUnlinksOnlyItsOwnNodes) {
  for (intptr_t i = 1; i <= 3; ++i) queue_push(queue, as_data(i));
  queue_node* first = queue_peek_node(queue);
  queue_node* last = first->next->next;

  sync_queue* other = nullptr;
  ASSERT_EQ(queue_setup(&other), 1);
  queue_push(other, as_data(9));
  EXPECT_EQ(queue_delete_node(queue, queue_peek_node(other)), nullptr);
  EXPECT_EQ(queue_delete_node(queue, queue->head), nullptr);
  EXPECT_EQ(queue_delete_node(queue, nullptr), nullptr);
  EXPECT_EQ(queue_delete_node(other, queue_peek_node(other)), as_data(9));
  EXPECT_EQ(queue_delete_node(other, queue->head->next), nullptr);  // empty queue
  queue_destroy(other);

  // Removing the last node moves the tail back, so the next push still lands at the end.
  EXPECT_EQ(queue_delete_node(queue, last), as_data(3));
  queue_push(queue, as_data(4));
  EXPECT_EQ(queue_delete_node(queue, first), as_data(1));
  EXPECT_EQ(queue->count, 2);
  EXPECT_EQ(as_value(queue_pop(queue)), 2);
  EXPECT_EQ(as_value(queue_pop(queue)), 4);
  EXPECT_EQ(queue_isempty(queue), 1);
}

TEST(SyncQueueNull, EveryOperationAnswersANullQueue) {
  EXPECT_EQ(queue_push(nullptr, as_data(1)), 0);
  EXPECT_EQ(queue_push_signal(nullptr, as_data(1)), 0);
  EXPECT_EQ(queue_pop(nullptr), nullptr);
  EXPECT_EQ(queue_pop_blocking(nullptr), nullptr);
  EXPECT_EQ(queue_isempty(nullptr), 1);
  EXPECT_EQ(queue_peek_node(nullptr), nullptr);
  EXPECT_EQ(queue_delete_node(nullptr, nullptr), nullptr);
  queue_close(nullptr);
  queue_destroy(nullptr);
}

TEST(SyncQueueTeardown, DestroyFreesTheDataLeftInside) {
  sync_queue* queue = nullptr;
  ASSERT_EQ(queue_setup(&queue), 1);
  queue_push(queue, malloc(16));
  queue_push_signal(queue, malloc(32));
  queue_destroy(queue);  // the leak checker fails the run if the blocks stay
}

struct consumer_args {
  sync_queue* queue;
  std::atomic<bool>* producers_done;
  std::vector<intptr_t> received;
};

int consume_until_closed(void* arg) {
  auto* args = static_cast<consumer_args*>(arg);
  for (;;) {
    void* data = queue_pop_blocking(args->queue);
    if (data) {
      args->received.push_back(as_value(data));
    } else if (args->producers_done->load()) {
      // Nothing is pushed any more, so an empty answer now means empty for good.
      return 0;
    }
  }
}

constexpr int PRODUCERS = 4;
constexpr intptr_t ITEMS_PER_PRODUCER = 2000;

struct producer_args {
  sync_queue* queue;
  intptr_t producer;
};

int produce(void* arg) {
  auto* args = static_cast<producer_args*>(arg);
  for (intptr_t i = 0; i < ITEMS_PER_PRODUCER; ++i)
    queue_push_signal(args->queue, as_data(args->producer * ITEMS_PER_PRODUCER + i + 1));
  return 0;
}

TEST_F(SyncQueue, ManyProducersAndBlockedConsumersLoseAndReorderNothing) {
  constexpr int CONSUMERS = 3;
  std::atomic<bool> producers_done{false};
  std::vector<consumer_args> consumers(CONSUMERS, consumer_args{queue, &producers_done, {}});
  std::vector<SDL_Thread*> consumer_threads;
  for (auto& c : consumers) consumer_threads.push_back(SDL_CreateThread(consume_until_closed, "consumer", &c));

  std::vector<producer_args> producers;
  for (int p = 0; p < PRODUCERS; ++p) producers.push_back({queue, p});
  std::vector<SDL_Thread*> producer_threads;
  for (auto& p : producers) producer_threads.push_back(SDL_CreateThread(produce, "producer", &p));
  for (SDL_Thread* t : producer_threads) SDL_WaitThread(t, nullptr);

  producers_done = true;
  queue_close(queue);
  for (SDL_Thread* t : consumer_threads) SDL_WaitThread(t, nullptr);

  std::vector<int> seen(PRODUCERS * ITEMS_PER_PRODUCER + 1, 0);
  for (const auto& c : consumers) {
    std::vector<intptr_t> last(PRODUCERS, 0);
    for (intptr_t value : c.received) {
      seen[value]++;
      intptr_t producer = (value - 1) / ITEMS_PER_PRODUCER;
      EXPECT_GT(value, last[producer]) << "one producer's items arrived out of order";
      last[producer] = value;
    }
  }
  for (size_t v = 1; v < seen.size(); ++v) ASSERT_EQ(seen[v], 1) << "item " << v;
  EXPECT_EQ(queue_isempty(queue), 1);
}

struct waiter_run {
  sync_queue* queue;
  SDL_sem* returned;
};

int pop_once(void* arg) {
  auto* run = static_cast<waiter_run*>(arg);
  int status = queue_pop_blocking(run->queue) == nullptr ? 0 : 1;
  SDL_SemPost(run->returned);
  return status;
}

TEST_F(SyncQueue, CloseReleasesEveryWaiterAndLaterPopsDoNotWait) {
  constexpr int WAITERS = 4;
  waiter_run run{queue, SDL_CreateSemaphore(0)};
  std::vector<SDL_Thread*> waiters;
  for (int i = 0; i < WAITERS; ++i) waiters.push_back(SDL_CreateThread(pop_once, "waiter", &run));
  // Close only once every waiter is blocked: each counts itself under the lock before its
  // wait, and the wait gives the lock up, so a count seen under the lock is a blocked thread.
  for (int blocked = 0; blocked < WAITERS;) {
    SDL_LockMutex(queue->lock);
    blocked = queue->waiting;
    SDL_UnlockMutex(queue->lock);
    if (blocked < WAITERS) std::this_thread::yield();
  }
  queue_close(queue);
  // A waiter the close did not wake would block for ever: give them ten seconds, then free
  // them so that the test fails instead of hanging.
  int released = 0;
  while (released < WAITERS && SDL_SemWaitTimeout(run.returned, 10000) == 0) ++released;
  EXPECT_EQ(released, WAITERS);
  for (int i = released; i < WAITERS; ++i) queue_push_signal(queue, as_data(1));
  for (SDL_Thread* t : waiters) SDL_WaitThread(t, nullptr);
  SDL_DestroySemaphore(run.returned);
  EXPECT_EQ(queue_pop_blocking(queue), nullptr);
  queue_push(queue, as_data(7));
  EXPECT_EQ(as_value(queue_pop_blocking(queue)), 7);
}

TEST_F(SyncQueue, BlockedPopReceivesTheSignalledElement) {
  struct waiter_args {
    sync_queue* queue;
    void* got;
  } args{queue, nullptr};
  SDL_Thread* waiter = SDL_CreateThread(
      [](void* arg) {
        auto* a = static_cast<waiter_args*>(arg);
        // A spurious wake-up answers null; the element is still on its way.
        while (!(a->got = queue_pop_blocking(a->queue))) {
        }
        return 0;
      },
      "waiter", &args);
  queue_push_signal(queue, as_data(42));
  SDL_WaitThread(waiter, nullptr);
  EXPECT_EQ(as_value(args.got), 42);
  EXPECT_EQ(queue_isempty(queue), 1);
}

}  // namespace
