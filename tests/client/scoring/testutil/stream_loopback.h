#pragma once
// Points the stream library at a fake stream server on loopback: every host of its settings is
// 127.0.0.1 and the port is the server's. Tests put the default settings back when they end.
#include "livegrade/stream_settings.h"

namespace route_test {

inline void UseLoopbackStream(int port) {
  livegrade::StreamSettings settings;
  settings.test_host_1 = settings.test_host_2 = "127.0.0.1";
  settings.production_host_1 = settings.production_host_2 = "127.0.0.1";
  settings.port_override = port;
  livegrade::SetStreamSettings(settings);
}

}  // namespace route_test
