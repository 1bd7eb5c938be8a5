/*
 * Runs the client's connection against a loopback server and checks both directions, mostly by
 * exact byte counts. Outgoing messages pass the filters and then collect in a send buffer or are
 * written at once, and the test server reads them back as frames. Incoming bytes go into a receive
 * buffer, by socket or by hand, are cut into frames and land on a queue that the test empties.
 * Time is mostly test data: the fixture's clocks and the global loop_time_ms are set by hand, so
 * limits are hit to the millisecond. The last case drives the plain functions, which share one
 * connection for the whole program.
 */
#include "net/connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actors/actors.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/connection_log.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "net/message_types.h"
#include "net_test_support.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "world/pathfinder.h"

using orvane::Connection;
using test_server::Frame;

namespace {

// The remaining options keep their defaults; tests ask the running server for its port instead of
// choosing one.
test_server::Server::Options quiet() {
  test_server::Server::Options options;
  options.log = nullptr;
  return options;
}

// Bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, any 256 neighbouring bytes all differ,
// so a lost, doubled or shifted byte shows up in a comparison.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// Pops every queued frame into a list of byte strings and frees the queue items.
std::vector<std::vector<uint8_t>> take_queued(sync_queue* queue) {
  std::vector<std::vector<uint8_t>> frames;
  while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
    // The bytes are copied out first, because the frame memory goes away with the message on the
    // next line.
    frames.emplace_back(message->frame, message->frame + message->length);
    free_queued_message(message);
  }
  return frames;
}

// Gives each case its own started server, one connection to it and an empty queue. Cases that need
// untouched filter or buffer state make further connections with connect_new().
class ConnectionTest : public ::testing::Test {
 protected:
  // Several cases look in the main log for the reason of a disconnect, so logging has to run
  // before the first of them.
  static void SetUpTestSuite() { start_logging("log"); }

  // The server has to be started first, since connect_new() asks it for its port.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    connection = connect_new();
    ASSERT_TRUE(queue_setup(&queue));
  }
  // Frames a case left behind are popped and freed here, before the queue that holds them is
  // destroyed.
  void TearDown() override {
    take_queued(queue);
    queue_destroy(queue);
  }

  // A connection of its own, with clocks the test moves, connected to the server.
  std::unique_ptr<Connection> connect_new() {
    auto made = std::make_unique<Connection>();
    // The lambdas read this fixture's members, so a connection made here must not outlive the
    // fixture.
    made->set_clocks([this] { return ticks.load(); }, [this] { return wall.load(); });
    made->socket().connect("127.0.0.1", server.port());
    // The server's count runs over the whole case, so the expected number grows with each call.
    // Waiting here means the server has taken the connection before the test goes on.
    EXPECT_TRUE(server.wait_for_connections(++connections, 5000));
    // Puts the main-loop time back to a known start; a test that wants another time must set it
    // after this call.
    loop_time_ms = 100000;
    return made;
  }

  std::vector<Frame> frames_on_wire(size_t count) { return net_test::frames_on_wire(server, count); }

  test_server::Server server{quiet()};
  int connections = 0;
  // Milliseconds, atomic because the connection reads them through a callback and one case runs
  // its receive loop on a second thread.
  std::atomic<uint32_t> ticks{1000};
  // Whole seconds; the heartbeat period is measured with this clock.
  std::atomic<int64_t> wall{1000000};
  // Declared after the server and the clocks, so it is destroyed before them and its clock
  // callbacks never point at dead members.
  std::unique_ptr<Connection> connection;
  sync_queue* queue = nullptr;
};

}  // namespace

// A frame is 3 bytes of header plus the payload, and up to 8191 bytes may stay buffered. With 8000
// bytes waiting (7997 + 3), a 188-byte payload makes 8191 and stays, while 189 would make 8192, so
// the 8000 go out first and 192 remain. The length field counts the payload plus one, so 65534
// gives 65535, the most 16 bits hold.
TEST_F(ConnectionTest, FramesAreQueuedOrWrittenAtOnceAtTheBufferLimits) {
  struct Case {
    const char* name;
    size_t buffered;  // payload already queued before (type 100), 0 for none
    size_t payload;   // payload of the message sent (type 101)
    // Size of the whole frame when the message is accepted, 0 when it is refused.
    long result;
    size_t pending;   // bytes left in the send buffer afterwards
  } cases[] = {
      {"empty payload", 0, 0, 3, 3},
      {"largest frame that is queued", 0, 8188, 8191, 8191},
      {"smallest frame written at once", 0, 8189, 8192, 0},
      {"8000 bytes buffered and 189 more: flushed first", 7997, 189, 192, 192},
      {"8000 bytes buffered and 188 more: still fits", 7997, 188, 191, 8191},
      {"largest payload the length field holds", 0, 65534, 65537, 0},
      {"a payload the length field cannot hold", 0, 65535, 0, 0},
  };
  // All cases share one connection; the flush inside the loop leaves the buffer empty for the next
  // one. Types 100 and 101 lie in the range that is not filtered, so repeating them is fine.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.buffered) {
      EXPECT_EQ(connection->send_message(100, pattern(c.buffered).data(), c.buffered), long(c.buffered + 3));
    }
    std::vector<uint8_t> payload = pattern(c.payload);
    EXPECT_EQ(connection->send_message(101, payload.data(), c.payload), c.result);
    EXPECT_EQ(connection->pending_bytes(), c.pending);

    connection->flush();
    EXPECT_EQ(connection->pending_bytes(), 0u);
    // A refused message must leave no trace on the wire, so the last case expects no frames at
    // all.
    size_t expected = (c.buffered ? 1 : 0) + (c.result ? 1 : 0);
    std::vector<Frame> frames = frames_on_wire(expected);
    ASSERT_EQ(frames.size(), expected);
    if (c.buffered) {
      EXPECT_EQ(frames[0].type, 100);
      EXPECT_EQ(frames[0].payload.size(), c.buffered);
    }
    // back() is the second frame when something was buffered before, which also proves the order.
    if (c.result) {
      EXPECT_EQ(frames.back().type, 101);
      EXPECT_EQ(frames.back().payload, payload);
    }
  }
  EXPECT_FALSE(server.next_frame(50)) << "nothing more went out";
}

// Each step is one send at a chosen main-loop time, checked only for accepted or refused. Two
// kinds of rule show up: a repeated chat is let through again once the first has been flushed,
// while the limits on turning and sitting hold across a flush.
TEST_F(ConnectionTest, DuplicateFilterAndRateLimits) {
  struct Step {
    uint32_t at_ms;  // main-loop time of the send
    uint8_t type;
    std::vector<uint8_t> payload;
    bool accepted;
    bool flush_after = false;
  };
  struct Scenario {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<uint8_t> walk = {10, 0, 20, 0};
  const std::vector<uint8_t> text = {3, 'h', 'i'};
  // The times sit on both sides of each limit: sent at 100000 with a 1500 ms window, a repeat is
  // refused at 101499 and accepted at 101500. That also shows that a refused repeat does not
  // restart the window. The 254 and 255 byte payloads are the two sides of the size limit for
  // filtering.
  Scenario scenarios[] = {
      {"the same chat twice in one pass, then again after a flush",
       {{100000, 0, text, true}, {100000, 0, text, false, true}, {100000, 0, text, true}}},
      {"the same chat after its 1500 ms window",
       {{100000, 0, text, true}, {101499, 0, text, false}, {101500, 0, text, true}}},
      {"different chat", {{100000, 0, text, true}, {100000, 0, {3, 'h', 'o'}, true}}},
      {"a private message repeats like chat", {{100000, 2, text, true}, {100000, 2, text, false}}},
      {"a turn right after a click-to-walk", {{100000, 1, walk, true}, {101000, 11, {}, false}}},
      {"two turns less than 600 ms apart",
       {{100000, 11, {}, true, true}, {100599, 12, {}, false, true}, {100600, 12, {}, true}}},
      {"sitting twice within 1500 ms, whatever the payload",
       {{100000, 7, {1}, true, true}, {101499, 7, {0}, false, true}, {101500, 7, {0}, true}}},
      {"the same walk within 600 ms", {{100000, 1, walk, true}, {100599, 1, walk, false}, {100600, 1, walk, true}}},
      {"type 41 and up are never filtered", {{100000, 41, text, true}, {100000, 41, text, true}}},
      {"unfiltered types pass", {{100000, 14, {}, true}, {100000, 14, {}, true}}},
      {"a 254-byte payload is still filtered", {{100000, 0, pattern(254), true}, {100000, 0, pattern(254), false}}},
      {"a 255-byte payload is never filtered", {{100000, 0, pattern(255), true}, {100000, 0, pattern(255), true}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // A new connection per scenario, so that nothing sent in an earlier one counts as a repeat.
    std::unique_ptr<Connection> fresh = connect_new();
    int index = 0;
    for (const Step& step : s.steps) {
      SCOPED_TRACE(index++);
      loop_time_ms = step.at_ms;
      long result = fresh->send_message(step.type, step.payload.data(), step.payload.size());
      EXPECT_EQ(result > 0, step.accepted);
      if (step.flush_after) fresh->flush();
    }
  }
}

// Turns and drops wait until your actor has arrived: they are dropped while it walks or
// its next command is a step, and go out once it stands.
TEST_F(ConnectionTest, TurnsAndDropsAreDroppedWhileYourActorWalks) {
  // Has to match the id given to the actor record below, as that is how the record becomes your
  // own actor.
  your_actor_id = 3;
  actor_record* you = create_actor_record(3, 0, 1.0, 1.0, 0.0, 0.0f, 1.0f);
  add_actor_to_registry(you, nullptr);
  const uint8_t drop[] = {4, 1, 0, 0, 0};
  struct walk_case {
    uint8_t moving;
    int next_command;
    bool sent;
  };
  uint32_t at = 200000;
  // The cases are: moving with no command queued, standing with command 25 (a step) next, standing
  // with command 30 (no step) next, and standing idle. Only the last two let turns and drops out.
  for (const walk_case c : {walk_case{1, 0, false}, {0, 25, false}, {0, 30, true}, {0, 0, true}}) {
    SCOPED_TRACE(c.next_command);
    // The record is already registered, so its fields are changed while the registry is held, and
    // it is given back before the sends that depend on them.
    actor_registry_token token = acquire_actor_registry();
    you->moving = c.moving;
    you->queued_commands[0] = c.next_command;
    release_actor_registry(token);
    loop_time_ms = at += 2000;  // clear of the turn and drop rate limits
    EXPECT_EQ(connection->send_message(ROTATE_ACTOR_LEFT, nullptr, 0) > 0, c.sent);
    EXPECT_EQ(connection->send_message(DROP_FROM_INVENTORY, drop, sizeof(drop)) > 0, c.sent);
    // The 2000 ms between cases also clears the 1500 ms limit on sitting, so a refusal here could
    // only come from the walking rule.
    EXPECT_GT(connection->send_message(SET_SITTING, drop, 1), 0) << "other types never wait";
  }
  // Actors and your_actor_id are global; they are put back so that later cases run without an
  // actor.
  destroy_all_actors();
  your_actor_id = -1;
}

TEST_F(ConnectionTest, HeartBeatGoesOutAfter25QuietSeconds) {
  // Set before the send, because the quiet period counts from the last message: 24 seconds later
  // nothing is due, at 1025 a beat is.
  wall = 1000;
  ASSERT_GT(connection->send_message(100, nullptr, 0), 0);
  connection->flush();
  ASSERT_TRUE(frames_on_wire(1).size() == 1);

  wall = 1024;
  connection->send_heart_beat_if_due();
  EXPECT_EQ(connection->pending_bytes(), 0u);
  wall = 1025;
  connection->send_heart_beat_if_due();
  connection->send_heart_beat_if_due();  // the first one restarted the period
  connection->flush();
  std::vector<Frame> beat = frames_on_wire(1);
  ASSERT_EQ(beat.size(), 1u);
  EXPECT_EQ(beat[0].type, 14);
  EXPECT_TRUE(beat[0].payload.empty());

  // The last beat was at 1025, so without this message the next would be due at 1050. Sent at
  // 1040, it moves the beat to 1065: 3 bytes wait at 1064 and 6 after the beat.
  wall = 1040;
  connection->send_message(100, nullptr, 0);  // any message postpones the next beat
  wall = 1064;
  connection->send_heart_beat_if_due();
  EXPECT_EQ(connection->pending_bytes(), 3u);
  wall = 1065;
  connection->send_heart_beat_if_due();
  EXPECT_EQ(connection->pending_bytes(), 6u);

  // At 2000 a beat is long overdue, yet the buffer must stay at 6 bytes, since a closed socket
  // takes neither beats nor messages.
  connection->socket().close();
  wall = 2000;
  connection->send_heart_beat_if_due();
  EXPECT_EQ(connection->send_message(100, nullptr, 0), 0) << "nothing is queued on a closed socket";
  EXPECT_EQ(connection->pending_bytes(), 6u);
}

// While the TLS answer is awaited, nothing is written, whatever its size. The limit is exclusive:
// from tick 1000, a flush at 6000 (5000 ms) still waits and one at 6001 closes the connection. The
// 9007 pending bytes are the two frames, 4 + 9003.
TEST_F(ConnectionTest, WritesWaitForTheTlsAnswerAndGiveUpAfter5Seconds) {
  ticks = 1000;
  {
    // The setter expects its caller to hold the connection's lock; the braces release it again
    // before the sends.
    std::lock_guard<std::mutex> guard(connection->lock());
    connection->set_awaiting_tls_answer_locked(true);
  }
  ASSERT_EQ(connection->send_message(100, pattern(1).data(), 1), 4);
  EXPECT_EQ(connection->send_message(101, pattern(9000).data(), 9000), 9003) << "a large frame waits in the buffer too";
  ticks = 6000;
  EXPECT_EQ(connection->flush(), 0u);
  EXPECT_TRUE(connection->is_usable());
  EXPECT_EQ(connection->pending_bytes(), 9007u);

  ticks = 6001;
  EXPECT_EQ(connection->flush(), 0u);
  EXPECT_FALSE(connection->is_usable());
  EXPECT_EQ(connection->pending_bytes(), 9007u) << "the frames stay for the next connection to clear";
  EXPECT_TRUE(server.wait_for_disconnect(5000));
  // The frames were held back to the end, so the server must see the disconnect and no frame.
  EXPECT_FALSE(server.next_frame(50));
}

// A server that stops reading: the connection completes in the kernel, and then nobody takes
// a byte. Sends never wait for it; the connection closes once too much waits, or once
// nothing was taken for the stall time.
TEST_F(ConnectionTest, SendsNeverWaitForAServerThatStopsReading) {
  // The first case hits the 2 MiB cap. The second cannot reach its 256 MiB cap, because 2000
  // frames of 60003 bytes are only about 120 MB, so the stall time alone can close it.
  struct Case {
    const char* name;
    size_t unsent_limit;
    bool stop_once_full;  // stop sending once the socket's buffers are surely full
    const char* logged;
  } cases[] = {
      {"more waits than the cap", 2u << 20, false, "bytes wait for a server that does not take them"},
      {"nothing taken for the stall time", 256u << 20, true, "Send failure: the server took nothing of"},
  };
  // More than the kernel holds for a peer that reads nothing, on both sides together.
  constexpr size_t surely_full = 24u << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net_test::SilentListener silent;
    // Not made by connect_new(), as it talks to the silent listener and must not change the count
    // of the fixture's server.
    Connection stuck;
    stuck.set_clocks([this] { return ticks.load(); }, [this] { return wall.load(); });
    stuck.set_send_limits(c.unsent_limit, 2000);
    stuck.socket().connect("127.0.0.1", silent.port());
    orvane_test::LogWatch log;
    // Large frames until the socket takes no more; each send and flush comes back at once.
    std::vector<uint8_t> payload = pattern(60000);
    // Ends when the connection closes itself or, in the second case, when more than 24 MiB wait in
    // the client. The count of 2000 keeps it finite if neither happens.
    auto send_until_waiting = [&] {
      for (int i = 0; i < 2000 && stuck.is_usable(); ++i) {
        stuck.send_message(101, payload.data(), payload.size());
        stuck.flush();
        if (c.stop_once_full && stuck.pending_bytes() > surely_full) break;
      }
    };
    // Sending runs under a 20 second limit; if it hangs, shutting the socket down is the way to
    // get a blocked send to return.
    ASSERT_TRUE(net_test::ends_within(20000, send_until_waiting,
                                      [&] { shutdown(stuck.socket().descriptor(), SHUT_RDWR); }))
        << "a send waited for the server";
    // Reached with a live connection only in the stall case. The first flush may still hand over
    // some bytes and restart the stall time, so the clock then moves 2001 ms past that flush,
    // which is over the limit either way.
    if (stuck.is_usable()) {
      ticks += 2000;
      stuck.flush();
      EXPECT_TRUE(stuck.is_usable()) << "2000 ms without a byte taken are allowed";
      ticks += 2001;
      stuck.flush();
    }
    EXPECT_FALSE(stuck.is_usable());
    EXPECT_TRUE(log.has(c.logged)) << log.text();
    // The next case starts from the same tick as this one.
    ticks = 1000;
  }
}

TEST_F(ConnectionTest, AFailedWriteClosesTheConnection) {
  server.close_client();
  ASSERT_TRUE(connection->socket().poll(5000)) << "the server's close arrives";
  // With TCP, a write after the peer has closed can still succeed; the error comes once the peer's
  // reset has arrived. So the test keeps writing, with a short poll between tries to let the reset
  // in.
  for (int i = 0; i < 100 && connection->is_usable(); ++i) {
    connection->send_message(100, pattern(1000).data(), 1000);
    connection->flush();
    if (connection->is_usable()) connection->socket().poll(20);
  }
  EXPECT_FALSE(connection->is_usable());
  EXPECT_NE(net_test::main_log_text().find("Send failure: "), std::string::npos);
}

// The length field counts the payload plus one, so a whole frame is that value plus 2 bytes: {0,
// 3, 0, 'a', 'b'} has length 3 and 5 bytes. Whatever does not complete a frame stays in the buffer
// for the next read.
TEST_F(ConnectionTest, ReceivedBytesAreCutIntoFrames) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> reads;
    std::vector<size_t> frames;  // sizes of the queued frames, in order
    size_t left;                 // bytes kept for the next read
  } cases[] = {
      {"an empty payload", {{0, 1, 0}}, {3}, 0},
      {"two frames in one read", {{0, 2, 0, 'a', 5, 1, 0}}, {4, 3}, 0},
      {"a frame split over reads", {{0, 3, 0, 'a'}, {'b'}}, {5}, 0},
      {"a header split over reads", {{0}, {3}, {0, 'a', 'b'}}, {5}, 0},
      {"a frame and the start of the next", {{9, 1, 0, 9, 4}}, {3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needs no socket, because feed_received() puts the bytes straight into the receive buffer.
    Connection fresh;
    std::vector<uint8_t> all;
    for (const auto& read : c.reads) {
      fresh.feed_received(read.data(), read.size());
      // Cutting after each read, not once at the end, is what tests that an incomplete header or
      // payload survives until more bytes come.
      fresh.cut_frames(queue);
      all.insert(all.end(), read.begin(), read.end());
    }
    auto frames = take_queued(queue);
    ASSERT_EQ(frames.size(), c.frames.size());
    size_t at = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i], std::vector<uint8_t>(all.begin() + at, all.begin() + at + c.frames[i]));
      at += c.frames[i];
    }
    EXPECT_EQ(fresh.received_fill(), c.left);
  }

  // 0x1FFE is 8190, and 8190 + 2 makes 8192 bytes. This is the largest frame that can be received,
  // and cutting it must leave the buffer empty.
  std::vector<uint8_t> largest = pattern(8192);
  largest[1] = 0xFE;  // length 8190: the frame fills the buffer exactly
  largest[2] = 0x1F;
  Connection fresh;
  EXPECT_EQ(fresh.feed_received(largest.data(), largest.size()), 8192u);
  EXPECT_EQ(fresh.feed_received(largest.data(), 1), 0u) << "the buffer is full";
  fresh.cut_frames(queue);
  auto frames = take_queued(queue);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], largest);
  EXPECT_EQ(fresh.received_fill(), 0u);
}

// Length 8191 would need 8193 bytes, one more than the buffer holds, so the frame could never be
// completed. Length 0 is impossible because the type byte itself counts as one. After either, the
// start of the next frame is unknown, so the buffer is emptied and the connection closed.
TEST_F(ConnectionTest, ImpossibleLengthFieldsEmptyTheBufferAndDisconnect) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* logged;
  } cases[] = {
      {"length 8191", {7, 0xFF, 0x1F}, "Packet overrun, protocol = 7, size = 8193"},
      {"length 65535 after a good frame", {4, 1, 0, 8, 0xFF, 0xFF}, "Packet overrun, protocol = 8, size = 65537"},
      {"length 0", {6, 0, 0}, "Packet with a length of 0, protocol = 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Connection> fresh = connect_new();
    fresh->feed_received(c.bytes.data(), c.bytes.size());
    fresh->cut_frames(queue);
    EXPECT_EQ(fresh->received_fill(), 0u);
    EXPECT_FALSE(fresh->is_usable());
    EXPECT_TRUE(server.wait_for_disconnect(5000));
    EXPECT_NE(net_test::main_log_text().find(c.logged), std::string::npos);
    // The second case queues a good frame ahead of the bad one; it is removed so that it does not
    // reach the next case.
    take_queued(queue);
  }
}

TEST_F(ConnectionTest, FramesJoinedOrSplitByTheServerAreCutRight) {
  std::vector<uint8_t> joined = test_server::encode_frame(5, {1, 2, 3});
  std::vector<uint8_t> second = test_server::encode_frame(6, {});
  joined.insert(joined.end(), second.begin(), second.end());
  ASSERT_TRUE(server.send_bytes(joined));
  std::vector<std::vector<uint8_t>> frames;
  // TCP does not keep the borders of a send, so the two frames may need more than one read.
  for (int i = 0; i < 10 && frames.size() < 2; ++i) {
    connection->receive_step(queue, 5000);
    for (auto& f : take_queued(queue)) frames.push_back(f);
  }
  EXPECT_EQ(frames, (std::vector<std::vector<uint8_t>>{{5, 4, 0, 1, 2, 3}, {6, 1, 0}}));

  std::vector<uint8_t> split = test_server::encode_frame(7, {'a', 'b', 'c', 'd'});
  // Only the type and the low byte of the length are sent, so at first not even the header is
  // complete.
  ASSERT_TRUE(server.send_bytes({split.begin(), split.begin() + 2}));
  connection->receive_step(queue, 5000);
  EXPECT_TRUE(take_queued(queue).empty());
  EXPECT_EQ(connection->received_fill(), 2u);
  ASSERT_TRUE(server.send_bytes({split.begin() + 2, split.end()}));
  for (int i = 0; i < 10 && connection->received_fill() != 0; ++i) connection->receive_step(queue, 5000);
  EXPECT_EQ(take_queued(queue), std::vector<std::vector<uint8_t>>{split});
}

// A server that floods: the network thread reads no more while the frames the main loop has
// not taken yet hold the cap, so the flood waits in TCP's window rather than in the client's
// memory, and every frame still arrives, in order, once the main loop takes them.
TEST_F(ConnectionTest, TheNetworkThreadStopsReadingWhileTheQueueIsFull) {
  // The byte counter is shared by the whole program, so the limits checked below hold only if it
  // starts at zero.
  ASSERT_EQ(queued_message_bytes(), 0);
  constexpr size_t payload_size = 1000;
  // Three times what the queue may hold, so the reader has to stop well before the flood is over.
  const int count = static_cast<int>(3 * Connection::queued_bytes_limit / (payload_size + 3));
  std::atomic<int> sent{0};
  // Sends from its own thread, since a send may block once the client stops reading and TCP's
  // window is full.
  std::thread sender([&] {
    std::vector<uint8_t> payload = pattern(payload_size);
    for (int i = 0; i < count; ++i) {
      // The first four payload bytes carry the frame's number, which the receiving side uses to
      // check the order.
      memcpy(payload.data(), &i, sizeof(i));
      if (!server.send(100, payload)) return;
      sent = i + 1;
    }
  });
  int done = 0;
  std::thread network([&] { connection->receive_loop(queue, &done); });

  // Until the queue is full and a while after: never more than the cap and one read.
  int64_t most = 0;
  // One deadline of 20 seconds covers both filling the queue and emptying it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (most < Connection::queued_bytes_limit && std::chrono::steady_clock::now() < deadline)
    most = std::max(most, queued_message_bytes());
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
       std::chrono::steady_clock::now() < end;)
    most = std::max(most, queued_message_bytes());
  EXPECT_GE(most, Connection::queued_bytes_limit);
  EXPECT_LE(most, Connection::queued_bytes_limit + static_cast<int64_t>(Connection::receive_buffer_size));

  int received = 0;
  while (received < count && std::chrono::steady_clock::now() < deadline) {
    auto* message = static_cast<queued_message*>(queue_pop(queue));
    if (!message) {
      std::this_thread::yield();
      continue;
    }
    int seq = -1;
    // A frame of the wrong size leaves seq at -1, so it fails the same check as one out of order.
    if (message->length == payload_size + 3) memcpy(&seq, message->frame + 3, sizeof(seq));
    EXPECT_EQ(seq, received) << "in order and whole";
    free_queued_message(message);
    if (seq != received++) break;
  }
  EXPECT_EQ(received, count);
  // The receive loop reads this flag on another thread, hence the atomic store on a plain int. It
  // must be set before the join, or the loop would not end.
  __atomic_store_n(&done, 1, __ATOMIC_RELEASE);
  network.join();
  sender.join();
  EXPECT_EQ(sent.load(), count);
}

TEST_F(ConnectionTest, AnOverrunFromTheServerDisconnects) {
  // The same 8193-byte overrun as above, this time through a real read from the socket.
  ASSERT_TRUE(server.send_bytes({9, 0xFF, 0x1F, 0, 0, 0}));
  connection->receive_step(queue, 5000);
  EXPECT_FALSE(connection->is_usable());
  EXPECT_TRUE(server.wait_for_disconnect(5000));
  EXPECT_TRUE(take_queued(queue).empty());
  EXPECT_NE(net_test::main_log_text().find("Packet overrun, protocol = 9, size = 8193"), std::string::npos);
}

TEST_F(ConnectionTest, ALostServerDisconnectsAndReceivedFramesGoToTheConnectionLog) {
  // Logging is on for just this one read, and the log is closed before it is opened for reading,
  // so the frame is in the file by then.
  log_connection_data = 1;
  ASSERT_TRUE(server.send(3, {'x', 'y'}));
  connection->receive_step(queue, 5000);
  log_connection_data = 0;
  close_connection_log();
  EXPECT_EQ(take_queued(queue).size(), 1u);
  std::string logged = orvane_test::read_file(std::string(server_config_dir()) + "connection_log.txt");
  // Only the last five bytes are compared, as the log may hold more before them. The explicit size
  // of 5 is needed because the frame contains a zero byte, which would end a plain string literal
  // early.
  EXPECT_EQ(logged.substr(logged.size() - 5), std::string("\x03\x03\x00xy", 5));

  server.close_client();
  // The server's close may not show in the first read, so a few steps are allowed.
  for (int i = 0; i < 10 && connection->is_usable(); ++i) connection->receive_step(queue, 5000);
  EXPECT_FALSE(connection->is_usable());
  EXPECT_EQ(connection->received_fill(), 0u);
}

// Uses no fixture, because these functions work on the program's one connection, which must be
// down at the start and is taken down again at the end.
TEST(ConnectionFunctions, PlainFunctionsUseTheOneConnection) {
  test_server::Server server(quiet());
  ASSERT_TRUE(server.start());
  EXPECT_EQ(connection_is_down(), 1);
  // A plain connect, with nothing an earlier case's encrypted connect left pending.
  ASSERT_TRUE(orvane_test::attach_connection_to(server));
  EXPECT_EQ(connection_is_down(), 0);
  loop_time_ms = 500000;

  // The first byte of the buffer is the type and the rest the payload, so one byte gives an empty
  // message with a 3-byte frame. Sizes of 0 and below hold no type and are refused.
  const uint8_t type_only[] = {100};
  EXPECT_EQ(send_message_buffer(type_only, 1), 3);
  EXPECT_EQ(send_message_buffer(type_only, 0), 0);
  EXPECT_EQ(send_message_buffer(type_only, -1), 0);
  send_probe_echo();
  // With no actor the walk message goes out even though pathfinding is on. Its payload is x and y
  // as 16-bit values, low byte first: 300 is 0x012C, sent as 2C 01, and 0x1234 as 34 12.
  always_pathfinding = 1;
  int x = 300, y = 0x1234;
  EXPECT_EQ(walk_to_tile(&x, &y, 1), 0) << "no actor: walked straight; no map: not walkable";
  always_pathfinding = 0;
  EXPECT_EQ(x, 300);
  flush_send_buffer();

  std::vector<Frame> frames;
  // A frame that does not come is simply not added, so the size check below reports it.
  for (int i = 0; i < 3; ++i)
    if (auto f = server.next_frame(5000)) frames.push_back(*f);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].type, 100);
  EXPECT_TRUE(frames[0].payload.empty());
  EXPECT_EQ(frames[1].type, 60);
  EXPECT_TRUE(frames[1].payload.empty());
  EXPECT_EQ(frames[2].type, 1);
  EXPECT_EQ(frames[2].payload, (std::vector<uint8_t>{0x2C, 0x01, 0x34, 0x12}));

  // The network thread queues what the server sends until the quit flag is set.
  sync_queue* queue = nullptr;
  ASSERT_TRUE(queue_setup(&queue));
  int done = 0;
  // Holds pointers to locals of this test, so the thread has to be joined before they go out of
  // scope.
  network_thread_args args{queue, &done};
  std::thread network([&] { EXPECT_EQ(network_thread_entry(&args), 1); });
  ASSERT_TRUE(server.send(8, {42}));
  std::vector<std::vector<uint8_t>> got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.empty() && std::chrono::steady_clock::now() < deadline) {
    got = take_queued(queue);
    if (got.empty()) std::this_thread::yield();
  }
  __atomic_store_n(&done, 1, __ATOMIC_RELEASE);
  network.join();
  EXPECT_EQ(got, (std::vector<std::vector<uint8_t>>{{8, 2, 0, 42}}));
  queue_destroy(queue);

  // Called after the network thread has ended, so nothing is reading from the connection while it
  // is taken down.
  cleanup_tcp();
  EXPECT_EQ(connection_is_down(), 1);
  EXPECT_EQ(send_message_buffer(type_only, 1), 0);
}
