// tlmload: the telemetry relay under load. Stages TLM and libtlm.so in a private program folder
// against an in-process statistics endpoint fake, then sends N "dolog" tasks from 4 sender
// windows (each keeps at most 60 tasks unanswered, so the relay's queue of 256 is never full),
// then one "doflush". Prints tasks per second (first send to last end reply), the p50 and p99 of
// begin-to-end and send-to-end per task, the flush's send-to-end time, and whether every event
// reached the endpoint exactly once.
//
//   tlmload [N [W]]      (default 10000 tasks, at most W = 60 unanswered per sender)
#include <cjson/cJSON.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win/copydata.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "tools/fakeservice/stats_endpoint.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSenders = 4;
// Four senders with 60 tasks each make 240 unanswered at most, which leaves 16 places of the
// relay's queue free. Raising either constant needs this sum checked again.
constexpr int kDefaultWindow = 60;

// A default time point means that the moment has not come; the statistics below use this to leave
// out tasks without an end reply.
struct Task {
  Clock::time_point sent, begin, end;
};

// A missing or non-string member gives an empty string, and so does a null object from text that
// failed to parse, so such a message matches no task name in the handler. The result is a copy and
// outlives cJSON_Delete.
std::string Member(const cJSON* o, const char* name) {
  const cJSON* m = cJSON_GetObjectItemCaseSensitive(o, name);
  return cJSON_IsString(m) ? m->valuestring : "";
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // The index is p x size rounded down: for 10000 values p99 is element 9900 of the sorted copy.
  // The bound keeps p = 1 inside the vector.
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  // The argument is held to 1..60: "500" gives 60, and "0" or a word gives 1, since a window of 0
  // would never send anything.
  const int kWindow = argc > 2 ? std::max(1, std::min(60, std::atoi(argv[2]))) : kDefaultWindow;
  testutil::ScratchDir dir("/tmp/vek-tlmload-XXXXXX");
  testutil::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path() + "/runtime");
  fs::create_directories(dir.path() + "/runtime");
  // The XDG rules want the runtime directory open to its owner only, so the mode is set before the
  // relay starts.
  fs::permissions(dir.path() + "/runtime", fs::perms::owner_all);
  const std::string prog = dir.path() + "/prog";
  fs::create_directories(prog + "/Log/TLM_AppLog");
  fs::create_directories(prog + "/config");
  fs::copy_file(std::string(VEK_STAGE_DIR) + "/TLM", prog + "/TLM");
  fs::copy_file(std::string(VEK_STAGE_DIR) + "/libtlm.so", prog + "/libtlm.so");
  fake::StatsEndpoint stats;
  if (!stats.Start()) return 1;
  // The endpoint has to be running first, because its address goes into the settings, and the
  // settings have to be there before the relay is started.
  testutil::WriteText(prog + "/config/tlm.ini", "[Upload]\nEndpoint=" + stats.BaseUrl() + "\n");

  std::map<int, Task> tasks;
  int ended = 0;
  int outstanding[kSenders] = {};
  Clock::time_point flushSent, flushEnd;
  bool flushed = false;
  wintest::Handler handlers[kSenders];
  HWND windows[kSenders];
  for (int s = 0; s < kSenders; ++s) {
    // The sender number is captured by value because the loop variable changes; the counters are
    // captured by reference and shared by the four handlers.
    handlers[s] = [&, s](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m != WM_COPYDATA) return DefWindowProc(h, m, w, l);
      cJSON* o = cJSON_Parse(win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(l)).c_str());
      const std::string task = Member(o, "task");
      const int id = std::atoi(Member(o, "id").c_str());
      cJSON_Delete(o);
      const auto now = Clock::now();
      if (task == "tlmlog_begin") {
        tasks[id].begin = now;
      } else if (task == "tlmlog_end") {
        tasks[id].end = now;
        ++ended;
        // Only the end reply frees a place in the sender's window; the begin reply just sets a
        // time.
        --outstanding[s];
      } else if (task == "tlmflush_end") {
        flushEnd = now;
        flushed = true;
      }
      return 0;
    };
    windows[s] = wintest::MakeWindow(&handlers[s], ("tlmload-" + std::to_string(s)).c_str(), nullptr);
  }
  const DWORD pid = win::StartProcess(prog + "/TLM", {"appid=a1;devid=load;userid=u"}, prog);
  const auto started = Clock::now();
  while (!FindWindow(nullptr, "TLMLog")) {
    if (Clock::now() - started > std::chrono::seconds(20)) return 1;
    WaitMessageTimeout(10);
  }
  HWND relay = FindWindow(nullptr, "TLMLog");
  // Replies are dispatched here, so the loops that wait for ended or flushed make progress only by
  // calling this.
  auto pump = [] {
    WaitMessageTimeout(2);
    wintest::Pump();
  };
  int next = 1;
  const auto first = Clock::now();
  while (ended < n) {
    for (int s = 0; s < kSenders && next <= n; ++s) {
      while (outstanding[s] < kWindow && next <= n) {
        // The sender field repeats the title given to window s. The reply must come back to that
        // window, or outstanding[s] would not fall and the sender would stall.
        const std::string text = "{\"sender\":\"tlmload-" + std::to_string(s) + "\",\"receiver\":\"TLMLog\",\"logid\":" +
                                 std::to_string(next) + ",\"msgtype\":\"dolog\",\"eventid\":\"L" + std::to_string(next) +
                                 "\",\"eventlabel\":\"load\",\"eventmsg\":\"{\\\"n\\\":" + std::to_string(next) +
                                 "}\",\"eventduration\":0,\"needfeedback\":\"1\"}";
        // The time is taken before the send, so send-to-end includes the cost of handing the
        // message over.
        tasks[next].sent = Clock::now();
        win::SendCopyDataText(relay, text);
        ++outstanding[s];
        ++next;
      }
    }
    pump();
    // After five minutes the run stops waiting but still flushes and prints, with the answered
    // count showing the shortfall.
    if (Clock::now() - first > std::chrono::minutes(5)) break;
  }
  const auto last = Clock::now();
  flushSent = Clock::now();
  // The flush uses logid 0, outside the task ids 1 to n, and is not counted in outstanding, just
  // as its reply does not lower that count.
  win::SendCopyDataText(relay,
                        "{\"sender\":\"tlmload-0\",\"receiver\":\"TLMLog\",\"logid\":0,\"msgtype\":\"doflush\",\"eventid\":\"\","
                        "\"eventlabel\":\"\",\"eventmsg\":\"\",\"eventduration\":0,\"needfeedback\":\"1\"}");
  while (!flushed && Clock::now() - flushSent < std::chrono::minutes(2)) pump();

  std::vector<double> beginToEnd, sendToEnd;
  for (const auto& [id, t] : tasks) {
    if (t.end == Clock::time_point()) continue;
    beginToEnd.push_back(Ms(t.end - t.begin));
    sendToEnd.push_back(Ms(t.end - t.sent));
  }
  std::map<std::string, int> seen;
  for (const std::string& d : stats.Accepted()) {
    // The pattern is 7 characters long and its L stands at offset 6, so the key starts there and
    // runs to the closing quote: "id":"L42" gives L42. The match needs JSON without spaces after
    // the colon.
    for (std::size_t at = 0; (at = d.find("\"id\":\"L", at)) != std::string::npos; at += 7) {
      ++seen[d.substr(at + 6, d.find('"', at + 6) - at - 6)];
    }
  }
  int twice = 0;
  // Counts events, not extra copies: one that arrived three times adds 1.
  for (const auto& [id, count] : seen) twice += count > 1;
  std::printf("tasks %d answered %d in %.0f ms: %.0f tasks/s\n", n, ended, Ms(last - first),
              ended * 1000.0 / std::max(1.0, Ms(last - first)));
  std::printf("begin->end p50 %.1f ms p99 %.1f ms; send->end p50 %.1f ms p99 %.1f ms\n", Percentile(beginToEnd, 0.5),
              Percentile(beginToEnd, 0.99), Percentile(sendToEnd, 0.5), Percentile(sendToEnd, 0.99));
  // Prints -1 when no flush reply came within the two minutes.
  std::printf("flush of %d events: %.0f ms\n", ended, flushed ? Ms(flushEnd - flushSent) : -1.0);
  std::printf("events at the endpoint %zu (of %d), sent twice %d\n", seen.size(), n, twice);
  // The endpoint's events were read above, so anything uploaded only during shutdown does not
  // count as delivered.
  PostMessage(relay, WM_CLOSE, 0, 0);
  win::WaitForProcessExit(pid, 20000);
  for (HWND w : windows) DestroyWindow(w);
  // Success rests on delivery alone: n different events and none repeated. Slow or missing replies
  // do not change the exit code by themselves.
  return seen.size() == static_cast<std::size_t>(n) && twice == 0 ? 0 : 1;
}
