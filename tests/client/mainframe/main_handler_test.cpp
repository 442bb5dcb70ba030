// The work-item click router: which clicks go on to the page controller, which make the paper
// ready first, and which end at the router.
#include "client/core/frame_state.h"
#include "client/mainframe/main_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/vek_global.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "platform/dui/dui.h"

namespace {

// Feeds clicks to the handler and records which of its operations run, in order, while homework
// and paper rows in the test database decide the route. The three operations are replaced by
// lambdas that append a line to calls and answer with acquireAccepts, paperReady or syncResult. A
// test therefore checks the click's result together with the recorded lines, and an empty list
// means that the click passed on or ended without touching the paper.
class MainHandlerTest : public DbFixture {
 protected:
  // The handler is built last, since it takes the operations and the services as they stand here;
  // the optional allows that late construction.
  void SetUp() override {
    DbFixture::SetUp();
    CMainHandler::Operations ops;
    ops.acquire = [this](HWND, const CString& paper, const CString& homework) {
      calls.push_back("acquire " + paper.str() + " " + homework.str());
      return acquireAccepts;
    };
    ops.ensurePaperReady = [this](HWND, const CString& paper) {
      calls.push_back("ready " + paper.str());
      return paperReady;
    };
    ops.syncScore = [this](HWND, const CString& paper, const CString& homework) {
      calls.push_back("sync " + paper.str() + " " + homework.str());
      return syncResult;
    };
    services_.tables.homeworkScoreTables = &homeworkTables_;  // the fixture's own switch (DbFixture)
    handler.emplace(nullptr, ops, WindowOpeners(), services_);
  }
  // The flag is static and would carry over into the next test.
  void TearDown() override {
    FrameState::homeworkResultView = false;
    DbFixture::TearDown();
  }
  // Adds one homework row; Set_ID is the number of the homework's paper, and an empty one means it
  // has none.
  void Homework(const std::string& id, int type, const std::string& firstColumn, const std::string& setId) {
    ASSERT_EQ(Exec("insert into homeworklist(HomeworkID, Type, FirstColumnID, Set_ID) values('" + id + "', " +
                   std::to_string(type) + ", '" + firstColumn + "', '" + setId + "')"),
              1);
  }
  // Adds one visible paper; type, newStruct and unit are the values by which the tests choose the
  // route.
  void Paper(const std::string& pubNo, const std::string& type, int newStruct, const std::string& unit) {
    ASSERT_EQ(Exec("insert into ResourceDetail(ResID, PaperPubNo, Type, NewStruct, Column, UnitName, Hide) "
                   "values('R1', '" + pubNo + "', '" + type + "', " + std::to_string(newStruct) + ", 'C', '" + unit +
                   "', 0)"),
              1);
  }
  // Without a homework the id is empty, which leaves a trailing blank in the recorded line, as in
  // "sync 42 ".
  bool Click(const char* paper, const char* module, const char* homework = "") {
    return handler->OnWorkItemClick(paper, module, homework);
  }

  JobServices services_;
  std::optional<CMainHandler> handler;
  std::vector<std::string> calls;
  bool acquireAccepts = true;
  bool paperReady = true;
  int syncResult = 0;
};

TEST_F(MainHandlerTest, ModulesPassedOnAtOnceTouchNeitherPaperNorResultFlag) {
  // Grammar is entered as a second-level column before it is clicked as a module.
  ASSERT_EQ(Exec("insert into setcolumn(L1_id, L2_id) values('3', 'Grammar')"), 1);
  for (const char* module : {"Write", "WriteExam", "Grammar", "Word"}) {
    // Both flags start as true, so the loop can tell a flag that was cleared from one that was
    // left alone: the table switch goes to false, the result flag stays.
    homeworkTables_ = true;
    FrameState::homeworkResultView = true;
    EXPECT_TRUE(Click("77", module)) << module;
    EXPECT_FALSE(homeworkTables_.load()) << module;
    EXPECT_TRUE(FrameState::homeworkResultView.load()) << module;
  }
  // These modules are passed on as well, but unlike the ones above they clear the result flag.
  for (const char* module : {"Follow", "Listen", "Text"}) {
    FrameState::homeworkResultView = true;
    EXPECT_TRUE(Click("77", module)) << module;
    EXPECT_FALSE(FrameState::homeworkResultView.load()) << module;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(MainHandlerTest, HomeworkRowsByTypeAndFirstColumn) {
  // Three rows, three routes: type 4 is passed on whatever its first column, type 1 with column
  // 112 is passed on too, and type 1 with column 50 needs its paper 902.
  Homework("h4", 4, "50", "900");
  Homework("h112", 1, "112", "901");
  Homework("h50", 1, "50", "902");
  Paper("902", "3", 0, "");
  FrameState::homeworkResultView = true;
  EXPECT_TRUE(Click("0", "Homework", "h4"));
  EXPECT_FALSE(FrameState::homeworkResultView.load());
  EXPECT_TRUE(Click("0", "Homework", "h112"));
  EXPECT_TRUE(calls.empty());
  // Any other first column: the homework's paper is made ready and its scores synchronised.
  EXPECT_TRUE(Click("0", "Homework", "h50"));
  // The paper comes from the homework's Set_ID, not from the "0" given with the click.
  EXPECT_EQ(calls, (std::vector<std::string>{"ready 902", "sync 902 h50"}));
  EXPECT_NE(Log().find("Onclick homework workitem or score, paperpubno=902"), std::string::npos);
}

TEST_F(MainHandlerTest, HomeworkWithoutPaperIsRefused) {
  // The row exists but has an empty Set_ID; the id "unknown" below has no row at all, and both end
  // the same way.
  Homework("h0", 1, "50", "");
  EXPECT_FALSE(Click("0", "Homework", "h0"));
  EXPECT_FALSE(Click("0", "Homework", "unknown"));
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(Log().find("has no paper"), std::string::npos);
}

TEST_F(MainHandlerTest, ListenClassIsPassedOnOnceReadyWithoutSync) {
  Paper("31", "17", 0, "");
  EXPECT_TRUE(Click("31", "ListenClass"));
  // The missing sync line is the point: the paper is made ready and nothing more is asked for.
  EXPECT_EQ(calls, (std::vector<std::string>{"ready 31"}));
}

TEST_F(MainHandlerTest, PracticeInNamedUnitIsPassedOnElseMadeReady) {
  // A unit name sends the practice on at once, whereas paper 42 below, with an empty one, goes
  // through ready and sync.
  Paper("41", "1", 0, "Unit 1");
  EXPECT_TRUE(Click("41", "Practice"));
  EXPECT_TRUE(calls.empty());
  Paper("42", "2", 0, "");
  Paper("43", "2", 0, "\n");
  EXPECT_TRUE(Click("42", "Practice"));
  EXPECT_EQ(calls, (std::vector<std::string>{"ready 42", "sync 42 "}));
}

TEST_F(MainHandlerTest, NewStructurePaperIsOnlyAcquired) {
  Paper("51", "3", 1, "");
  EXPECT_TRUE(Click("51", "Examine"));
  // The click returns what acquire answers, and neither answer leads on to ready or sync.
  acquireAccepts = false;
  EXPECT_FALSE(Click("51", "Examine"));
  EXPECT_EQ(calls, (std::vector<std::string>{"acquire 51 ", "acquire 51 "}));
  // Type 9 papers take the older road even with the new-structure mark.
  calls.clear();
  Paper("52", "9", 1, "");
  EXPECT_TRUE(Click("52", "Examine"));
  EXPECT_EQ(calls, (std::vector<std::string>{"ready 52", "sync 52 "}));
}

TEST_F(MainHandlerTest, CancelledDownloadOrFailedSyncEndsTheClick) {
  Paper("61", "3", 0, "");
  // The operation is still recorded, but its refusal ends the click before the scores are
  // synchronised.
  paperReady = false;
  EXPECT_FALSE(Click("61", "Examine"));
  EXPECT_EQ(calls, (std::vector<std::string>{"ready 61"}));
  paperReady = true;
  // Now the paper is ready and the negative sync result alone refuses the click.
  syncResult = -1;
  EXPECT_FALSE(Click("61", "Examine"));
}

TEST_F(MainHandlerTest, RouteTakesPaperFromNameAndHomeworkFromUserData) {
  DuiLib::CContainerUI parent;
  auto* item = new DuiLib::CButtonUI;
  item->SetName("Homework_WorkItem_3");
  // For a homework item the user data is the homework id; type 3 is passed on without a paper,
  // which is why h9 leaves no line in calls.
  item->SetUserData("h9");
  parent.Add(item);
  Homework("h9", 3, "", "");
  DuiLib::TNotifyUI msg;
  msg.sType = "click";
  msg.pSender = item;
  EXPECT_TRUE(RouteWorkItemToHandler(*handler, msg));

  // An item outside any container is refused before any operation runs. It has no parent to free
  // it, so the test deletes it, while the added items belong to the container.
  auto* orphan = new DuiLib::CButtonUI;
  orphan->SetName("Examine_WorkItem_61");
  msg.pSender = orphan;
  EXPECT_FALSE(RouteWorkItemToHandler(*handler, msg));
  delete orphan;

  auto* row = new DuiLib::CButtonUI;
  row->SetName("Examine_WorkItem_61");
  // Outside the Homework module the user data is not taken as a homework id: the sync line below
  // ends with an empty one.
  row->SetUserData("ignored");
  parent.Add(row);
  Paper("61", "3", 0, "");
  msg.pSender = row;
  EXPECT_TRUE(RouteWorkItemToHandler(*handler, msg));
  EXPECT_EQ(calls, (std::vector<std::string>{"ready 61", "sync 61 "}));
}

}  // namespace
