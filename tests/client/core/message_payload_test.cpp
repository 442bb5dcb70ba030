// The payloads of posted messages: what is still queued for a window when it is destroyed is
// freed through the message table, once; what was delivered stays the receiver's. A payload
// left behind is a leak the sanitizer reports when the program ends; one freed twice is a
// double free it reports at once.
#include "client/core/message_payload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "tests/client/core/testutil/leak_check.h"
#include "client/core/window_messages.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "platform/win/window.h"

namespace {

using wintest::Handler;

// A top-level window of the class given (the main window's, or the test's own).
HWND OpenWindow(Handler* fn, const char* className) {
  if (std::string(className) != wintest::FunctionClass()) {
    WNDCLASS wc;
    wc.lpfnWndProc = wintest::FunctionProc;
    wc.lpszClassName = className;
    RegisterClass(&wc);  // a second registration fails harmlessly
  }
  return CreateWindowEx(0, className, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, fn);
}

struct Post {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// One message of each payload kind as its senders post it to the main window.
std::vector<Post> MainWindowPosts() {
  auto* failed = new std::vector<CString>{"a.zip", "b.zip"};
  auto* detail = new MSG_Detail;
  detail->homeworkIds = {"h1", "h2"};
  auto* request = new MainWndMsgParam;
  request->id = "paper";
  auto* extra = new MainWndMsgExtra;
  extra->text = "extra";
  return {
      {WM_RECORD_COMMAND, msgpayload::PackText<WM_RECORD_COMMAND>("77_1"), 1},
      {WM_PAPER_ROW_REFRESH, reinterpret_cast<WPARAM>(new CString("pub-1")), kPaperRowKeyMark},
      {WM_PAPER_ROW_REFRESH, msgpayload::PackText(WM_SYMBOL_PAPER, "row"), 3},  // a text copy key
      {WM_PAPER_ROW_REFRESH, 0, 0},
      {WM_MAIN_TAB_REQUEST, reinterpret_cast<WPARAM>(new CString("home")), 1},
      {WM_MAIN_OPEN_MODULE_WORK, reinterpret_cast<WPARAM>(new PageJumpRequest), 2},
      {WM_MAIN_PAGE_JUMP, reinterpret_cast<WPARAM>(new PageJumpRequest), 0},
      {WM_ESSAY_ITEM, reinterpret_cast<WPARAM>(new MainWndTwoTexts{"a", "b"}), 0},
      {WM_LOCAL_PAPER_PROGRESS, msgpayload::PackText(WM_SYMBOL_PAPER, "showProgress"), 2},
      {WM_LOCAL_PAPER_PROGRESS, msgpayload::PackText(WM_SYMBOL_PAPER, "endProgress"),
       reinterpret_cast<LPARAM>(failed)},
      {WM_UPLOAD_STATUS, reinterpret_cast<WPARAM>(new int(3)), 0},
      {WM_OPEN_NOTIFICATION, reinterpret_cast<WPARAM>(detail), 0},
      {WM_OPEN_PRACTICE_ITEM, reinterpret_cast<WPARAM>(request), 0},
      {WM_OPEN_VOICE_TEST, reinterpret_cast<WPARAM>(new MainWndMsgParam), reinterpret_cast<LPARAM>(extra)},
      {WM_OPEN_VOICE_TEST, reinterpret_cast<WPARAM>(new MainWndMsgParam), 0},
      {WM_OPEN_SYMBOL_ITEM, reinterpret_cast<WPARAM>(new MainWndMsgParam), 1},  // lParam a flag
      {WM_WRONGBOOK_TEXT, msgpayload::PackText<WM_WRONGBOOK_TEXT>("follow-up"), 0},
      {WM_MEDIA_END, 0, 0},
  };
}

// One message of each kind as the other windows receive them.
std::vector<Post> OtherWindowPosts() {
  auto* login = new EduExtLoginParam;
  login->first = "one";
  return {
      {WM_RECORD_COMMAND, reinterpret_cast<WPARAM>(new std::vector<CString>{"77", "1", "77_1"}), 1},  // the relay
      {WM_WORD_SOUND, msgpayload::PackText<WM_WORD_SOUND>("word_1"), 1},
      {WM_CHOICE_ANSWER, msgpayload::PackText<WM_CHOICE_ANSWER>("A,B"), 2},
      {WM_CLASS_RECORD, msgpayload::PackText<WM_CLASS_RECORD>("rec"), 0},
      {WM_LISTEN_CHOICES_SCORED, reinterpret_cast<WPARAM>(new bool(true)), 0},
      {WM_PLAY_PROGRESS, reinterpret_cast<WPARAM>(new float(0.5f)), 0x5052},
      {WM_LOGIN_EDU_DATA, reinterpret_cast<WPARAM>(login), 0},
      {WM_PPR_CHECK_TEXT, msgpayload::PackText<WM_PPR_CHECK_TEXT>("status"), 0},
      {WM_MIC_LEVEL, 40, 0},
  };
}

class DrainTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = win::SetDrainHook(&msgpayload::Drain); }
  void TearDown() override { win::SetDrainHook(previous_); }

  // Posts every message to a new window of the class, destroys it before the queue runs and
  // checks that the window saw none of them.
  void PostAndDestroy(const char* className, const std::vector<Post>& posts) {
    int delivered = 0;
    Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m >= WM_USER) ++delivered;
      return DefWindowProc(h, m, w, l);
    };
    HWND window = OpenWindow(&fn, className);
    ASSERT_NE(window, nullptr);
    for (const Post& p : posts) ASSERT_TRUE(PostMessage(window, p.message, p.wParam, p.lParam)) << p.message;
    ASSERT_TRUE(DestroyWindow(window));
    wintest::Pump();
    EXPECT_EQ(delivered, 0);
  }

  win::DrainHook previous_ = nullptr;
};

TEST_F(DrainTest, WhatIsQueuedForADestroyedMainWindowIsFreedThroughTheTable) {
  PostAndDestroy(kMainWindowClass, MainWindowPosts());
}

TEST_F(DrainTest, WhatIsQueuedForAnotherDestroyedWindowIsFreedThroughTheTable) {
  PostAndDestroy(wintest::FunctionClass(), OtherWindowPosts());
}

TEST_F(DrainTest, WhatIsQueuedForTheWindowsOfAnEndedThreadIsFreed) {
  std::thread([] {
    static Handler fn;
    HWND window = OpenWindow(&fn, kMainWindowClass);
    ASSERT_NE(window, nullptr);
    PostMessage(window, WM_MAIN_TAB_REQUEST, reinterpret_cast<WPARAM>(new CString("home")), 1);
    PostMessage(window, WM_MAIN_PAGE_JUMP, reinterpret_cast<WPARAM>(new PageJumpRequest), 0);
  }).join();
}

// A delivered payload is the receiver's: it frees it, and the window's later destruction frees
// only what is still queued.
TEST_F(DrainTest, ADeliveredPayloadIsLeftToItsReceiver) {
  std::vector<std::string> taken;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_MAIN_TAB_REQUEST) taken.emplace_back(msgpayload::TakeText<WM_MAIN_TAB_REQUEST>(w).GetString());
    return DefWindowProc(h, m, w, l);
  };
  HWND window = OpenWindow(&fn, kMainWindowClass);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(msgpayload::PostText<WM_MAIN_TAB_REQUEST>(window, "first", 1));
  wintest::Pump();
  ASSERT_TRUE(msgpayload::PostText<WM_MAIN_TAB_REQUEST>(window, "second", 1));
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_EQ(taken, std::vector<std::string>{"first"});
}

// The table: where the rows differ by receiver, the main window's is found by its class (in any
// case) and every other window gets the general row; numbers without a heap payload have none.
TEST(PayloadTable, RowsAreFoundByMessageAndReceiver) {
  struct Case {
    UINT message;
    const char* receiver;
    Payload wParam;
    Payload lParam;
  };
  const Case cases[] = {
      {WM_RECORD_COMMAND, kMainWindowClass, Payload::kTextCopy, Payload::kNone},
      {WM_RECORD_COMMAND, "norvvekmainwndforpc", Payload::kTextCopy, Payload::kNone},
      {WM_RECORD_COMMAND, "ExamineItemFrame", Payload::kTextList, Payload::kNone},
      {WM_RECORD_COMMAND, nullptr, Payload::kTextList, Payload::kNone},
      {WM_OPEN_EXAMINE_ITEM, kMainWindowClass, Payload::kRequest, Payload::kExtra},
      {WM_LOCAL_PAPER_PROGRESS, kMainWindowClass, Payload::kTextCopy, Payload::kFailedPapers},
      {WM_PLAY_PROGRESS, "AudioControl", Payload::kFloat, Payload::kNone},
      {WM_PLAY_PROGRESS, "VideoControlWnd", Payload::kFloat, Payload::kFloat},
      {WM_ESSAY_MARKED, "EssayPraticeWnd", Payload::kTextObject, Payload::kNone},
  };
  for (const Case& c : cases) {
    const PayloadRow* row = PayloadRowFor(c.message, c.receiver);
    ASSERT_NE(row, nullptr) << c.message;
    EXPECT_EQ(row->wParam, c.wParam) << c.message;
    EXPECT_EQ(row->lParam, c.lParam) << c.message;
  }
  // Main-window rows do not apply to other windows; messages without a payload have no row.
  EXPECT_EQ(PayloadRowFor(WM_MAIN_PAGE_JUMP, "SomeFrame"), nullptr);
  EXPECT_EQ(PayloadRowFor(WM_PAPER_ROW_REFRESH, nullptr), nullptr);
  for (UINT message : {WM_MEDIA_END, WM_SUBMIT_QUESTION, WM_PAPER_DONE, WM_MIC_LEVEL}) {
    EXPECT_EQ(PayloadRowFor(message, kMainWindowClass), nullptr) << message;
  }
  // The text helpers still read the main window's kind.
  EXPECT_EQ(PayloadOf(WM_RECORD_COMMAND), Payload::kTextCopy);
}

// The typed posts and sends: a payload is handed over on a successful post and freed on a failed
// one (no target, or a window that is gone), by its kind and with its follow-up. Without the freeing, each
// case here leaves blocks nothing points to.
TEST(TypedPost, AFailedPostFreesEveryKindItCarries) {
  ASSERT_FALSE(testutil::HeapHasLeaks()) << "the program leaked before this case";
  auto followUp = [] {
    auto request = std::make_unique<MainWndMsgParam>();
    request->id = "paper";
    request->followUpMsg = WM_SYMBOL_NAVI_PICK;
    request->followUpWParam = reinterpret_cast<std::uintptr_t>(new SymbolItemPick);
    return request;
  };
  // No main window (a caller whose record names none).
  const HWND none = nullptr;
  EXPECT_FALSE(msgpayload::Post<WM_WRITE_TEXT>(none, std::make_unique<CString>("exam")));
  EXPECT_FALSE(msgpayload::Post<WM_OPEN_SYMBOL_NAVI>(none, followUp(), 1));
  EXPECT_FALSE(msgpayload::Post<WM_OPEN_EXAMINE_ITEM>(none, followUp(), std::make_unique<MainWndMsgExtra>()));
  EXPECT_FALSE(msgpayload::Post(none, WM_OPEN_WRITE_ITEM, followUp()));
  EXPECT_FALSE(
      msgpayload::Post<WM_ESSAY_STATE>(none, std::make_unique<MainWndTwoTexts>(MainWndTwoTexts{"e", "draft"})));
  EXPECT_FALSE(msgpayload::Post<WM_UPLOAD_STATUS>(none, std::make_unique<int>(3)));
  EXPECT_FALSE(msgpayload::PostText<WM_WRONGBOOK_TEXT>(none, "mistake"));
  auto text = std::make_unique<char[]>(4);
  std::memcpy(text.get(), "key", 4);
  EXPECT_FALSE(msgpayload::Post<WM_LOCAL_PAPER_PROGRESS>(none, std::move(text),
                                                         std::make_unique<std::vector<CString>>(2, "a.zip")));
  EXPECT_FALSE(msgpayload::Post<WM_RETURN_TO_MAIN>(none));

  // A window that is gone refuses the post as well.
  Handler fn = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProc(h, m, w, l); };
  HWND gone = OpenWindow(&fn, wintest::FunctionClass());
  ASSERT_NE(gone, nullptr);
  ASSERT_TRUE(DestroyWindow(gone));
  EXPECT_FALSE(msgpayload::Post<WM_PLAY_PROGRESS>(gone, std::make_unique<float>(1.0f), std::make_unique<float>(2.0f)));
  EXPECT_FALSE(msgpayload::Post<WM_LOGIN_EDU_DATA>(gone, std::make_unique<EduExtLoginParam>()));
  // A text sent to it stays the sender's and is freed, of both kinds.
  EXPECT_EQ(msgpayload::SendText<WM_MAIN_TAB_REQUEST>(gone, "home", 1), 0);
  EXPECT_EQ(msgpayload::SendText<WM_RECORD_COMMAND>(gone, "77_1", 1), 0);
  EXPECT_FALSE(testutil::HeapHasLeaks()) << "a payload of a failed post was left behind";
}

TEST(TypedPost, ADeliveredPayloadIsTheReceiversWithItsExtra) {
  std::vector<std::string> got;
  Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_OPEN_EXAMINE_ITEM) {
      std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(w));
      std::unique_ptr<MainWndMsgExtra> extra(reinterpret_cast<MainWndMsgExtra*>(l));
      got.push_back(std::string(request->id.GetString()) + "/" + extra->text.GetString());
    } else if (m == WM_MAIN_WRONGBOOK) {
      got.push_back("wrongbook " + std::to_string(w) + "/" + std::to_string(l));
    }
    return DefWindowProc(h, m, w, l);
  };
  HWND main = OpenWindow(&fn, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = "p1";
  auto extra = std::make_unique<MainWndMsgExtra>();
  extra->text = "yes";
  EXPECT_TRUE(msgpayload::Post<WM_OPEN_EXAMINE_ITEM>(main, std::move(request), std::move(extra)));
  // A message of plain values goes with them as given.
  EXPECT_TRUE(msgpayload::Post<WM_MAIN_WRONGBOOK>(main, 1));
  wintest::Pump();
  EXPECT_EQ(got, (std::vector<std::string>{"p1/yes", "wrongbook 1/0"}));
  DestroyWindow(main);
}

}  // namespace
