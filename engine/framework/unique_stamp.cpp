/*
 * Builds name stamps from the local time, the monotonic seconds, the thread id and two numbers.
 * make_unique_stamp draws the numbers from one shared generator and keeps its lock until
 * format_time_stamp has written the text.
 */
#include "engine/framework/unique_stamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/base/mutex.h"

namespace scom {
namespace {

struct stamp_state {
  vek::Mutex lock;
  std::minstd_rand random GUARDED_BY(lock){static_cast<std::minstd_rand::result_type>(std::time(nullptr))};
};

stamp_state& state() {
  static stamp_state s;
  return s;
}

}  // namespace

std::string format_time_stamp(int first, int second) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const long long seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const unsigned thread = static_cast<unsigned>(::syscall(SYS_gettid));
  char text[256];
  // tm_year counts from 1900 and tm_mon from 0. The last fields are padded, not cut: 7 gives
  // "0007" and 32767 keeps five digits.
  std::snprintf(text, sizeof text, "%04d_%02d_%02d_%02d_%02d_%02d_%0lld_%u_%04d_%04d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, seconds, thread, first,
                second);
  return text;
}

std::string make_unique_stamp() {
  stamp_state& s = state();
  vek::MutexLock g(s.lock);
  std::uniform_int_distribution<int> pick(0, 32767);
  // Separate statements fix the order of the draws, which function arguments would leave open.
  const int a = pick(s.random);
  const int b = pick(s.random);
  return format_time_stamp(a, b);
}

}  // namespace scom
