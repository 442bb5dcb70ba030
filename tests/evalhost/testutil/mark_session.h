#pragma once
// One session of the staged host (testutil/staged_host.h) scoring answers in turn: the host is
// started for a client window of the given name, each (paper text, wav bytes) is written to the
// staged paper and recording and sent as a "domark" of the category (read_sentence unless given;
// an item's text is a sentence to read, or a whole paper text when it starts with "["),
// and the host is closed at the end. after(i, result) runs once answer i's "resultmark" came,
// before the next is sent (to read what the answer left in the engine home). mark_papers takes
// each item's paper whole, and fills *figures, when given, with what the host cost: the time from
// its start to its "callback" (the engine started) and its peak resident memory, and the start
// reply's notice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"

namespace evalhost_test {

// The value of attribute `name` in the text of one XML start tag; empty without it.
inline std::string attr(const std::string& tag, const char* name) {
  const std::string key = std::string(" ") + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

// What one session of the host cost.
struct session_figures {
  double start_ms = 0;  // from the process's start to its "callback"
  long peak_kb = 0;     // the host's peak resident memory (VmHWM), read before it is closed
  std::string start_notice;  // the start reply's "notice" (what the engine lacks), empty without one
  std::string start_reply;   // the start reply's text
};

// A process's peak resident memory in kB (VmHWM of /proc/PID/status), 0 when it cannot be read.
inline long peak_resident_kb(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The same with each item's paper given whole (its enciphered bytes, written as they are).
inline std::vector<Received> mark_papers(const staged_host& staged, const std::string& client_name,
                                         const std::vector<std::pair<std::string, std::string>>& items,
                                         const std::function<void(std::size_t, const Received&)>& after = {},
                                         const std::string& category = "read_sentence",
                                         session_figures* figures = nullptr) {
  std::vector<Received> out;
  Peer client(client_name);
  const auto started = std::chrono::steady_clock::now();
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", client_name, "false", "false"});
  EXPECT_NE(pid, 0u);
  if (pid == 0) return out;
  if (!pump_until([&] { return !client.of("callback").empty(); }, 60000)) {
    ADD_FAILURE() << "the host did not start";
    return out;
  }
  if (figures) {
    figures->start_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const Received reply = client.of("callback")[0];
    figures->start_notice = reply.content.count("notice") ? reply.c("notice") : std::string();
    figures->start_reply = reply.text;
  }
  HWND host = FindWindow(nullptr, "RidiruVI");
  EXPECT_NE(host, nullptr);
  for (std::size_t i = 0; i < items.size(); ++i) {
    testutil::WriteText(staged.paper, items[i].first);
    testutil::WriteText(staged.wave, items[i].second);
    const std::size_t before = client.of("resultmark").size();
    win::SendCopyDataText(host, Request(std::to_string(10 + i), "domark",
                                        MarkContent(staged.paper, staged.wave, category, ""), "1", client_name));
    if (!pump_until([&] { return client.of("resultmark").size() > before; }, 120000)) {
      ADD_FAILURE() << "no result for answer " << i << "\n" << staged.home.all_logs();
      break;
    }
    out.push_back(client.of("resultmark")[before]);
    if (after) after(i, out.back());
  }
  if (figures) figures->peak_kb = peak_resident_kb(pid);
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  return out;
}

inline std::vector<Received> mark_session(const staged_host& staged, const std::string& client_name,
                                          std::vector<std::pair<std::string, std::string>> items,
                                          const std::function<void(std::size_t, const Received&)>& after = {},
                                          const std::string& category = "read_sentence") {
  // A paper text of its own ("[word]", "[content]" ...) goes as written; a sentence gets the
  // read-aloud paper of the staged dictionary.
  for (auto& item : items) {
    const std::string& text = item.first;
    item.first = paper_fixture::make_paper(text.rfind('[', 0) == 0 ? text : paper_fixture::read_aloud_text(text));
  }
  return mark_papers(staged, client_name, items, after, category);
}

}  // namespace evalhost_test
