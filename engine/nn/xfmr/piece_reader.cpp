#include "engine/nn/xfmr/piece_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include <unistd.h>

#include "platform/win/worker_pool.h"

namespace xfmr {

namespace {

enum : unsigned char { k_waiting = 0, k_read = 1, k_failed = 2 };

}  // namespace

int read_whole(int fd, unsigned char* to, std::size_t n, std::uint64_t at) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd, to + done, n - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno ? errno : -1;
    if (got == 0) return -1;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

bool read_in_pieces(int fd, unsigned char* to, std::size_t n, std::uint64_t at, std::size_t piece, int readers,
                    const piece_observer& observe, int* read_errno) {
  *read_errno = 0;
  piece = std::max<std::size_t>(piece, 1);
  const std::size_t pieces = (n + piece - 1) / piece;
  std::unique_ptr<std::atomic<unsigned char>[]> state(new std::atomic<unsigned char>[std::max<std::size_t>(pieces, 1)]);
  for (std::size_t i = 0; i < pieces; ++i) state[i].store(k_waiting, std::memory_order_relaxed);
  std::vector<int> errors(pieces, 0);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  // Claims the next piece not yet taken and reads it; false when none is left (or a read failed).
  auto read_one = [&]() {
    if (stop.load(std::memory_order_relaxed)) return false;
    const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= pieces) return false;
    const std::size_t from = i * piece, len = std::min(piece, n - from);
    const int e = read_whole(fd, to + from, len, at + from);
    errors[i] = e;
    if (e) stop.store(true, std::memory_order_relaxed);
    state[i].store(e ? k_failed : k_read, std::memory_order_release);
    state[i].notify_all();
    return e == 0;
  };
  // The helpers: workers of a pool of their own (the suite's worker pool), told to stop and joined
  // on every way out (an observer that throws included).
  struct joined_helpers {
    std::atomic<bool>& stop;
    win::WorkerPool pool;
    ~joined_helpers() {
      stop.store(true, std::memory_order_relaxed);
      pool.Stop(false);
    }
  } helpers{stop, {}};
  const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(std::max(readers, 1) - 1),
                                                   pieces > 1 ? pieces - 1 : 0);
  // A pool that cannot start leaves the caller to read alone.
  if (wanted > 0 && helpers.pool.Start(wanted))
    for (std::size_t h = 0; h < wanted; ++h)
      (void)helpers.pool.Post([&] {
        while (read_one()) {
        }
      });
  bool ok = true;
  for (std::size_t i = 0; i < pieces; ++i) {
    // The caller reads while its next piece to show is not yet taken, else waits for it.
    while (state[i].load(std::memory_order_acquire) == k_waiting && next.load(std::memory_order_relaxed) <= i)
      if (!read_one()) break;
    unsigned char s;
    while ((s = state[i].load(std::memory_order_acquire)) == k_waiting) {
      if (stop.load(std::memory_order_relaxed) && next.load(std::memory_order_relaxed) <= i) break;  // never taken
      state[i].wait(k_waiting, std::memory_order_acquire);
    }
    if (s != k_read) {
      ok = false;
      break;
    }
    if (observe) observe(to + i * piece, std::min(piece, n - i * piece));
  }
  stop.store(true, std::memory_order_relaxed);
  helpers.pool.Stop(false);
  if (!ok)
    for (int e : errors)
      if (e) {
        *read_errno = e > 0 ? e : 0;
        break;
      }
  return ok;
}

}  // namespace xfmr
