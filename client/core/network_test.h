#pragma once
// NetworkTest: the run's test of whether a network is up, which the network checks
// (CNetCheck::IsConnected, IsNetworkAlive, IsNetworkAvailable, CheckNetworkWithTip,
// client/server/net_check.h) ask in place of the system's (a network interface other than
// loopback up) when it holds one. The run's application context owns the one record
// (AppContext::networkTest), which holds none in the product; the request services carry it
// (JobServices::Requests::network), so every window, helper and job handed them checks through
// it. Tests hold their own. It does not change once made: a test that turns the network on and
// off holds a function that reads its own flag.
#include <functional>
#include <utility>

class NetworkTest {
 public:
  // Holds none: the system's test is asked.
  NetworkTest() = default;
  explicit NetworkTest(std::function<bool()> up) : up_(std::move(up)) {}

  // A copy of the test handed (one that holds none for null), for a job that may outlive the holder
  // that handed it.
  static NetworkTest CopyOf(const NetworkTest* test) { return test != nullptr ? *test : NetworkTest(); }

  // Whether it holds a test of its own.
  bool Holds() const { return static_cast<bool>(up_); }
  // The held test's answer (only when it holds one).
  bool Up() const { return up_(); }

 private:
  std::function<bool()> up_;
};
