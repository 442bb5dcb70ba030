// client_startup_bench: the client's two start-up waits as a student meets them, on a private X
// server against the demo school (the journeys' harness, tests/client/journey/testutil): the staged Vek
// from its exec to its first window (the school's announcement, or the login window), and from
// the service's reply to the sign-in to the main window's first page (the study centre with its
// sections). Each wait is split by the client's own log lines (their times against the bench's
// clock) and by the service's requests. One start a process, so that every start meets a fresh
// installation: scripts/startup_bench.sh runs it several times and takes the medians. Figures go
// to the file VEK_JOURNEY_TIMINGS names as "name ms" lines, and to standard output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

using Wall = std::chrono::system_clock;

// A client log line's time ("MM-DD HH:MM:SS:mmm " at its start) as the wall clock of this year;
// false for a line without one.
bool LineTime(const std::string& line, Wall::time_point* at) {
  int ms = 0;
  if (line.size() < 18 || std::sscanf(line.c_str() + 15, "%d", &ms) != 1) return false;
  const std::time_t now = Wall::to_time_t(Wall::now());
  std::tm t{};
  localtime_r(&now, &t);
  const std::string stamp = std::to_string(t.tm_year + 1900) + "-" + line.substr(0, 14);
  if (strptime(stamp.c_str(), "%Y-%m-%d %H:%M:%S", &t) == nullptr) return false;
  t.tm_isdst = -1;
  *at = Wall::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(ms);
  return true;
}

class ClientStartupBench : public StudentJourney {
 protected:
  ClientStartupBench() { name_ = "startup-bench"; }

  struct Call {
    Wall::time_point at;
    std::string path;
  };

  void SetUp() override {
    StudentJourney::SetUp();
    // The service's requests with the time each was answered.
    server_.SetObserver([this](const fake::Request& r, const fake::Reply&) {
      std::lock_guard<std::mutex> lock(callsLock_);
      calls_.push_back({Wall::now(), r.path});
    });
  }

  // Asks the kit every 20 ms until done holds; the wall time of the first report that held.
  bool Until(const std::function<bool(const Report&)>& done, int boundMs, Wall::time_point* at) {
    const auto start = Clock::now();
    while (MsSince(start) < boundMs) {
      Report r = Query();
      if (done(r)) {
        *at = Wall::now();
        return true;
      }
      Desktop::Pause(20);
    }
    return false;
  }

  static long long Ms(Wall::time_point from, Wall::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  }

  // The client's log lines between two times, each with its milliseconds after from.
  void PrintLog(const char* what, Wall::time_point from, Wall::time_point to) {
    std::printf("client_startup_bench: %s, the client's log lines (ms after its start):\n", what);
    std::istringstream lines(LogTail(1 << 30));
    std::string line;
    while (std::getline(lines, line)) {
      Wall::time_point at;
      if (!LineTime(line, &at) || at < from - std::chrono::milliseconds(1) || at > to) continue;
      std::printf("  %6lld  %s\n", Ms(from, at), line.substr(19, 110).c_str());
    }
  }

  std::mutex callsLock_;
  std::vector<Call> calls_;
};

TEST_F(ClientStartupBench, FirstWindowAndSignInToTheMainWindow) {
  const Wall::time_point exec = Wall::now();
  StartClient();
  Wall::time_point first;
  ASSERT_TRUE(Until([](const Report& r) { return r.Has(kLogin) || r.ShowsText("我知道了"); }, 60000, &first))
      << "no first window:\n" << Query().Texts();
  Figure("start_to_first_window", Ms(exec, first));
  firstWindowTimed_ = true;  // the sign-in below passes the same window again
  std::printf("client_startup_bench: exec to the first window %lld ms\n", Ms(exec, first));
  PrintLog("exec to the first window", exec, first);

  ASSERT_NO_FATAL_FAILURE(SignIn("13800000001", "demo1234"));
  Wall::time_point window, page;
  ASSERT_TRUE(Until([](const Report& r) { return r.Has(kMain); }, 60000, &window)) << Query().Texts();
  ASSERT_TRUE(Until(
      [](const Report& r) {
        return r.Find("BtnZxxlModule", kMain) != nullptr && r.Find("work_module_sc_mnks", kMain) != nullptr;
      },
      60000, &page))
      << "the study centre shows no sections:\n" << Query().Texts();
  std::vector<Call> calls;
  {
    std::lock_guard<std::mutex> lock(callsLock_);
    calls = calls_;
  }
  Wall::time_point reply{};
  for (const Call& c : calls)
    if (c.path.find("user/login") != std::string::npos) reply = c.at;
  ASSERT_NE(reply.time_since_epoch().count(), 0) << "no sign-in request reached the service";
  Figure("login_reply_to_main_window", Ms(reply, window));
  Figure("login_reply_to_first_page", Ms(reply, page));
  std::printf("client_startup_bench: login reply to the main window %lld ms, to its first page %lld ms\n",
              Ms(reply, window), Ms(reply, page));
  std::printf("client_startup_bench: the service's requests after the login reply (ms after it):\n");
  for (const Call& c : calls)
    if (c.at >= reply && c.at <= page) std::printf("  %6lld  %s\n", Ms(reply, c.at), c.path.c_str());
  PrintLog("login reply to the first page", reply, page);
  Shot("first-page");
}

}  // namespace
}  // namespace journey
