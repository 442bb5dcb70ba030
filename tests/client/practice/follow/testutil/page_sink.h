#pragma once
// Test-only: a hidden window that stands in for the main window and keeps the page requests the
// follow-reading and grade-and-unit pages post to it: the message, a copy of the request and of
// the extra (messages that carry one), the records freed as the main window frees them. Messages
// without records (1228, 1270) are kept with empty copies. It is the main window of the record the
// pages' openers carry (MainWindowRecord), which every request of theirs goes to.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/main_window_record.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/window_messages.h"
#include "platform/dui/dui.h"

namespace followtest {

struct PostedPage {
  UINT message = 0;
  MainWndMsgParam request;
  bool hasRequest = false;
  std::optional<MainWndMsgExtra> extra;
  std::string text;  // the text payload of 1287
};

class PageSink : public DuiLib::CWindowWnd {
 public:
  // Made and noted as the main window in the record (the fixture's); Close puts the old one back.
  static PageSink* Open(MainWindowRecord& record) {
    auto* sink = new PageSink;
    sink->record_ = &record;
    sink->Create(nullptr, "FollowPageSink", WS_POPUP, 0, 0, 0, 10, 10);
    sink->previousInRecord_ = record.Get();
    record.Set(sink->GetHWND());
    return sink;
  }
  void Close() {
    record_->Set(previousInRecord_);
    ::DestroyWindow(GetHWND());
  }
  std::vector<PostedPage> posted;
  // The messages in order.
  std::vector<UINT> Messages() const {
    std::vector<UINT> out;
    for (const PostedPage& p : posted) out.push_back(p.message);
    return out;
  }
  const PostedPage* Last(UINT message) const {
    for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
      if (it->message == message) return &*it;
    }
    return nullptr;
  }

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "VekFollowPageSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    switch (uMsg) {
      case WM_OPEN_FOLLOW_STUDY:
      case WM_OPEN_FOLLOW_LIST:
      case WM_OPEN_FOLLOW_RESULT:
      case WM_OPEN_FOLLOW_ITEM:
      case WM_OPEN_PRACTICE_ITEM:
      case WM_OPEN_EXAMINE_ITEM:
      case WM_OPEN_TEXT_LIST:
      case WM_OPEN_CC_PAPER:
      case WM_OPEN_CC_PAPER_PRAC:
      case WM_OPEN_FOLLOW_SENTENCE: {
        PostedPage p;
        p.message = uMsg;
        std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(wParam));
        if (request) {
          p.request = *request;
          p.hasRequest = true;
        }
        if (uMsg == WM_OPEN_FOLLOW_RESULT || uMsg == WM_OPEN_EXAMINE_ITEM) {
          std::unique_ptr<MainWndMsgExtra> extra(reinterpret_cast<MainWndMsgExtra*>(lParam));
          if (extra) p.extra = *extra;
        }
        posted.push_back(std::move(p));
        return 0;
      }
      case WM_WRONGBOOK_TEXT: {
        PostedPage p;
        p.message = uMsg;
        p.text = msgpayload::TakeText<WM_WRONGBOOK_TEXT>(wParam).str();
        posted.push_back(std::move(p));
        return 0;
      }
      case WM_RETURN_TO_MAIN:
      case WM_WRONGBOOK_REFRESH: {
        PostedPage p;
        p.message = uMsg;
        posted.push_back(std::move(p));
        return 0;
      }
      default:
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
  }
  void OnFinalMessage(HWND) override { delete this; }

 private:
  MainWindowRecord* record_ = nullptr;
  HWND previousInRecord_ = nullptr;
};

}  // namespace followtest
