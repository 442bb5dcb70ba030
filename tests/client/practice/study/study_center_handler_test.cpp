// The study centre's data handler: the current book and unit rules on the study context and the
// stored settings, and the requests on its worker against the fake service (callbacks only on
// success where the rules say so, never after the owner was destroyed; the loading window of
// the module sets closed whatever the request gave).
#include "client/practice/study/study_center_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/paper/controller_mgr.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/practice/study/testutil/study_student.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/server/user_account.h"
#include "platform/dui/dui.h"
#include "platform/dui/harness.h"

namespace {

using fake::ServiceReply;

// The loading window: only what the worker closes it with, from any thread.
class CentreFrames : public RecordingOpeners {
 public:
  int ShowLoading(HWND, int, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++shown;
    return 0;
  }
  int CloseLoading(int code) override {
    std::lock_guard<std::mutex> lock(mutex);
    closed.push_back(code);
    return 0;
  }
  std::mutex mutex;
  int shown = 0;
  std::vector<int> closed;
};

class CentreGuard : public DuiLib::CWindowWnd {
 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "VekStudyGuard"; }
  void OnFinalMessage(HWND) override { delete this; }
};

class StudyCenterHandlerTest : public NetFixture {
 protected:
  // The fixture's signed-in session (its request services carry it), bound for the helpers not
  // handed it.
  void SetUp() override {
    NetFixture::SetUp();
    SignInStudyStudent(session_, resourceRows_);
    CMessageWindow::Instance();  // the task window belongs to this (the UI) thread
    guard_ = new CentreGuard;
    guard_->Create(nullptr, "guard", WS_POPUP, 0, 0, 0, 10, 10);
    session_.SetToken("tok-handed");  // the handed session's, not the process-wide one
    handler_ = std::make_shared<CStudyCenterHandler>(guard_->GetHWND(), controllers_, *context_,
                                                     WindowOpeners(&frames_), requests_, &session_);
    handler_->SetOwnerName("CStudyCenterTest");
    controllers_.Active("CStudyCenterTest");
  }
  void TearDown() override {
    handler_.reset();
    ::DestroyWindow(guard_->GetHWND());
    ui_.PumpUntilIdle();
    SignOutStudyStudent(session_, resourceRows_);
    NetFixture::TearDown();
  }
  void Books(const std::vector<int>& ids) {
    context_->ClearBooks();
    for (int id : ids) {
      BookItem book;
      book.id = id;
      book.resource_id = ("B" + std::to_string(id)).c_str();
      context_->AddOrReplaceBook(book);
    }
  }
  void Units(const std::vector<int>& ids) {
    context_->ClearUnits();
    for (int id : ids) {
      UnitItem unit;
      unit.unit_id = id;
      context_->AddOrReplaceUnit(unit);
    }
  }
  // Runs the worker dry, then the UI thread's tasks.
  void Settle() {
    ASSERT_TRUE(handler_->WaitIdleForTest(10000));
    ui_.PumpUntilIdle();
  }

  DuiLib::CUiHarness ui_;
  CentreFrames frames_;
  CentreGuard* guard_ = nullptr;
  CControllerMgr controllers_;  // the run's registry of this test
  CStudyContext own_;           // the run's study context of this test, handed to the handler
  CStudyContext* context_ = &own_;
  std::shared_ptr<CStudyCenterHandler> handler_;
};

// The current book: the held one while the list has it, else the stored one while the list has
// it, else the only book, else 0 (none, or two or more to choose from).
TEST_F(StudyCenterHandlerTest, CurrentBookByTheListAndTheStoredChoice) {
  const struct {
    const char* name;
    std::vector<int> books;
    int stored;
    int expected;
  } cases[] = {
      {"no books", {}, 0, 0},
      {"one book", {5}, 0, 5},
      {"two books, none stored", {5, 6}, 0, 0},
      {"two books, one stored", {5, 6}, 6, 6},
      {"stale stored, one book", {5}, 9, 5},
      {"stale stored, two books", {5, 6}, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    handler_->Reset();
    Books(c.books);
    CUserUtil::SetCurrentBook(c.stored, session_.AccountName());
    EXPECT_EQ(handler_->GetCurrentBookId(), c.expected);
    EXPECT_EQ(handler_->GetCurrentBook() != nullptr, c.expected != 0);
  }

  // A chosen book is stored, held, and becomes the context's current and textbook resource; a
  // held book the list no longer has is chosen again.
  Books({5, 6});
  handler_->SetCurrentBook(6);
  EXPECT_EQ(CUserUtil::GetCurrentBook(session_.AccountName()), 6);
  EXPECT_EQ(context_->GetCurrentValue(), "B6");
  EXPECT_EQ(context_->GetTbBookResId(), "B6");
  Books({5});
  CUserUtil::SetCurrentBook(0, session_.AccountName());
  EXPECT_EQ(handler_->GetCurrentBookId(), 5);
}

// The current unit: the stored unit of the current book only, else the first; prev and next stop
// at the ends and for ids the list does not have.
TEST_F(StudyCenterHandlerTest, CurrentUnitAndWalkingTheUnits) {
  Books({1, 2});
  CUserUtil::SetCurrentBook(2, session_.AccountName());
  Units({21, 22, 23});
  CUserUtil::SetCurrentUnit(1, 22, session_.AccountName());  // another book's
  EXPECT_EQ(handler_->GetCurrentUnitId(), 21) << "the other book's unit is not used";

  handler_->Reset();
  CUserUtil::SetCurrentUnit(2, 23, session_.AccountName());
  EXPECT_EQ(handler_->GetCurrentUnitId(), 23);
  EXPECT_EQ(handler_->GetNextUnit(), nullptr) << "next on the last";
  ASSERT_NE(handler_->GetPrevUnit(), nullptr);
  EXPECT_EQ(handler_->GetPrevUnit()->unit_id, 22);
  EXPECT_EQ(handler_->GetPrevUnit(21), nullptr) << "prev on the first";
  EXPECT_EQ(handler_->GetNextUnit(21)->unit_id, 22);
  EXPECT_EQ(handler_->GetNextUnit(99), nullptr);

  handler_->SetCurrentUnit(22);
  EXPECT_EQ(CUserUtil::GetCurrentUnit(2, session_.AccountName()), 22);
  Units({});
  handler_->Reset();
  EXPECT_EQ(handler_->GetCurrentUnitId(), 0) << "no units";
  EXPECT_EQ(handler_->GetCurrentUnit(), nullptr);
}

TEST_F(StudyCenterHandlerTest, GraduateGradeFromTheGradeList) {
  EXPECT_FALSE(handler_->IsGraduateGrade()) << "grade not in the list";
  GradeItem grade;
  grade.id = 7;
  grade.is_graduate = 1;
  context_->AddGrade(grade);
  EXPECT_TRUE(handler_->IsGraduateGrade());
  context_->ClearGrades();
  grade.is_graduate = 0;
  context_->AddGrade(grade);
  EXPECT_FALSE(handler_->IsGraduateGrade());
}

// The unit list, module list and columns call back only on success; the unit information and
// the module sets whatever the request gave, the module sets after closing the loading window.
TEST_F(StudyCenterHandlerTest, RequestsCallBackByTheirRules) {
  Books({3});
  Units({31});
  const struct {
    const char* route;
    std::function<void(std::function<void()>)> request;
    bool onFailure;
  } cases[] = {
      {"g/set/unit-list", [&](std::function<void()> cb) { handler_->RequestUnitList(0, cb); }, false},
      {"g/set/module-list", [&](std::function<void()> cb) { handler_->RequestModuleList(cb); }, false},
      {"g/set/column-v2", [&](std::function<void()> cb) { handler_->RequestColumns("G1", 1, cb); }, false},
      {"g/set/unit-info", [&](std::function<void()> cb) { handler_->RequestUnitInfo(3, 31, cb); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    int calls = 0;
    service_->Script(c.route, {ServiceReply::Error(500, "busy")});
    c.request([&] { ++calls; });
    Settle();
    EXPECT_EQ(calls, c.onFailure ? 1 : 0);
    service_->Script(c.route, {ServiceReply::Ok("{}")});
    c.request([&] { ++calls; });
    Settle();
    EXPECT_EQ(calls, c.onFailure ? 2 : 1);
    EXPECT_EQ(service_->Calls(c.route).back().Param("token"), "tok-handed");
  }
  EXPECT_EQ(service_->Calls("g/set/unit-list").back().Param("book_id"), "3") << "0: the current book";
  EXPECT_EQ(service_->Calls("g/set/unit-info").back().Param("is_need_score"), "1");
  EXPECT_EQ(service_->CallCount("m/set/column"), 0) << "kind 1 asks for no old columns";
  service_->Script("m/set/column", {ServiceReply::Ok(R"({"column":[]})")});
  handler_->RequestColumns("G1", 2, nullptr);
  Settle();
  EXPECT_EQ(service_->CallCount("m/set/column"), 1);

  // The module sets: the loading window shows and is closed after a failure too; the callback
  // gets what it was given. (The unit list above replaced the units.)
  Units({31});
  service_->Script("g/set/list-v2", {ServiceReply::Error(500, "busy")});
  std::string got;
  handler_->RequestModuleSets("5", "s1,s2", 1, [&](const CString& type, const CString& ids, int flag) {
    got = std::string(type.GetString()) + " " + ids.GetString() + " " + std::to_string(flag);
  });
  Settle();
  EXPECT_EQ(got, "5 s1,s2 1");
  EXPECT_EQ(frames_.shown, 1);
  EXPECT_EQ(frames_.closed, (std::vector<int>{0}));
  ASSERT_EQ(service_->CallCount("g/set/list-v2"), 1);
  EXPECT_EQ(service_->Calls("g/set/list-v2").back().Param("unit_id"), "31");
}

// A result that comes after the owner was destroyed calls nothing.
TEST_F(StudyCenterHandlerTest, NoCallbackAfterTheOwnerWasDestroyed) {
  Books({3});
  service_->Script("g/set/unit-list", {ServiceReply::Ok(R"({"data":[{"unit_id":9}]})")});
  int calls = 0;
  handler_->RequestUnitList(3, [&] { ++calls; });
  ASSERT_TRUE(handler_->WaitIdleForTest(10000));
  controllers_.Destroy("CStudyCenterTest");
  ui_.PumpUntilIdle();
  EXPECT_EQ(calls, 0);
  EXPECT_NE(context_->FindUnit(9), nullptr) << "the request itself went through";
}

}  // namespace
