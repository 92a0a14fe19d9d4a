// The ring through which host threads hand input to the main thread (the
// keyboard buffer, the mouse driver's changes): N slots of which one stays
// free. head and tail change only under the lock; they are atomic so that
// the main thread sees an empty ring without taking it.
#pragma once
#include <atomic>
#include <mutex>

namespace plat {

template <typename T, int N>
struct HostRing {
  std::mutex lock;
  T slots[N]{};
  std::atomic<int> head{0}, tail{0};

  bool Empty() const { return head == tail; }  // also without the lock
  void Reset() {
    std::lock_guard<std::mutex> g(lock);
    head = tail = 0;
  }
  // The rest with the lock held by the caller.
  int Used() const { return (tail - head + N) % N; }
  bool Push(const T& v) {  // false when full: v is dropped
    const int next = (tail + 1) % N;
    if (next == head) return false;
    slots[tail] = v;
    tail = next;
    return true;
  }
  T& Front() { return slots[head]; }
  void Pop() { head = (head + 1) % N; }
  T& Back() { return slots[(tail + N - 1) % N]; }  // the newest; only when not Empty
};

}  // namespace plat
