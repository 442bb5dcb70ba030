/*
 * Holds the process-wide settings and hooks under one mutex. Setters replace a whole value and
 * readers take a copy, so a later change does not affect a copy in use.
 */
#include "livegrade/stream_settings.h"

#include <time.h>

#include "platform/base/mutex.h"

#include <cstdio>

namespace livegrade {
namespace {

vek::Mutex g_mu;
StreamSettings g_settings GUARDED_BY(g_mu);
TickSource g_tick GUARDED_BY(g_mu);
LogSink g_log GUARDED_BY(g_mu);

std::uint32_t SystemTick() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; unsigned subtraction of
  // two ticks still gives the elapsed time across one wrap.
  return static_cast<std::uint32_t>(ms);
}

}  // namespace

void SetStreamSettings(const StreamSettings& settings) {
  vek::MutexLock lk(g_mu);
  g_settings = settings;
}

StreamSettings GetStreamSettings() {
  vek::MutexLock lk(g_mu);
  return g_settings;
}

void SetTickSource(TickSource source) {
  vek::MutexLock lk(g_mu);
  g_tick = std::move(source);
}

std::uint32_t CurrentTick() {
  TickSource source;
  {
    vek::MutexLock lk(g_mu);
    source = g_tick;
  }
  return source ? source() : SystemTick();
}

void SetLogSink(LogSink sink) {
  vek::MutexLock lk(g_mu);
  g_log = std::move(sink);
}

void WriteLog(const std::string& line) {
  LogSink sink;
  {
    vek::MutexLock lk(g_mu);
    // Copied so that the sink runs without g_mu: a sink that calls back into these functions would
    // otherwise deadlock.
    sink = g_log;
  }
  if (sink) {
    sink(line);
  } else {
    std::fputs(line.c_str(), stderr);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
  }
}

}  // namespace livegrade
