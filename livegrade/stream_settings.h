#pragma once
// Settings of the stream scoring library, and the hooks its tests use (tick source, log sink).
// Settings are read when LoginStreamScore chooses a server.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/export.h"

namespace livegrade {

struct StreamSettings {
  // Stream-scoring endpoints of the service: two test servers and two production servers.
  std::string test_host_1 = "stream-test-1.vek.local";
  std::string test_host_2 = "stream-test-2.vek.local";
  std::string production_host_1 = "stream-1.vek.local";
  std::string production_host_2 = "stream-2.vek.local";
  // Client type sent by the production sign-in (test servers take "100"). Never logged.
  std::string production_client_type = "c3f8e21b9d4a07f6e5b8c1d20a9f3e74";
  // 0: port 9010 for the test servers, 10010 for production ones; otherwise this port.
  std::uint16_t port_override = 0;
};

VEK_EXPORT void SetStreamSettings(const StreamSettings& settings);
VEK_EXPORT StreamSettings GetStreamSettings();

// Milliseconds of the 32-bit tick count every time limit of the library is measured in.
using TickSource = std::function<std::uint32_t()>;
// An empty source restores the system tick count.
VEK_EXPORT void SetTickSource(TickSource source);
VEK_EXPORT std::uint32_t CurrentTick();

// Diagnostic lines of the library (default: standard error). An empty sink restores it.
using LogSink = std::function<void(const std::string& line)>;
VEK_EXPORT void SetLogSink(LogSink sink);
VEK_EXPORT void WriteLog(const std::string& line);

// Runs a pass of both loops of the library now instead of at their next wake-up, so that a
// moved tick source is seen at once.
VEK_EXPORT void WakeStreamLoops();

}  // namespace livegrade
