#pragma once
// The window factory of the follow-reading tests: records the calls; the loading window waits
// (bounded, real time) for the CloseLoading of the job it stands in front of, which may come from
// a pool thread, and answers the scripted result when one is left, else the code it was closed
// with. The confirm box answers from its own script (then 0). The page openers are recorded as
// "name:text...:number..." (onPage sees each first); OpenHomeworkById answers openHomework.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/window_openers_front.h"
#include "tests/client/core/testutil/recording_openers.h"

namespace followtest {

class FollowFrames : public RecordingOpeners {
 public:
  std::vector<int> loading;
  std::vector<int> confirms;
  bool openHomework = false;
  std::function<void(const std::string& name)> onPage;

  bool OpenPage(const std::string& opener, PageCall& call) override {
    if (onPage) onPage(opener);
    std::string entry = opener;
    for (const std::string& t : call.texts) entry += ":" + t;
    for (int n : call.numbers) entry += ":" + std::to_string(n);
    std::lock_guard<std::mutex> lock(lock_);
    pages_.push_back(entry);
    if (opener == "OpenHomeworkById") call.result = openHomework ? 1 : 0;
    return true;
  }
  std::vector<std::string> Pages() {
    std::lock_guard<std::mutex> lock(lock_);
    return pages_;
  }

  int ShowLoading(HWND h, int a, int b) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      RecordingOpeners::ShowLoading(h, a, b);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (closes_.load() <= consumed_ && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ++consumed_;
    std::lock_guard<std::mutex> lock(lock_);
    if (loading.empty()) return lastCode_.load();
    const int r = loading.front();
    loading.erase(loading.begin());
    return r;
  }
  int CloseLoading(int code) override {
    lastCode_ = code;
    ++closes_;
    return 0;
  }
  int ShowConfirm(HWND h, const std::string& text, const std::string& b1, const std::string& b2, int l, int v1,
                  int v2) override {
    std::lock_guard<std::mutex> lock(lock_);
    RecordingOpeners::ShowConfirm(h, text, b1, b2, l, v1, v2);
    if (confirms.empty()) return 0;
    const int r = confirms.front();
    confirms.erase(confirms.begin());
    return r;
  }
  void ShowWarning(HWND h, int kind, const std::string& text, int ms, int w, int hh) override {
    std::lock_guard<std::mutex> lock(lock_);
    RecordingOpeners::ShowWarning(h, kind, text, ms, w, hh);
  }
  DuiLib::CWindowWnd* ShowInfo(HWND h, const std::string& text, const RECT* r, const std::string& b, int w, int hh,
                               int page, bool c, bool m) override {
    std::lock_guard<std::mutex> lock(lock_);
    return RecordingOpeners::ShowInfo(h, text, r, b, w, hh, page, c, m);
  }
  int Count(const std::string& name) {
    std::lock_guard<std::mutex> lock(lock_);
    int n = 0;
    for (const auto& c : calls) n += c.name == name ? 1 : 0;
    return n;
  }
  std::string LastConfirm() {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->name == "ShowConfirm") return it->text;
    }
    return std::string();
  }
  std::string LastWarning() {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->name == "ShowWarning") return it->text;
    }
    return std::string();
  }
  // Every job that was to close a loading window has done so (bounded wait).
  bool Settled() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (closes_.load() < consumed_ && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return closes_.load() >= consumed_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> pages_;
  std::atomic<int> closes_{0};
  int consumed_ = 0;
  std::atomic<int> lastCode_{0};
};

}  // namespace followtest
