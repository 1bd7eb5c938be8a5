// The thread a demo-world feature ticks on: it calls the feature's tick every interval until
// the ticker is destroyed. A feature declares its ticker last, so that the thread has stopped
// before any other member of the feature goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace test_server {

class DemoTicker {
 public:
  DemoTicker() = default;
  DemoTicker(const DemoTicker&) = delete;
  DemoTicker& operator=(const DemoTicker&) = delete;
  ~DemoTicker() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void start(int interval_ms, std::function<void()> tick) {
    thread_ = std::thread([this, interval_ms, tick = std::move(tick)] {
      std::unique_lock<std::mutex> guard(lock_);
      while (!stopping_) {
        wake_.wait_for(guard, std::chrono::milliseconds(interval_ms));
        if (stopping_) break;
        guard.unlock();
        tick();
        guard.lock();
      }
    });
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace test_server
