// The paper check window and its run: the answers it judges, the match rate, the release after
// 61 seconds, the end of a run, the run's early ends, the step checks, the task ids and the
// cloud task file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/core/window_messages.h"
#include "client/db/upload_tables.h"
#include "tests/client/exam/testutil/pprcheck_fixture.h"
#include "client/paper/paper_v2_reader.h"
#include "client/paper/paper_v2_util.h"
#include "tests/client/paper/testutil/v2_paper.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace {

namespace fs = std::filesystem;
using pprtest::PPRCheckFixture;
using fake::ServiceReply;

// The rows tie task ids to a paper: an id such as "SCORE_11_..." names item 11, which belongs to
// paper 1, "P-A". Tests that expect "P-A" in the recheck list or in the end box depend on that
// chain.
class PPRCheckFrameTest : public PPRCheckFixture {
 protected:
  // The base SetUp has to run first, because the inserts need the database it prepares. Item 11
  // gets a Word row of its own; item 12 shares section 5 but has none.
  void SetUp() override {
    PPRCheckFixture::SetUp();
    Exec("insert into Paper (PaperID, Publish_no, Paper_mc) values (1, 'P-A', 'Paper A')");
    Exec("insert into Section (SecID, Paperid) values (5, 1)");
    Exec("insert into Item (ItemID, PaperID, SecID, Category, PublishID) values (11, 1, 5, 'read_chapter', 'e1_1')");
    // Five words make each one worth 20 percent, so the answers used below give rates of 80 and
    // 40.
    Exec("insert into Word (ItemID, PaperID, SecID, Content) values (11, 1, 5, 'Apple banana cherry grape lemon')");
    // An item without its own words reads its section's.
    Exec("insert into Item (ItemID, PaperID, SecID, Category, PublishID) values (12, 1, 5, 'read_word', 'e1_2')");
  }
  // The content goes into the attribute without escaping, so callers must pass text free of
  // quotes, "<" and "&", or the answer stops being well-formed XML.
  static std::string Chapter(const std::string& content) {
    return "<xml_result><read_chapter><rec_paper><read_chapter content=\"" + content +
           "\"/></rec_paper></read_chapter></xml_result>";
  }
};

// The verdict takes two steps. A code other than 0 fails at once, and of the codes tried here just
// 28684 also puts the paper on the recheck list. With code 0 the recognised words are compared
// with the item's words: "APPLE banana cherry grape" finds 4 of 5 (80) and passes, "apple banana"
// finds 2 of 5 (40) and fails. "SCORE_11" yields no item id, so its text "x", which matches none
// of the words, still counts as a success.
TEST_F(PPRCheckFrameTest, AnswersAreJudgedByCodeAndByTheRecognisedWords) {
  struct Case {
    const char* what;
    std::string id;
    int msgcode;
    std::string xml;
    int successes, failures;
    bool rechecked;
  } cases[] = {
      {"28684 fails and lists the paper", "SCORE_11_20261217120000001", 28684, "", 0, 1, true},
      {"6 only fails", "SCORE_11_20261217120000002", 6, "", 0, 1, false},
      {"-1404 fails", "SCORE_11_20261217120000003", -1404, "", 0, 1, false},
      {"4 of 5 words pass", "SCORE_11_20261217120000004", 0, Chapter("APPLE banana cherry grape"), 1, 0, false},
      {"2 of 5 words fail", "SCORE_11_20261217120000005", 0, Chapter("apple banana"), 0, 1, false},
      {"no result text passes", "SCORE_11_20261217120000006", 0, "", 1, 0, false},
      {"a task id of another shape is not read", "SCORE_11", 0, Chapter("x"), 1, 0, false},
  };
  // A new window per case starts the counters and the recheck list from nothing; with a shared
  // window the expected numbers would add up from case to case.
  for (const Case& c : cases) {
    ASSERT_NE(Open(), nullptr);
    ::SendMessage(Hwnd(), WM_PPR_CHECK_PAPER_START, 0, 2);
    // Deliver returns 0 for an answer that could be parsed, even when its verdict is a failure;
    // the next test shows -1 for text that is not JSON.
    EXPECT_EQ(Deliver(Answer(c.id, c.msgcode, c.xml)), 0) << c.what;
    EXPECT_EQ(frame_->Successes(), c.successes) << c.what;
    EXPECT_EQ(frame_->Failures(), c.failures) << c.what;
    EXPECT_EQ(frame_->PapersToCheckAgain().count("P-A"), c.rechecked ? 1u : 0u) << c.what;
    // The start message announced 2 tasks in its last argument and one answer came in, which
    // leaves 1. Passing and failing answers lower the count alike.
    EXPECT_EQ(frame_->Pending(), 1) << c.what;
    EXPECT_NE(Text("msg2").find("总成功: " + std::to_string(c.successes) + ", 总失败: " + std::to_string(c.failures)),
              std::string::npos)
        << c.what;
    Close();
  }
  // The log is read once after the loop, since it keeps the lines of every case although the
  // windows were closed. The distinct task ids tell the cases apart.
  const std::string log = Log();
  EXPECT_NE(log.find("PPRcheck Fail: taskid:SCORE_11_20261217120000001, err code 28684"), std::string::npos);
  EXPECT_NE(log.find("PPRcheck Fail[content error]: taskid:SCORE_11_20261217120000005"), std::string::npos);
  // 2 of 5 words found: 2 * 100 / 5 = 40.
  EXPECT_NE(log.find("match_rate=40"), std::string::npos);
}

// The pending count goes 2, 2, 1, 0, -1 through this test: the unreadable text leaves it alone,
// the "callback" answer takes one off, the answered message takes one off without any answer text,
// and a further answer takes it below zero.
TEST_F(PPRCheckFrameTest, AnyParsedAnswerLowersThePendingCountAndReleasesTheRun) {
  ASSERT_NE(Open(), nullptr);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_PAPER_START, 0, 2);
  // Not JSON: a box, and the count stays.
  EXPECT_EQ(Deliver("not json"), -1);
  EXPECT_EQ(boxes_, std::vector<std::string>{"评分失败"});
  EXPECT_EQ(frame_->Pending(), 2);
  EXPECT_EQ(Deliver(Answer("SCORE_11_1", 0, "", "callback")), 0);
  EXPECT_EQ(frame_->Pending(), 1);
  // An answer whose task is "callback" still lowers the pending count, but it touches neither the
  // success nor the failure total.
  EXPECT_EQ(frame_->Successes() + frame_->Failures(), 0) << "only \"resultmark\" is judged";
  ::SendMessage(Hwnd(), WM_PPR_CHECK_ANSWERED, 0, 0);
  EXPECT_EQ(frame_->Pending(), 0);
  // The last answer signals the run event: the handler's wait returns at once.
  frame_->Handler()->SignalRun();
  EXPECT_EQ(Deliver(Answer("SCORE_11_2", 0, "", "callback")), 0);
  // The count is not held at zero, so code that reads it must not take 0 for the lowest value.
  EXPECT_EQ(frame_->Pending(), -1);
}

TEST_F(PPRCheckFrameTest, TaskDescriptionsAndTheRunsMessages) {
  // A sent-task message carries the task id and its description, split by the character 0x01. In
  // the third text the literal is broken after "\x01" because a hex escape takes in every hex
  // digit that follows: "\x01a" would be the single character 0x1a.
  ASSERT_NE(Open(), nullptr);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_TASK_SENT, reinterpret_cast<WPARAM>(new CString("T1\x01line one")), 0);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_TASK_SENT, reinterpret_cast<WPARAM>(new CString("T2 no split")), 0);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_TASK_SENT, reinterpret_cast<WPARAM>(new CString("T3\x01" "a\x01" "b")), 0);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_PAPER_NO, reinterpret_cast<WPARAM>(new CString("P-A")), 0);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_TEXT, reinterpret_cast<WPARAM>(new CString("正在初始化...")), 0);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_FILE_MISSING, 0, 0);
  // Just the text with exactly two pieces is kept. "T2 no split" has one piece and the "T3" text
  // has three, so neither adds an entry.
  EXPECT_EQ(frame_->TaskDescriptions().size(), 1u);
  EXPECT_EQ(frame_->TaskDescriptions().at("T1"), "line one");
  EXPECT_EQ(frame_->PaperUnderTest(), "P-A");
  EXPECT_EQ(Text("msg"), "正在初始化...");
  EXPECT_EQ(frame_->MissingFiles(), 1);
  // The description goes into the failure's log line.
  EXPECT_EQ(Deliver(Answer("T1", 2055)), 0);
  EXPECT_NE(Log().find("err code 2055, err msg m, detail: line one"), std::string::npos);
}

// The rate is the number of expected words found in the recognised text, times 100, divided by the
// number of expected words, with case ignored. Because the search is for a piece of text and not
// for a whole word, "in" is found in "inside". An empty word list gives 0 instead of a division by
// zero, and a double space does not lower the rate.
TEST(PPRCheckMatchRate, WordsAreFoundAsPiecesOfTheRecognisedText) {
  struct Case {
    const char* words;
    const char* recognised;
    int rate;
  } cases[] = {
      {"in", "inside", 100},
      {"Apple banana cherry grape lemon", "apple banana cherry grape ", 80},
      {"Apple banana cherry grape lemon", "apple banana ", 40},
      {"", "anything", 0},
      {"two  spaces", "two spaces", 100},
      {"a b c", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CPPRCheckFrame::CalcMatchRate(c.words, c.recognised), c.rate) << c.words;
}

// The category selects the path through the XML, and the inner element does not always bear the
// category's name: for "read_sentence" the text sits in a "read_chapter" element.
TEST(PPRCheckAnswerReading, RecognisedTextByCategoryAndTaskIds) {
  EXPECT_EQ(CPPRCheckFrame::RecognisedText(
                "read_word", "<xml_result><read_word><rec_paper><read_word content=\"cat\"/></rec_paper></read_word></xml_result>"),
            "cat");
  EXPECT_EQ(CPPRCheckFrame::RecognisedText("read_sentence",
                                           "<xml_result><read_sentence><rec_paper><read_chapter content=\"a b\"/>"
                                           "</rec_paper></read_sentence></xml_result>"),
            "a b");
  // For chapters a space follows each piece of content, hence "a " and not "a". The match rate
  // test uses recognised texts with such a trailing space.
  EXPECT_EQ(CPPRCheckFrame::RecognisedText("read_chapter",
                                           "<xml_result><read_chapter><rec_paper><read_chapter content=\"a\"/>"
                                           "</rec_paper></read_chapter></xml_result>"),
            "a ");
  // A category without a known path and XML that cannot be parsed both give an empty text, not an
  // error.
  EXPECT_EQ(CPPRCheckFrame::RecognisedText("topic", "<xml_result/>"), "");
  EXPECT_EQ(CPPRCheckFrame::RecognisedText("read_word", "<broken"), "");
  // A task id needs exactly three pieces between underscores, with the item id in the middle. Two
  // pieces or four give 0, which callers have to read as "no item".
  EXPECT_EQ(CPPRCheckFrame::ItemIdOfTask("SCORE_42_20261217120000001"), 42);
  EXPECT_EQ(CPPRCheckFrame::ItemIdOfTask("SCORE_42"), 0);
  EXPECT_EQ(CPPRCheckFrame::ItemIdOfTask("SCORE_42_1_2"), 0);
  PPRCheckAnswer a;
  // The content here has no result XML: parsing still succeeds and the field stays empty. A JSON
  // array at the top is refused.
  ASSERT_TRUE(CPPRCheckFrame::ParseAnswer(R"({"id":"x","task":"resultmark","content":{"msgcode":28684}})", a, nullptr));
  EXPECT_EQ(a.msgcode, 28684);
  EXPECT_EQ(a.resultxml, "");
  EXPECT_FALSE(CPPRCheckFrame::ParseAnswer("[1]", a, nullptr));
}

// Item 11 is found by its own Word row. Item 12 has none, so the lookup goes on to section 5 and
// finds the row stored with item 11. Item 99 does not exist and gives an empty text.
TEST_F(PPRCheckFrameTest, ItemWordsFallBackToTheSection) {
  EXPECT_EQ(CPPRCheckFrame::GetItemWords(11), "Apple banana cherry grape lemon");
  EXPECT_EQ(CPPRCheckFrame::GetItemWords(12), "Apple banana cherry grape lemon");
  EXPECT_EQ(CPPRCheckFrame::GetItemWords(99), "");
}

// Timer 10000 ticks every 10 s from "check": 60 s without progress keep the run waiting; the
// first tick at or after 61 s releases it (logged), and the count starts again.
TEST_F(PPRCheckFrameTest, SixtyOneSecondsWithoutAnswersReleaseTheRunAtTheNextTick) {
  ASSERT_NE(Open(), nullptr);
  // A list that ends the run at once: the timer keeps running only while a run is on, so the
  // test drives it by the window's own timer.
  ::SetTimer(Hwnd(), CPPRCheckFrame::kTimerId, CPPRCheckFrame::kTimerPeriodMs, nullptr);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_PAPER_NO, reinterpret_cast<WPARAM>(new CString("P-T")), 0);
  // Progress now: an answer.
  Deliver(Answer("SCORE_11_1", 0, "", "callback"));
  // The paper number at the end of the line is the one last set by the paper number message, here
  // "P-T".
  const std::string line = "pprcheck fail Engine return timeout, paperpubno: P-T";
  // The answer arrives at 0 s and ticks fall at 10, 20 ... 60 s. At the 60 s tick the wait is one
  // second short of the limit.
  harness_->Advance(60000, 1000);
  EXPECT_EQ(Count(Log(), line), 0) << "60 s keep waiting";
  harness_->Advance(1000, 1000);
  EXPECT_EQ(Count(Log(), line), 0) << "61 s: released only at the next tick";
  // This reaches 70 s, the first tick past the limit, where the release happens.
  harness_->Advance(9000, 1000);
  EXPECT_EQ(Count(Log(), line), 1);
  // From 70 s to 120 s there are five more ticks, the last one 50 s after the release and so still
  // below 61 s. Without the restart of the count each of them would log the line again.
  harness_->Advance(50000, 1000);
  EXPECT_EQ(Count(Log(), line), 1) << "the count starts again";
}

// What happens at the end of a run depends on the recheck list: with an entry the window shows the
// list and gives "check" back, with none it goes on to the cloud batch test.
TEST_F(PPRCheckFrameTest, RunEndListsPapersToCheckAgainOrStartsTheCloudBatchTest) {
  ASSERT_NE(Open(), nullptr);
  ::SendMessage(Hwnd(), WM_PPR_CHECK_PAPER_START, 0, 1);
  // Disabled by hand, as a running check leaves it; otherwise the later expectation would hold
  // without the run end doing anything.
  Control("check")->SetEnabled(false);
  Deliver(Answer("SCORE_11_20261217120000001", 28684));
  ::PostMessage(Hwnd(), WM_PPR_CHECK_RUN_END, 0, 0);
  harness_->PumpUntilIdle();
  EXPECT_EQ(boxes_, std::vector<std::string>{"以下试题需要重新检测\nP-A\n"});
  EXPECT_TRUE(Control("check")->IsEnabled());
  EXPECT_TRUE(frames_.engineTests.empty());

  // A new window: nothing to check again, so the cloud batch test starts and "check" stays off.
  Close();
  ASSERT_NE(Open(), nullptr);
  Control("check")->SetEnabled(false);
  ::PostMessage(Hwnd(), WM_PPR_CHECK_RUN_END, 0, 0);
  // The opening of the batch test is waited for with a limit, not expected after a single pump as
  // the box above is.
  ASSERT_TRUE(RunUntil([this] { return !frames_.engineTests.empty(); }, 2000, 10));
  EXPECT_FALSE(Control("check")->IsEnabled());
  EXPECT_EQ(frames_.engineTests[0].first, dir_ + "\\temp\\AICloud_data_file.txt");
  EXPECT_TRUE(frames_.engineTests[0].second) << "the batch test starts at once";
}

// "close" ends the process from any state: in a forked child, which exits with code 0.
TEST_F(PPRCheckFrameTest, CloseEndsTheProgram) {
  ASSERT_NE(Open(), nullptr);
  ::fflush(nullptr);
  // The output buffers are flushed before the fork, since the child gets a copy of them and would
  // write the same text a second time on exit.
  const pid_t child = ::fork();
  if (child == 0) {
    DuiLib::TNotifyUI click;
    click.sType = "click";
    click.pSender = Control("close");
    frame_->Notify(click);
    ::_exit(3);  // not reached when the program is ended
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal does not count as exited, so a crash on the way out fails here.
  // Code 3 would mean that Notify returned.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent can see this line although the child wrote it, because the log is not held in the
  // child's memory alone.
  EXPECT_NE(Log().find("Force close program"), std::string::npos);
}

// Carriage return, line feed and comma each separate, so "\r\n" leaves an empty piece between its
// two characters. Empty pieces are dropped, blanks around a number are trimmed and the order is
// kept.
TEST(PPRCheckPaperList, SeparatorsAndEmptyPieces) {
  struct Case {
    const char* list;
    std::vector<CString> numbers;
  } cases[] = {
      {"P1\r\nP2", {"P1", "P2"}},
      {"P1,P2,,P3,", {"P1", "P2", "P3"}},
      {" P1 \n\nP2", {"P1", "P2"}},
      {"\r\n,,", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CPPRCheckHandler::SplitPaperList(c.list), c.numbers) << c.list;
}

// The run's early ends: each reports its line and ends the run (the window gets 11026).
TEST_F(PPRCheckFrameTest, RunStopsWhenATestRecordingIsMissingWhicheverIsChosen) {
  // The run is started with true, while the end-to-end test passes false to have test_2.wav used.
  // Removing test_2.wav therefore shows that both recordings are required before a run starts, not
  // just the chosen one.
  fs::remove(dir_ + "/load/test_2.wav");
  ASSERT_NE(Open(), nullptr);
  StartRun("P-A", true);
  const std::string expected = "测试音频不存在 " + dir_ + "\\load\\test_2.wav";
  ASSERT_TRUE(RunUntil([&] { return Text("msg") == expected; }, 2000, 10));
  EXPECT_EQ(Count(Log(), "g_use_online_engine"), 0) << "nothing was initialised";
  EXPECT_FALSE(Control("check")->IsEnabled()) << "the run ended with nothing to check again";
}

// The three runs get further one by one: no number at all, then numbers of which none is known,
// then a mix. The engine host is staged first because the second run restarts it.
TEST_F(PPRCheckFrameTest, ListsWithoutKnownPapersEndTheRun) {
  StageScriptedEvalHost("");
  ASSERT_NE(Open(), nullptr);
  StartRun(" , \r\n");
  ASSERT_TRUE(RunUntil([&] { return Text("msg") == "试题号输入错误"; }));
  StartRun("NOPE1\r\nNOPE2");
  ASSERT_TRUE(RunUntil([&] { return Text("msg") == "未找到对应试题"; }));
  EXPECT_NE(::FindWindow(nullptr, "RidiruVI"), nullptr) << "the engine host was restarted";
  // One known paper, one unknown: nothing is checked.
  Exec("insert into ResourceDetail (ResID, PaperPubNo, PaperName, Type) values ('r', 'P-A', 'Paper A', '4')");
  // "P-A" now has its ResourceDetail row and "NOPE3" has none. One unknown number is enough to
  // stop the whole list, the known paper included.
  StartRun("P-A,NOPE3");
  ASSERT_TRUE(RunUntil([&] { return Text("msg") == "若干试题不存在, 请查看日志"; }));
  // The line is logged after the report.
  EXPECT_TRUE(RunUntil([&] { return Log().find("PPRcheck Fail: paper no not existed : NOPE3,") != std::string::npos; }));
}

// Step files of a paper read from its unpacked packages: a missing ppr file counts once in the
// window; the recording steps are counted.
TEST_F(PPRCheckFrameTest, StepFilesAreCheckedAndRecordingStepsCounted) {
  ASSERT_NE(Open(), nullptr);
  paperfix::V2Paper paper = v2test::Paper();
  auto s = std::make_shared<PaperV2::PaperStruct>();
  // This fills the struct with the templates and where they belong under the data folder. Unpack
  // and the reader both work from it, so it has to come first, and the files must be unpacked
  // before ReadPackage.
  CPaperV2Util::ReadSetTemplates((dir_ + "/data").c_str(), paperfix::BuildV2(paper).structs.c_str(), "http://h", "900",
                                 "P", "4", *s);
  v2test::Unpack(paper, *s);
  auto reader = std::make_shared<CPaperV2Reader>();
  ASSERT_TRUE(reader->ReadPackage(s));
  std::vector<ItemCtrlRow> steps;
  std::vector<ItemRow> items;
  reader->BuildItemCtrlRows(1, steps);
  reader->BuildItemRows(1, 1, 1, items);
  int recordSerial = 0;
  for (const ItemCtrlRow& step : steps) {
    if (step.Playtype == "action.record" && recordSerial == 0) recordSerial = step.Serial;
  }
  // Serial 0 stands for "not found" in the loop above. Without this check a paper lacking a
  // recording step would send the checks below after a step that does not exist.
  ASSERT_NE(recordSerial, 0);
  // The row holds no more than the play type and the serial; the ppr path, region and engine type
  // come back through the last three arguments, looked up with the reader.
  PaperItemRow record;
  record.Control.PlayType = "action.record";
  record.Control.Serial = recordSerial;
  CString ppr, region, engineType;
  CPPRCheckHandler::CheckItemFiles("P-A", record, Hwnd(), reader, ppr, region, engineType);
  EXPECT_EQ(frame_->MissingFiles(), 0);
  EXPECT_EQ(region, "gd");
  EXPECT_EQ(engineType, "RidiruVI");
  // The path to delete is the one the first call returned. It is resolved to the host's file
  // system before the removal.
  fs::remove(win::ResolvePath(ppr.str()));
  // Emptied so that the path compared with the log below can come from the second call alone.
  ppr.Empty();
  CPPRCheckHandler::CheckItemFiles("P-A", record, Hwnd(), reader, ppr, region, engineType);
  EXPECT_EQ(frame_->MissingFiles(), 1);
  EXPECT_NE(Log().find("PPRcheck Fail[file not exists] " + ppr.str()), std::string::npos);
  // Neither a step of another play type nor an empty path counts as a missing file, so the total
  // stays at 1.
  PaperItemRow other;
  other.Control.PlayType = "text";
  CPPRCheckHandler::CheckItemFiles("P-A", other, Hwnd(), reader, ppr, region, engineType);
  CPPRCheckHandler::CheckFileExists("", Hwnd());
  EXPECT_EQ(frame_->MissingFiles(), 1);
  // The count goes by rows: the same recording row given twice counts as 2, and the "text" row
  // adds nothing.
  EXPECT_EQ(CPPRCheckHandler::CountRecordSteps({record, other, record}), 2);
}

// Both sends have identical arguments and follow each other directly, so the ids must differ by
// something besides the item id. Answers are matched to tasks by id, and a shared one would mix up
// two descriptions.
TEST_F(PPRCheckFrameTest, TwoTasksNeverShareAnId) {
  std::vector<std::string> received;
  wintest::Handler engineFn = [&received](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_COPYDATA) {
      // The text is copied inside the handler because the data of a WM_COPYDATA message is valid
      // only while the message is being processed.
      received.push_back(win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(l)));
      return 1;
    }
    return ::DefWindowProc(h, m, w, l);
  };
  HWND engine = wintest::MakeWindow(&engineFn, "EngineProbe", nullptr, 0);
  CString first, second;
  CPPRCheckHandler::SendDomark(nullptr, engine, "a.ppr", 7, "t.wav", "read_word", "gd", "PPRCheck", first, nullptr);
  CPPRCheckHandler::SendDomark(nullptr, engine, "a.ppr", 7, "t.wav", "read_word", "gd", "PPRCheck", second, nullptr);
  ::DestroyWindow(engine);
  EXPECT_NE(first, second);
  EXPECT_EQ(CPPRCheckFrame::ItemIdOfTask(first.str()), 7);
  ASSERT_EQ(received.size(), 2u);
  cJSON* task = cJSON_Parse(received[0].c_str());
  ASSERT_NE(task, nullptr);
  // The id handed back to the caller is the same one the engine received; without that an answer
  // could not be traced to its task.
  EXPECT_STREQ(cJSON_GetObjectItem(task, "id")->valuestring, first.GetString());
  EXPECT_STREQ(cJSON_GetObjectItem(task, "task")->valuestring, "domark");
  EXPECT_STREQ(cJSON_GetObjectItem(task, "sender")->valuestring, "PPRCheck");
  EXPECT_STREQ(cJSON_GetObjectItem(task, "cancancel")->valuestring, "1");
  const cJSON* content = cJSON_GetObjectItem(task, "content");
  EXPECT_STREQ(cJSON_GetObjectItem(content, "wavefile")->valuestring, "t.wav");
  EXPECT_STREQ(cJSON_GetObjectItem(content, "pprfile")->valuestring, "a.ppr");
  EXPECT_STREQ(cJSON_GetObjectItem(content, "region")->valuestring, "gd");
  cJSON_Delete(task);
}

}  // namespace

namespace {

// The cloud task file: one element per recording step with a resource id and per engine
// version; the regions of every paper of the run; an older file is replaced.
TEST_F(PPRCheckFrameTest, CloudTaskFileHoldsEveryPapersRegionsAndReplacesAnOldOne) {
  Exec("insert into Paper (PaperID, Publish_no) values (2, 'P-B')");
  // Publish_no and Publish_xh are the pair that the service's "entity_id" and "order" are matched
  // against: "e1" and "1" lead to "R11".
  Exec("update Item set Publish_no = 'e1', Publish_xh = '1' where ItemID = 11");
  Exec("update Item set Publish_no = 'e1', Publish_xh = '2' where ItemID = 12");
  Exec("insert into Item (ItemID, PaperID, SecID, Category, PublishID, Publish_no, Publish_xh) "
       "values (21, 2, 6, 'read_sentence', 'e2_1', 'e2', '1')");
  // The play type decides which steps get into the file. "e1_2" is a "view.html" step, so it stays
  // out although the service returns "R12" for it.
  for (const char* step : {"e1_1", "e2_1"}) {
    Exec("insert into ItemCtrl (PublishID, Playtype) values ('" + std::string(step) + "', 'action.record')");
  }
  Exec("insert into ItemCtrl (PublishID, Playtype) values ('e1_2', 'view.html')");
  testutil::WriteText(dir_ + "/test.ini", "[AICloud]\nbatch_test_engine_list=v1,v2\n");
  // One reply per paper, used in the order of the list: the first serves "P-A", the second "P-B".
  service_->Script("g/set/ppr-res",
                   {ServiceReply::Ok(R"({"batch":[{"entity_id":"e1","order":1,"res_id":"R11","mark_type":""},)"
                                     R"({"entity_id":"e1","order":2,"res_id":"R12","mark_type":"m"}]})"),
                    ServiceReply::Ok(R"({"batch":[{"entity_id":"e2","order":1,"res_id":"","mark_type":"x"}]})")});
  fs::create_directories(dir_ + "/temp");
  // Were the new array added after the old text, the file would begin with "x" and the parse below
  // would fail.
  testutil::WriteText(dir_ + "/temp/AICloud_data_file.txt", std::string(5000, 'x'));

  auto handler = std::make_shared<CPPRCheckHandler>(WindowOpeners(&frames_), SignedRequests(nullptr), nullptr, nullptr,
                                                    nullptr);
  handler->Configure(0, "PPRCheck", "P-A\r\nP-B", nullptr);
  // Regions are kept by paper and step together. Both papers record one for "e1_1", and if the
  // step alone were the key, the second call would replace "gd".
  handler->RecordStepRegion("P-A", "e1_1", "gd");
  handler->RecordStepRegion("P-B", "e1_1", "other paper's step");
  handler->BuildCloudBatchFile();
  harness_->PumpUntilIdle();

  const std::string text = testutil::ReadText(dir_ + "/temp/AICloud_data_file.txt");
  cJSON* tasks = cJSON_Parse(text.c_str());
  ASSERT_TRUE(cJSON_IsArray(tasks)) << text;
  // e1_1 twice (two engine versions); e1_2 is no recording step; e2_1 has no resource id.
  ASSERT_EQ(cJSON_GetArraySize(tasks), 2);
  // The loop below walks the members in file order, so order is checked as well as names, and each
  // value must be a string, the time included. The limit of 7 keeps an extra member from reading
  // past this array.
  const char* members[] = {"category", "region", "wav", "res_id", "account", "engine_version", "time"};
  std::int64_t lastTime = 0;
  for (int i = 0; i < 2; ++i) {
    const cJSON* task = cJSON_GetArrayItem(tasks, i);
    int m = 0;
    for (const cJSON* member = task->child; member != nullptr; member = member->next, ++m) {
      ASSERT_LT(m, 7);
      EXPECT_STREQ(member->string, members[m]);
      EXPECT_TRUE(cJSON_IsString(member));
    }
    EXPECT_STREQ(cJSON_GetObjectItem(task, "category")->valuestring, "read_chapter") << "the item's, as no mark type";
    EXPECT_STREQ(cJSON_GetObjectItem(task, "region")->valuestring, "gd");
    EXPECT_EQ(std::string(cJSON_GetObjectItem(task, "wav")->valuestring), dir_ + "\\load\\test.wav");
    EXPECT_STREQ(cJSON_GetObjectItem(task, "res_id")->valuestring, "R11");
    // The account is the paper number, an underscore and the step's key, which is how the
    // end-to-end test tells the papers apart by prefix.
    EXPECT_STREQ(cJSON_GetObjectItem(task, "account")->valuestring, "P-A_e1_1");
    EXPECT_STREQ(cJSON_GetObjectItem(task, "engine_version")->valuestring, i == 0 ? "v1" : "v2");
    const std::int64_t time = std::atoll(cJSON_GetObjectItem(task, "time")->valuestring);
    // Each element needs a later time than the one before, even though both are built in the same
    // call.
    EXPECT_GT(time, lastTime);
    lastTime = time;
  }
  cJSON_Delete(tasks);
  EXPECT_NE(Log().find("pprcheck fail, e2_1 no ppr res id found"), std::string::npos);
  // The step without a resource id is logged and left out, but it does not keep the batch test
  // from opening, once for both papers.
  ASSERT_EQ(frames_.engineTests.size(), 1u);
  EXPECT_TRUE(frames_.engineTests[0].second);
}

}  // namespace
