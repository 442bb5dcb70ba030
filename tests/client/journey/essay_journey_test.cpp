// The essay journey through the staged program against the demo school, by real X input
// (tests/client/journey/testutil/journey.h): the home page's essay entry, the essay tab's list, an
// essay with two topics opened in its window, the second topic chosen, the essay typed and
// submitted, marked by the demo service, and the mark shown in the list; and the homework tab's
// essay homework written and marked, its mark kept with the homework. The installation names no
// marking host: the marking poll and the result page are the demo service's, as the deployment's
// own service.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kEssay = "EssayPraticeWnd";
constexpr const char* kHomeworkPage = "HomeworkHomePageFrame";

class EssayJourney : public StudentJourney {
 protected:
  EssayJourney() { name_ = "essay"; }

  // Opens the writing panel of the essay window ("btnPratice") and waits for its edit box.
  void StartWriting() {
    ASSERT_TRUE(Click("btnPratice", kEssay));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* edit = rep.Find("edPratice", kEssay);
      return edit != nullptr && !edit->Empty();
    }, 10000, &r)) << r.Texts();
  }
  // Types the essay; the submit button is enabled by its words.
  void TypeTheEssay(const std::string& text) {
    ASSERT_TRUE(TypeInto("edPratice", kEssay, text));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* submit = rep.Find("btnSubmit", kEssay);
      return submit != nullptr && !submit->Disabled();
    }, 10000, &r)) << r.Texts();
  }
  // Submits the essay and waits for its marking request at the service.
  void SubmitForMarking() {
    ASSERT_TRUE(Click("btnSubmit", kEssay));
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report&) { return !school_->Service().Calls("m/composition/mark").empty(); }, 30000, &r))
        << "the essay was not marked:\n" << r.Texts();
  }
  // The school's mark of the first attempt, as it marked the text (its rubric: a short essay gets
  // a share of the full marks).
  double SchoolMark() {
    fake::EssayMarkResult mark;
    EXPECT_TRUE(school_->EssayMarkOf("demo-essay-1", &mark)) << "the school marked no attempt";
    EXPECT_FALSE(mark.mismatch) << mark.message;
    EXPECT_GT(mark.point, 0);
    EXPECT_LT(mark.point, mark.total) << "a short essay of the eighty words asked";
    return mark.point;
  }
  // The service's traffic holds a request that begins so.
  bool Traffic(const std::string& request) {
    std::lock_guard<std::mutex> lock(trafficLock_);
    for (const std::string& line : traffic_) {
      if (line.rfind(request, 0) == 0) return true;
    }
    return false;
  }

  double mark_ = 0;  // the school's mark of the essay
};

TEST_F(EssayJourney, AnEssayIsWrittenOnItsSecondTopicSubmittedAndMarked) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("essay-tab", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenModule("Essay", "HorLstEssay"));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("A Day Out"); }, 20000, &r))
        << "the essay tab lists no essay:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("My Best Friend")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("essay-window", [&] {
    // The second essay's button (the rows in the service's order).
    ASSERT_TRUE(ClickNth("btnPratice", kMain, 1)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("OpDesc_81022", kEssay) != nullptr; }, 30000, &r))
        << "no essay window with its topics:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("second-topic", [&] {
    ASSERT_TRUE(Click("OpDesc_81022", kEssay));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* topic = rep.Find("OpDesc_81022", kEssay);
      return topic != nullptr && topic->Selected();
    }, 10000, &r)) << r.Texts();
    ASSERT_NO_FATAL_FAILURE(StartWriting());
  });
  ASSERT_FALSE(Failed());
  Step("typed", [&] {
    ASSERT_NO_FATAL_FAILURE(TypeTheEssay("Last Sunday we went to the museum with our class."));
    // Its ten words counted as they come.
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* count = rep.Find("lbTextCount", kEssay);
      return count != nullptr && count->text.find("10") != std::string::npos;
    }, 10000, &r)) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("marked", [&] {
    // Recognized, marked and polled at the demo service; the window shows the mark's result.
    ASSERT_NO_FATAL_FAILURE(SubmitForMarking());
    Report r;
    EXPECT_EQ(school_->Service().Calls("m/composition/mark").back().Param("composition_id"), "81022");
    // The text was recognized first (a free practice's type 3), and the mark polled at the
    // marking host.
    ASSERT_FALSE(school_->Service().Calls("m/composition/recognize").empty());
    EXPECT_EQ(school_->Service().Calls("m/composition/mark").back().Param("sequence_id"), "demo-essay-1");
    // The mark stored, the window turned to its result page, loaded from the school's web site
    // with the attempt's sequence id.
    ASSERT_TRUE(WaitFor([&](const Report&) {
      return SqlInt("select count(*) from essay where EssayID = '8102' and Point > 0") == 1 &&
             Traffic("GET /zw/pc-result.html");
    }, 60000, &r)) << "no mark shown:\n" << r.Texts() << SqlRows("select EssayID, Point, SeqID from essay");
    mark_ = SchoolMark();
    EXPECT_EQ(std::atof(Sql("select Point from essay where EssayID = '8102'").c_str()), mark_);
    EXPECT_FALSE(r.Has("InfoFrame")) << r.Texts();
    EXPECT_TRUE(Traffic("GET /score")) << "the mark was not polled";
    // The result page shows the attempt's mark, which it asks the school for.
    EXPECT_TRUE(WaitFor([&](const Report&) { return Traffic("GET /zw/result"); }, 20000, &r))
        << "the result page did not ask for its mark";
    Desktop::Pause(700);  // the page writes the mark (for the screenshot)
  });
  ASSERT_FALSE(Failed());
  Step("list-mark", [&] {
    ASSERT_TRUE(Click("btnClose", kEssay));
    Report r;
    const std::string shown = std::to_string(static_cast<int>(mark_)) + "分 / 100分";
    ASSERT_TRUE(WaitFor([&](const Report& rep) { return !rep.Has(kEssay) && rep.ShowsText(shown); }, 40000, &r))
        << "the list shows no mark " << shown << ":\n" << r.Texts();
    // The marked essay's stars show, and only its.
    EXPECT_NE(r.Nth("lbStar", kMain, 0), nullptr) << r.Texts();
    EXPECT_EQ(r.Nth("lbStar", kMain, 1), nullptr) << r.Texts();
    // The close refreshed the essay from its marked attempts.
    ASSERT_FALSE(school_->Service().Calls("m/composition/history").empty());
    EXPECT_EQ(school_->Service().Calls("m/composition/history").back().Param("composition_id"), "8102");
    EXPECT_EQ(Sql("select SeqID from essay where EssayID = '8102'"), "demo-essay-1")
        << SqlRows("select EssayID, Point, SeqID from essay");
  });
}

// The homework tab's essay homework: its home page, the essay window on the homework's essay, the
// essay typed, submitted and marked; the mark stored with the homework's essay and its list row.
class HomeworkEssayJourney : public EssayJourney {
 protected:
  HomeworkEssayJourney() { name_ = "homework-essay"; }
};

TEST_F(HomeworkEssayJourney, AHomeworkEssayIsWrittenAndItsMarkStoredWithTheHomework) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("homework-tab", [&] {
    ASSERT_TRUE(Click("Homework", kMain));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("作文作业 My Best Friend"); }, 30000, &r))
        << "the homework tab lists no essay homework:\n" << r.Texts();
    // The homework's essay is linked to it from the list.
    EXPECT_EQ(SqlInt("select count(*) from Essay_HW where HomeworkID = '7002' and EssayID = '8101'"), 1)
        << SqlRows("select HomeworkID, EssayID from Essay_HW");
  });
  ASSERT_FALSE(Failed());
  Step("homework-page", [&] {
    Report r = Query();
    // The row's button of the homework (a name and a button a row, in the list's order).
    int row = -1;
    for (int n = 0; r.Nth("Homework_Name", kMain, n) != nullptr; ++n) {
      if (r.Nth("Homework_Name", kMain, n)->text == "作文作业 My Best Friend") row = n;
    }
    ASSERT_GE(row, 0) << r.Texts();
    ASSERT_TRUE(ClickNth("Homework_WorkItem", kMain, row));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kHomeworkPage); }, 30000, &r))
        << "no homework page:\n" << r.Texts();
    const Control* title = r.Find("LbUnitName", kHomeworkPage);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "作文作业 My Best Friend");
    // The essay's task came from the service when the homework was opened.
    EXPECT_FALSE(school_->Service().Calls("m/composition/info").empty());
  });
  ASSERT_FALSE(Failed());
  Step("essay-window", [&] {
    ASSERT_TRUE(Click("BtnPractice", kHomeworkPage)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* edit = rep.Find("edPratice", kEssay);
      const Control* start = rep.Find("btnPratice", kEssay);
      return (edit != nullptr && !edit->Empty()) || (start != nullptr && !start->Empty());
    }, 30000, &r)) << "no essay window:\n" << r.Texts();
    const Control* edit = r.Find("edPratice", kEssay);
    if (edit == nullptr || edit->Empty()) ASSERT_NO_FATAL_FAILURE(StartWriting());
  });
  ASSERT_FALSE(Failed());
  Step("typed", [&] { ASSERT_NO_FATAL_FAILURE(TypeTheEssay("My best friend is Tom and he likes football.")); });
  ASSERT_FALSE(Failed());
  Step("marked", [&] {
    ASSERT_NO_FATAL_FAILURE(SubmitForMarking());
    Report r;
    EXPECT_EQ(school_->Service().Calls("m/composition/mark").back().Param("composition_id"), "8101");
    // The mark is the homework's: on its list row at once, and the window turned to the result
    // page of the attempt.
    ASSERT_TRUE(WaitFor([&](const Report&) {
      return SqlInt("select count(*) from homeworklist where homeworkid = '7002' and point > 0") == 1 &&
             Traffic("GET /zw/pc-result.html");
    }, 60000, &r)) << "no mark shown:\n" << r.Texts() << SqlRows("select homeworkid, point, avgpoint from homeworklist");
    mark_ = SchoolMark();
    EXPECT_EQ(std::atof(Sql("select point from homeworklist where homeworkid = '7002'").c_str()), mark_);
    EXPECT_EQ(SqlInt("select count(*) from homeworklist where homeworkid = '7001' and point > 0"), 0);
  });
  ASSERT_FALSE(Failed());
  Step("closed", [&] {
    // Closing the marked window stores the attempt with the homework's essay: its point and
    // sequence id, the draft cleared.
    ASSERT_TRUE(Click("btnClose", kEssay));
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report& rep) {
      return !rep.Has(kEssay) &&
             SqlInt("select count(*) from Essay_HW where HomeworkID = '7002' and EssayID = '8101' and Point = " +
                    std::to_string(mark_) + " and SeqID = 'demo-essay-1' and ifnull(Draft, '') = ''") == 1;
    }, 40000, &r)) << "the homework's essay keeps no mark:\n" << r.Texts()
                   << SqlRows("select HomeworkID, EssayID, Point, SeqID, Draft from Essay_HW");
    // Marked, the homework is done: the to-do list the main window loads again no longer holds it.
    EXPECT_TRUE(WaitFor([&](const Report&) { return SqlInt("select count(*) from homeworklist where homeworkid = '7002'") == 0; },
                        20000, &r))
        << SqlRows("select homeworkid, point, seqid, status from homeworklist");
  });
}

}  // namespace
}  // namespace journey
