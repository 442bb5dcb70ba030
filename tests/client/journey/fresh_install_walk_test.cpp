// The walk of every module from a fresh installation, as a newcomer takes it (the journey from
// nothing's fixture, tests/client/journey/testutil/fresh_install_journey.h: real X input, the demo school
// as scripts/run.sh serves it, outside hosts refused, no unasked message box): the school's
// new-homework notice opening its homework's page, the study centre before any practice, the read-aloud paper's mock test and its row's stars and icon against its
// score, the study centre after it (the mock test counted, a predicted score), the class's reading
// homework answered and done after 刷新 with its stars against its score, a one-word essay marked
// by what it is, the textbook unit's listening paper answered (each recording with its file name)
// and no longer new once the unit is opened again, a classroom lesson opened and no longer new,
// then a sign-out and in again (the client's restart): the homework still done, the study centre
// still counting, the homework's paper opened again with its answers kept; last the
// sentence-by-sentence follow homework's 逐句跟读 opened. Every step checks that the client still runs. Minutes long: CTest
// label "slow" (journey_FreshInstallWalk).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/client/journey/testutil/fresh_install_journey.h"

namespace journey {
namespace {

constexpr const char* kHomeworkPage = "HomeworkHomePageFrame";
constexpr const char* kEssay = "EssayPraticeWnd";
constexpr const char* kListList = "ListenListFrame";
constexpr const char* kListen = "NorvVekListen";
constexpr const char* kLesson = "NorvaneClassroomMainFrame";
constexpr const char* kFollowStudy = "UIFollowFrameWnd";
constexpr const char* kFollowPractice = "FollowItemFrameWnd";
constexpr const char* kFollowResult = "UIFollowResultWnd";

// The half stars a score rate (percent) earns and the icon's colour, as lists and cards show them:
// 10 from 95 %, else one a tenth; red below 60 %, orange below 80 %, green from there.
int HalfStars(double rate) { return rate > 95 ? 10 : static_cast<int>((rate + 0.00001) / 10); }
std::string IconColour(double rate) { return rate + 0.00001 < 60 ? "Red" : rate + 0.00001 < 80 ? "Orange" : "Green"; }

class FreshInstallWalk : public FreshInstallJourney {
 protected:
  FreshInstallWalk() { name_ = "walk"; }

  // A step of the walk: true when it ran to its end. A check that fails within a step does not
  // stop the walk (each module is still tried); a step that could not go on does.
  bool Walked(const std::string& name, const std::function<void()>& body) {
    bool ended = false;
    Step(name, [&] {
      body();
      ended = !::testing::Test::HasFatalFailure();
    });
    return ended;
  }

  // Every step: the client still runs (no crash), beside the journey's own checks; the last step
  // ends it on purpose.
  void AfterStep() override {
    FreshInstallJourney::AfterStep();
    if (step_ == "exit") return;
    EXPECT_FALSE(client_.Ended() && Others().empty()) << "the client ended: " << client_.HowItEnded();
  }

  // The text of the first shown control named `name` after the one whose text is `title`, in the
  // main window's order (the study centre's entries: a title, then its count).
  static std::string After(const Report& r, const std::string& title, const std::string& name) {
    const Frame* main = r.FrameOf(kMain);
    if (main == nullptr) return "";
    bool titled = false;
    for (const Control& c : main->controls) {
      if (c.text == title) titled = true;
      if (titled && c.name == name && !c.Empty()) return c.text;
    }
    return "";
  }
  // The number in an image's name ("ListItem\Icon_Star_7.png" -> 7), -1 without one.
  static int NumberIn(const std::string& image) {
    const size_t us = image.rfind('_');
    return us == std::string::npos ? -1 : std::atoi(image.c_str() + us + 1);
  }
  // A paper's rate: its stored answers' points over their full marks (percent).
  double Rate(const std::string& paper, const char* table = "HistoryScore") const {
    const std::string of = std::string(" from ") + table + " where PaperID = (select PaperID from Paper where Publish_no = '" +
                           paper + "')";
    const double full = std::atof(Sql("select sum(MaxScore)" + of).c_str());
    return full > 0 ? std::atof(Sql("select sum(Score)" + of).c_str()) * 100 / full : 0;
  }
  // The study centre's page: its mock-test progress and its predicted score's label.
  void StudyCentre(const std::string& progress, bool predicted) {
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    Report r;
    std::string shown, prediction;
    const bool ok = WaitFor(
        [&](const Report& rep) {
          // The mock-test column's progress: the first "进度" after its name.
          shown.clear();
          bool column = false;
          for (const Control& c : rep.FrameOf(kMain) != nullptr ? rep.FrameOf(kMain)->controls : std::vector<Control>{}) {
            column = column || (c.name == "module_name" && c.text == "模拟考试");
            if (column && shown.empty() && c.text.rfind("进度: ", 0) == 0) shown = c.text;
          }
          prediction = After(rep, "初二英语听说预测分", "LblCount");
          const bool number = !prediction.empty() && prediction.find_first_not_of("0123456789") == std::string::npos;
          return shown == progress && (predicted ? number : prediction == "练习次数太少，暂无预测分");
        },
        30000, &r);
    EXPECT_TRUE(ok) << "the study centre shows \"" << shown << "\" and the prediction \"" << prediction << "\", not \""
                    << progress << "\" and " << (predicted ? "a predicted score" : "none yet") << ":\n"
                    << r.Texts();
    Shot("study-centre");
  }
  // The homework tab, on one of its lists ("Homework_ToBeDone", "Homework_Completed").
  void HomeworkList(const char* list) {
    ASSERT_TRUE(Click("Homework", kMain)) << Query().Texts();
    ASSERT_TRUE(Click(list, kMain)) << Query().Texts();
    Desktop::Pause(500);
  }
  // The homework to do named so opens on its page (its paper downloaded first when it has one).
  void OpenHomework(const std::string& name) {
    HomeworkList("Homework_ToBeDone");
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report& rep) { return rep.ShowsText(name); }, 30000, &r)) << r.Texts();
    int row = -1;
    for (int n = 0; r.Nth("Homework_Name", kMain, n) != nullptr; ++n) {
      if (r.Nth("Homework_Name", kMain, n)->text == name) row = n;
    }
    ASSERT_GE(row, 0) << r.Texts();
    ASSERT_TRUE(ClickNth("Homework_WorkItem", kMain, row));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kHomeworkPage); }, 60000, &r)) << r.Texts();
  }
  // The homework card whose name is `name` shows its score with stars by its rate.
  void DoneCard(const std::string& name, double rate) {
    Report r;
    std::string rows;
    const bool listed = WaitFor(
        [&](const Report& rep) {
          rows.clear();
          for (int n = 0; rep.Nth("Homework_Name", kMain, n) != nullptr; ++n) rows += rep.Nth("Homework_Name", kMain, n)->text + "; ";
          return rows.find(name) != std::string::npos;
        },
        30000, &r);
    ASSERT_TRUE(listed) << "the completed list holds " << rows << "\n" << r.Texts();
    const Control* score = r.Find("Homework_Score", kMain);
    ASSERT_NE(score, nullptr) << r.Texts();
    EXPECT_NE(score->text.find("分"), std::string::npos) << "the card shows no score: " << score->text;
    double stars = 0;
    for (int i = 1; i <= 5; ++i) {
      const Control* star = r.Find("Homework_ItemStar" + std::to_string(i), kMain);
      if (star == nullptr) continue;
      stars += star->image.find("Star_On") != std::string::npos ? 1 : star->image.find("Star_Half") != std::string::npos ? 0.5 : 0;
    }
    EXPECT_EQ(static_cast<int>(stars * 2), HalfStars(rate)) << "stars " << stars << " for a rate of " << rate << " %";
    Shot("homework-done");
  }
};

TEST_F(FreshInstallWalk, EveryModuleAsAStudentMeetsIt) {
  if (!FullJourney()) GTEST_SKIP() << "the walk of every module runs with VEK_JOURNEY=full (journey_FreshInstallWalk)";
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(HasFatalFailure());
  // The school's new-homework notice as the student meets it: the title bar's 消息, the notice
  // 新作业 and a click on it open the homework's own page.
  if (!Walked("new-homework-notice", [&] {
    ASSERT_TRUE(Click("Main_Message", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("MessageFrame") && rep.ShowsText("新作业"); }, 20000, &r))
        << "the message window lists no notice:\n" << r.Texts();
    ASSERT_TRUE(Click("BtnDetail", "MessageFrame")) << r.Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kHomeworkPage) && !rep.Has("MessageFrame"); }, 60000, &r))
        << "the notice opened no homework page:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("Unit 3 朗读作业")) << r.Texts();
    Shot("new-homework-notice");
    ASSERT_TRUE(Click("BtnClose", kHomeworkPage));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kHomeworkPage); }, 20000, &r)) << r.Texts();
  })) return;
  if (!Walked("study-centre-before", [&] { StudyCentre("进度: 0/3", false); })) return;

  // The read-aloud paper's mock test, and its row on the home page: its icon and stars by the
  // rate of its score.
  MockTest("5001", 2, 5);
  ASSERT_FALSE(HasFatalFailure());
  if (!Walked("catalogue-stars", [&] {
    ASSERT_NO_FATAL_FAILURE(CloseTheItemWindow());
    ASSERT_TRUE(Click("Homepage", kMain, 30000)) << Query().Texts();
    const double rate = Rate("5001");
    Report r;
    WaitFor([&](const Report& rep) { return InRow(rep, "Examine_WorkItem_5001", "ItemStar") != nullptr; }, 20000, &r);
    const Control* stars = InRow(r, "Examine_WorkItem_5001", "ItemStar");
    ASSERT_NE(stars, nullptr) << "the paper's row shows no stars:\n" << r.Texts();
    EXPECT_EQ(NumberIn(stars->image), HalfStars(rate)) << stars->image << " for a rate of " << rate << " %";
    const Control* icon = InRow(r, "Examine_WorkItem_5001", "SortListItem");
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->image.find(IconColour(rate)), std::string::npos) << icon->image << " for a rate of " << rate << " %";
    Shot("catalogue-stars");
  })) return;
  if (!Walked("study-centre-after-the-mock-test", [&] { StudyCentre("进度: 1/3", true); })) return;

  // The class's reading homework: its page, its paper played to its scores.
  if (!Walked("homework-open", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenHomework("Unit 3 朗读作业"));
    Report r;
    ASSERT_TRUE(Click("BtnPractice", kHomeworkPage)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kExam); }, 60000, &r)) << "no item window:\n" << r.Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("PlayBtn", kExam) != nullptr; }, 20000, &r)) << r.Texts();
  })) return;
  StartThePaper();
  ASSERT_FALSE(HasFatalFailure());
  if (!Walked("homework-scored", [&] {
    // The homework's three answers scored; its one section's score in the item list (a homework
    // shows no paper total).
    Report r;
    ASSERT_TRUE(WaitFor(
        [&](const Report& rep) {
          const Control* score = rep.Find("Score", kExam);
          return score != nullptr && !score->text.empty() && !rep.Has("CLoadingScoreWnd") &&
                 SqlInt("select count(*) from HistoryScore_HW where PaperID = (select PaperID from Paper where "
                        "Publish_no = '5101') and Score > 0") == 3;
        },
        100000, &r))
        << "the homework's answers were not all scored:\n" << r.Texts() << SqlRows("select ItemID, Score from HistoryScore_HW");
    Desktop::Pause(1500);
  })) return;
  double homeworkRate = 0;
  if (!Walked("homework-refreshed", [&] {
    homeworkRate = Rate("5101", "HistoryScore_HW");
    // Three right readings, scored as such (reached 91 %: 4.86, 4.26 and 4.63 of 5).
    EXPECT_GE(homeworkRate, 75) << SqlRows("select ItemID, Score, MaxScore from HistoryScore_HW");
    // Its answers reach the school, which then counts the homework done.
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report&) { return SqlInt("select count(*) from RecDataForUpload where HomeworkID = '7001' and IsUploadRec = 0") == 0; },
                        90000, &r))
        << SqlRows("select Entity_Id, IsUploadRec, IsMissed from RecDataForUpload");
    // The homework's notice over its whole window (the congratulation, or the pass line's) goes
    // first: it closes by itself, or the student closes it.
    auto notice = [](const Report& rep) { return rep.Has("NorvaneHomeworkResultFrame") || rep.Has("HomeworkFailFrame"); };
    if (!WaitFor([&](const Report& rep) { return !notice(rep); }, 5000, &r)) {
      for (const char* frame : {"NorvaneHomeworkResultFrame", "HomeworkFailFrame"}) {
        if (r.Has(frame)) Click("BtnClose", frame);
      }
      ASSERT_TRUE(WaitFor([&](const Report& rep) { return !notice(rep); }, 10000, &r)) << r.Texts();
    }
    ASSERT_TRUE(Click("Common_CloseBtn", kExam)) << Query().Texts();
    WaitFor([](const Report& rep) { return !rep.Has(kExam); }, 20000, &r);
    if (r.Has(kHomeworkPage)) ASSERT_TRUE(Click("BtnClose", kHomeworkPage));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kMain) && !rep.Has(kHomeworkPage); }, 20000, &r)) << r.Texts();
    HomeworkList("Homework_ToBeDone");
    ASSERT_TRUE(Click("Homework_Refresh", kMain)) << Query().Texts();
    // Done: off the list of homework to do, on the completed list with its score.
    EXPECT_TRUE(WaitFor([](const Report& rep) { return !rep.ShowsText("Unit 3 朗读作业"); }, 20000, &r))
        << "the finished homework is still to do:\n" << r.Texts();
    HomeworkList("Homework_Completed");
    ASSERT_NO_FATAL_FAILURE(DoneCard("Unit 3 朗读作业", homeworkRate));
  })) return;

  // A one-word essay: marked by what it is, far below the full marks; the essay no longer new.
  if (!Walked("essay-one-word", [&] {
    ASSERT_TRUE(Click("Homepage", kMain, 30000)) << Query().Texts();
    ASSERT_NO_FATAL_FAILURE(OpenModule("Essay", "HorLstEssay"));
    ASSERT_TRUE(ClickNth("btnPratice", kMain, 0)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("btnPratice", kEssay) != nullptr || rep.Find("edPratice", kEssay) != nullptr; },
                        30000, &r))
        << r.Texts();
    if (r.Find("edPratice", kEssay) == nullptr || r.Find("edPratice", kEssay)->Empty()) ASSERT_TRUE(Click("btnPratice", kEssay));
    ASSERT_TRUE(WaitFor([](const Report& rep) { const Control* e = rep.Find("edPratice", kEssay); return e != nullptr && !e->Empty(); }, 10000, &r));
    ASSERT_TRUE(TypeInto("edPratice", kEssay, "Friend"));
    ASSERT_TRUE(WaitFor([](const Report& rep) { const Control* s = rep.Find("btnSubmit", kEssay); return s != nullptr && !s->Disabled(); }, 10000, &r));
    ASSERT_TRUE(Click("btnSubmit", kEssay));
    fake::EssayMarkResult mark;
    ASSERT_TRUE(WaitFor([&](const Report&) { return school_->EssayMarkOf("demo-essay-1", &mark); }, 60000, &r)) << r.Texts();
    EXPECT_LT(mark.point, 10) << "a one-word essay";
    std::printf("[journey %s] one-word essay marked %.0f of %.0f\n", Name().c_str(), mark.point, mark.total);
    // The window stores the attempt's mark, the one the school gave.
    EXPECT_TRUE(WaitFor([&](const Report&) {
      return std::atof(Sql("select Point from essay where EssayID = '8101'").c_str()) == mark.point;
    }, 60000, &r)) << SqlRows("select EssayID, Point, SeqID from essay");
    ASSERT_TRUE(Click("btnClose", kEssay));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kEssay); }, 30000, &r)) << r.Texts();
    // The essay tab again: the essay written no longer new, the other still.
    ASSERT_TRUE(Click("Homepage", kMain, 30000)) << Query().Texts();
    ASSERT_NO_FATAL_FAILURE(OpenModule("Essay", "HorLstEssay"));
    EXPECT_TRUE(WaitFor([](const Report& rep) {
      return rep.ShowsText("My Best Friend") && InRow(rep, "lbTitle", "New") == nullptr && rep.Find("New", kMain) != nullptr;
    }, 20000, &r)) << "the essay written still reads new:\n" << r.Texts();
    Shot("essay-marked");
  })) return;

  // The textbook unit's listening paper, on the route a fresh installation has: each item
  // recorded into a file of its own name, heard, scored; the paper no longer new.
  if (!Walked("listening", [&] {
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnWorkItem", kMain, 1) != nullptr; }, 30000, &r)) << r.Texts();
    ASSERT_TRUE(ClickNth("BtnWorkItem", kMain, 1));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Action", kListList) != nullptr; }, 30000, &r)) << r.Texts();
    ASSERT_TRUE(Click("Action", kListList));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kListen); }, 60000, &r)) << r.Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    ASSERT_TRUE(Click("TreeChild_1", kListen)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* start = rep.Find("btnStartRecord", kListen);
      return start != nullptr && !start->Empty() && !start->Disabled();
    }, 30000, &r)) << r.Texts();
    ASSERT_TRUE(Click("btnStartRecord", kListen));
    // The student reads, then submits the recording.
    WaitFor([](const Report& rep) { const Control* g = rep.Find("RecordStopGif", kListen); return g != nullptr && !g->Empty(); }, 20000, &r);
    Desktop::Pause(4000);
    const Report now = Query();  // the controls found point into the report
    if (const Control* stop = now.Find("RecordStopBtn", kListen); stop != nullptr && !stop->Empty()) Click("RecordStopBtn", kListen);
    // The recording's file is named by its item (the listening window's record step).
    const std::string log = LogTail(1 << 30);
    const size_t at = log.rfind("sType=action.record");
    const size_t line = at == std::string::npos ? std::string::npos : log.rfind('\n', at);
    ASSERT_NE(at, std::string::npos) << LogTail(30);
    const std::string step = log.substr(line + 1, at - line - 1);
    EXPECT_EQ(step.find("sFileName=,"), std::string::npos) << "a recording without a file name: " << step;
    EXPECT_TRUE(WaitFor([&](const Report&) {
      return SqlInt("select count(*) from HistoryScore where PaperID = (select PaperID from Paper where Publish_no = '5201') and Score > 0") > 0;
    }, 90000, &r)) << "the listening answer was not heard:\n" << SqlRows("select ItemID, Score from HistoryScore") << LogTail(20);
    // A right reading, scored as one (reached 4.32 of 5).
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = (select PaperID from Paper where Publish_no = "
                     "'5201') and Score >= 0.75 * MaxScore"),
              1)
        << SqlRows("select ItemID, Score, MaxScore from HistoryScore");
    ASSERT_TRUE(Click("Common_CloseBtn", kListen)) << Query().Texts();
    // The unit's list comes back, drawn from the papers as stored: the paper half done.
    EXPECT_TRUE(WaitFor([](const Report& rep) {
      const Control* score = rep.Find("Score", kListList);
      return !rep.Has(kListen) && rep.Find("Action", kListList) != nullptr && score != nullptr && score->text == "已完成50%";
    }, 30000, &r)) << r.Texts();
    ASSERT_TRUE(Click("CloseBtn", kListList)) << r.Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kListList); }, 20000, &r)) << r.Texts();
    // Its answer reaches the school; the unit opened again lists the paper as the school does:
    // worked on, no longer new.
    ASSERT_TRUE(WaitFor([&](const Report&) {
      return SqlInt("select count(*) from RecDataForUpload where Entity_Id like '5201%' and IsUploadRec = 0") == 0;
    }, 90000, &r)) << SqlRows("select Entity_Id, IsUploadRec, IsMissed from RecDataForUpload");
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnWorkItem", kMain, 1) != nullptr; }, 30000, &r)) << r.Texts();
    Desktop::Pause(1000);  // the page redrawn after the practice
    ASSERT_TRUE(ClickNth("BtnWorkItem", kMain, 1));
    EXPECT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Action", kListList) != nullptr && rep.Find("New", kListList) == nullptr; },
                        30000, &r))
        << "the answered paper still reads new:\n" << r.Texts();
    Shot("listening-list");
    ASSERT_TRUE(Click("CloseBtn", kListList)) << Query().Texts();
  })) return;

  // A classroom lesson opened and left: no longer new in its list.
  if (!Walked("classroom", [&] {
    ASSERT_TRUE(Click("Homepage", kMain, 30000)) << Query().Texts();
    ASSERT_NO_FATAL_FAILURE(OpenModule("ListenClass", "ListenClass_List"));
    Report r = Query();
    ASSERT_NE(r.Find("New", kMain), nullptr) << "no lesson reads new before:\n" << r.Texts();
    ASSERT_TRUE(Click("ListenClass_WorkItem_8101", kMain)) << r.Texts();
    WaitFor([](const Report& rep) { return rep.Has("DownloadFrame"); }, 10000, &r);
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kLesson); }, 60000, &r)) << "no lesson window:\n" << r.Texts();
    Desktop::Pause(3000);
    Shot("lesson");
    ASSERT_TRUE(Click("CloseBtn", kLesson)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kLesson) && rep.Has(kMain); }, 30000, &r)) << r.Texts();
    ASSERT_TRUE(Click("Homepage", kMain, 30000));
    ASSERT_NO_FATAL_FAILURE(OpenModule("ListenClass", "ListenClass_List"));
    EXPECT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("New", kMain, 1) == nullptr; }, 20000, &r))
        << "the lesson opened still reads new:\n" << r.Texts();
  })) return;

  // The client starts again (a sign-out and in): the homework still done, the study centre still
  // counting, the homework's paper opened again with its answers kept.
  if (!Walked("sign-out", [&] { SignOut(); })) return;
  if (!Walked("sign-in-again", [&] { SignInAgain("13800000001", "demo1234", 2); })) return;
  if (!Walked("after-the-restart", [&] {
    HomeworkList("Homework_Completed");
    ASSERT_NO_FATAL_FAILURE(DoneCard("Unit 3 朗读作业", homeworkRate));
    const int kept = SqlInt("select count(*) from HistoryScore_HW where PaperID = (select PaperID from Paper where Publish_no = '5101')");
    Report r = Query();
    ASSERT_TRUE(ClickNth("Homework_WorkItem", kMain, 0)) << r.Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kHomeworkPage); }, 60000, &r)) << r.Texts();
    Desktop::Pause(1500);
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore_HW where PaperID = (select PaperID from Paper where Publish_no = '5101') and Score > 0"),
              std::max(kept, 3))
        << "opening the done homework lost its answers:\n" << SqlRows("select ItemID, Score from HistoryScore_HW") << LogTail(20);
    ASSERT_TRUE(Click("BtnClose", kHomeworkPage));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kMain) && !rep.Has(kHomeworkPage); }, 20000, &r)) << r.Texts();
    StudyCentre("进度: 1/3", true);
  })) return;

  // The sentence-by-sentence follow homework: its page, 开始作业, 逐句跟读.
  if (!Walked("follow-homework", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenHomework("逐句跟读作业 Our Classroom"));
    Report r;
    ASSERT_TRUE(Click("BtnPractice", kHomeworkPage)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("BtnAction", kFollowStudy) != nullptr; }, 40000, &r)) << r.Texts();
    // 逐句跟读: the practice page plays each sentence and hears the student's reading after it.
    ASSERT_TRUE(Click("BtnAction", kFollowStudy)) << Query().Texts();
    EXPECT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kFollowPractice); }, 20000, &r)) << "no practice page:\n" << r.Texts();
    Desktop::Pause(3000);
    Shot("follow-practice");
  })) return;
  if (!Walked("follow-homework-result", [&] {
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("LabTotalScore", kFollowResult) != nullptr; }, 120000, &r))
        << "no result page:\n" << r.Texts();
    Desktop::Pause(1500);
    r = Query();
    // A sentence read well shows its words in the colours of their scores, not all in red.
    const Frame* result = r.FrameOf(kFollowResult);
    int rows = 0, good = 0;
    std::string score;
    for (const Control& c : result->controls) {
      if (c.name == "TxtFollowItemScore") score = c.text;
      if (c.name != "TxtFollowItemContent") continue;
      ++rows;
      // (The score is drawn in a font of its own: "{f 4}95{/f}".)
      const int points = std::atoi(Unmarked(score).c_str());
      if (points < 80) continue;
      ++good;
      EXPECT_NE(c.text.find("{c #"), std::string::npos) << c.text;
      size_t words = 0, red = 0;
      for (size_t at = c.text.find("{c #"); at != std::string::npos; at = c.text.find("{c #", at + 1)) {
        ++words;
        red += c.text.compare(at, 11, "{c #F2517E}") == 0 || c.text.compare(at, 11, "{c #FA4F4F}") == 0;
      }
      EXPECT_LT(red, words) << "a sentence of " << points << " 分 with every word red: " << c.text;
    }
    EXPECT_EQ(rows, 3) << r.Texts();
    std::printf("[journey %s] follow homework: %d sentences, %d of 80 分 or more\n", Name().c_str(), rows, good);
    // Each a right reading, on the speech network's evidence (reached 93-96).
    EXPECT_EQ(good, rows) << r.Texts();
    // Back to the main window.
    ASSERT_TRUE(Click("BtnClose", kFollowResult)) << r.Texts();
    for (const char* frame : {kFollowPractice, kFollowStudy, kHomeworkPage}) {
      WaitFor([&](const Report& rep) { return !rep.Has(kFollowResult); }, 10000, &r);
      if (!Query().Has(frame)) continue;
      Click("BtnClose", frame, 5000);
      if (Query().Find("OKButton", "ConfirmFrame") != nullptr) Click("OKButton", "ConfirmFrame");
      WaitFor([&](const Report& rep) { return !rep.Has(frame); }, 15000, &r);
    }
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kMain); }, 20000, &r)) << r.Texts();
  })) return;
  Exit();
}

}  // namespace
}  // namespace journey
