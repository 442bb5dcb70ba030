#pragma once
// Surroundings of the scoring-route tests: the shipped database in a scratch program folder, a
// private runtime folder, the UI thread's task window, an account, the cloud SDK's scriptable
// backend installed, an asking window that records the replies, and the process-wide task list
// emptied between tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "client/core/client_settings.h"
#include "client/core/message_window.h"
#include "client/db/log_tables.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/pxe_handler.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "tests/evalhost/testutil/peer.h"
#include "platform/win/clock.h"
#include "tools/fakevcs/fake_vcs.h"

namespace route_test {

// A clock whose sleeps pass at once and move its time: limits of minutes take no real time.
class FastClock : public win::Clock {
 public:
  std::uint64_t NowMs() override { return now_.load(); }
  void SleepMs(DWORD ms) override { now_.fetch_add(ms); }

 private:
  std::atomic<std::uint64_t> now_{1000000};
};

// A 16-bit mono wave file: a 44-byte header and `dataBytes` bytes of a pattern.
inline std::string WaveBytes(int dataBytes, char seed = 1) {
  std::string data(static_cast<std::size_t>(dataBytes), '\0');
  for (int i = 0; i < dataBytes; ++i) data[static_cast<std::size_t>(i)] = static_cast<char>(seed + i * 7);
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string h = "RIFF" + u32(36 + dataBytes) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(16000) +
                  u32(32000) + u16(2) + u16(16) + "data" + u32(dataBytes);
  return h + data;
}

}  // namespace route_test
