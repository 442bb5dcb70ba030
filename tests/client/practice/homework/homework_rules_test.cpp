// The homework home page's rules without the window: the four buttons over the record and the
// module groups, the start rules of a list row, the week locks, the next question set, the time
// text and the score message.
#include <gtest/gtest.h>

#include "client/practice/homework/homework_home_page.h"

namespace {

// One row of the button table: first the state handed to ComputeButtons, then the buttons expected
// from it. Rows are filled by position, so a field added or moved here has to be added or moved in
// all of them.
struct ButtonCase {
  const char* name;
  int status, expire, exam, overtime, allowOvertime, operation, offline;
  double completion;
  bool passed, wrongbook, holiday, resumable, repeatable, perSentence;
  int practiseCount, completeCount;
  // What shows: practice text ("" hidden), re-practice, disabled text ("" hidden), fix.
  const char* practice;
  bool rePractice;
  const char* disabled;
  bool fix;
};

TEST(HomeworkButtons, OneRuleForEachStateOfTheRecord) {
  // Rows under one heading often differ in a single field, which shows what decides. With
  // AllowOvertime 1 a status of 2 offers a late hand-in, and with 0 it is closed. The percentage
  // in the late text is a whole number: 37.2 reads 37%.
  const ButtonCase cases[] = {
      // The first rules: offline, past the deadline, another class.
      {"offline", 0, 0, 0, 0, 1, 2, 1, 50, true, false, false, false, false, false, 0, 0, "", false, "作业内容已下线", false},
      {"late at 0 %", 2, 0, 0, 0, 1, 2, 0, 0, true, false, false, false, false, false, 0, 0, "补交作业", false, "", false},
      {"late at 37 %", 2, 0, 0, 0, 1, 2, 0, 37.2, true, false, false, false, false, false, 0, 0, "继续补交37%", false, "",
       false},
      {"closed", 2, 0, 0, 0, 0, 2, 0, 10, true, false, false, false, false, false, 0, 0, "", false, "作业已经截止", false},
      {"other class", 0, 0, 0, 0, 0, 1, 0, 10, true, false, false, false, false, false, 0, 0, "", false,
       "该作业不属于您所在班级", false},
      // Handed in.
      {"late and handed in", 1, 1, 0, 1, 1, 2, 0, 100, true, false, false, false, false, false, 0, 0, "", false,
       "作业已经补交", false},
      {"expired passed", 1, 1, 0, 0, 0, 2, 0, 100, true, false, false, false, false, false, 0, 0, "", false, "作业已完成",
       false},
      {"expired failed", 1, 1, 0, 0, 0, 2, 0, 100, false, false, false, false, false, false, 0, 0, "", false, "作业已截止",
       false},
      {"exam once", 1, 0, 1, 0, 0, 2, 0, 100, true, false, false, false, false, false, 0, 0, "", false, "作业只能完成一次",
       false},
      {"holiday done", 1, 0, 0, 0, 0, 2, 0, 100, true, false, true, false, false, false, 0, 0, "", false, "作业已完成",
       false},
      {"wrongbook to correct", 1, 0, 0, 0, 0, 2, 0, 100, false, true, false, false, false, false, 0, 0, "", false,
       "请选择小题进行订正", false},
      {"resumable half", 1, 0, 0, 0, 0, 2, 0, 50, true, false, false, true, false, false, 0, 0, "继续作业", true, "", false},
      {"handed in at 0 %", 1, 0, 0, 0, 0, 2, 0, 0, true, false, false, false, false, false, 0, 0, "", true, "", false},
      {"not full", 1, 0, 0, 0, 0, 2, 0, 60, true, false, false, false, false, false, 0, 0, "继续作业", false, "", false},
      {"full repeatable", 1, 0, 0, 0, 0, 2, 0, 100, true, false, false, false, true, false, 0, 0, "继续作业(未提交)", false,
       "", false},
      {"full sentence, reads left", 1, 0, 0, 0, 0, 2, 0, 100, true, false, false, false, false, true, 3, 1, "继续作业",
       false, "", false},
      {"full, redo and fix", 1, 0, 0, 0, 0, 2, 0, 100, true, false, false, false, false, false, 0, 0, "", true, "", true},
      // In progress.
      {"not begun", 0, 0, 0, 0, 0, 2, 0, 0, true, false, false, false, false, false, 0, 0, "开始作业", false, "", false},
      {"not begun exam", 0, 0, 1, 0, 0, 2, 0, 0, true, false, false, false, false, false, 0, 0, "开始作业 (限完成一次)",
       false, "", false},
      {"begun", 0, 0, 0, 0, 0, 2, 0, 30, true, false, false, false, false, false, 0, 0, "继续作业", true, "", false},
      {"begun holiday", 0, 0, 0, 0, 0, 2, 0, 30, true, false, true, false, false, false, 0, 0, "继续作业", false, "", false},
      {"full repeatable exam", 0, 0, 1, 0, 0, 2, 0, 100, true, false, false, false, true, false, 0, 0,
       "继续作业 (限完成一次 未提交)", true, "", false},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each row, so no field carries over from the row before.
    HomeworkButtonState s;
    s.record.Status = c.status;
    s.record.Expire = c.expire;
    s.record.Exam = c.exam;
    s.record.Overtime = c.overtime;
    s.record.AllowOvertime = c.allowOvertime;
    s.record.Operation = c.operation;
    s.record.Offline = c.offline;
    s.record.PerSentence = c.perSentence;
    s.record.PractiseCount = c.practiseCount;
    s.record.CompleteCount = c.completeCount;
    s.completion = c.completion;
    s.passed = c.passed;
    s.wrongbook = c.wrongbook;
    s.holiday = c.holiday;
    s.resumable = c.resumable;
    s.repeatable = c.repeatable;
    // The redo and fix groups: the case "full, redo and fix" and the in-progress redo.
    s.redoShown = true;
    // With both groups present in every row, a hidden redo or fix button is the work of the rule
    // and not of a missing group.
    s.fixShown = true;
    const HomeworkButtons b = CHomeworkHomePageFrame::ComputeButtons(s);
    // The text counts only while the button shows; a hidden one compares as empty whatever text it
    // still holds.
    EXPECT_EQ(b.practiceShown ? b.practice : std::string(), c.practice);
    EXPECT_EQ(b.rePracticeShown, c.rePractice);
    EXPECT_EQ(b.disabledShown ? b.disabled : std::string(), c.disabled);
    EXPECT_EQ(b.fixShown, c.fix);
    // Checked even where the button is hidden: its text depends on the exam field alone.
    EXPECT_EQ(b.rePractice, c.exam == 1 ? "重新作业 (限完成一次)" : "重新作业");
    // Wide only for the long exam text that ends in "未提交)". The shorter "继续作业(未提交)" of an ordinary
    // homework has the same ending but keeps the normal width.
    EXPECT_EQ(b.widePractice, b.practice.find("未提交)") != std::string::npos && c.exam == 1);
  }
}

TEST(HomeworkButtons, CategoryWordGoesIntoEveryText) {
  HomeworkButtonState s;
  // With 1 here the rule would answer that the homework belongs to another class, and no practice
  // text could be checked.
  s.record.Operation = 2;
  // Takes the place of "作业", the word the table above gets when this field is left alone.
  s.categoryWord = "比赛";
  s.completion = 20;
  s.redoShown = true;
  const HomeworkButtons b = CHomeworkHomePageFrame::ComputeButtons(s);
  EXPECT_EQ(b.practice, "继续比赛");
  EXPECT_EQ(b.rePractice, "重新比赛");
  EXPECT_TRUE(b.rePracticeShown);
}

TEST(HomeworkStartRules, RefusalsComeInTheirOrder) {
  // Several rows meet more than one rule, to fix which comes first. "closed" is also an untouched
  // exam, yet the deadline wins over the question for a single attempt. An exam counts as finished
  // at 100 % or when its row is done, even at 40 %. The question is asked only at 0 %: once begun,
  // an exam goes straight on.
  const struct {
    const char* name;
    int status, allowOvertime, overtime, exam;
    double complete;
    bool done, pastDeadline;
    HomeworkStart expected;
  } cases[] = {
      {"closed", 2, 0, 0, 1, 0, false, false, HomeworkStart::PastDeadline},
      {"complete past its end, any status", 0, 1, 0, 0, 100, false, true, HomeworkStart::PastDeadline},
      {"handed in late", 0, 0, 1, 0, 0, false, false, HomeworkStart::PastDeadline},
      {"exam finished", 0, 0, 0, 1, 100, false, false, HomeworkStart::NoRepeat},
      {"exam row done", 0, 0, 0, 1, 40, true, false, HomeworkStart::NoRepeat},
      {"late submission", 2, 1, 0, 0, 20, false, false, HomeworkStart::AskLate},
      {"exam fresh", 0, 0, 0, 1, 0, false, false, HomeworkStart::AskOnce},
      {"exam started", 0, 0, 0, 1, 40, false, false, HomeworkStart::Go},
      {"ordinary", 0, 0, 0, 0, 100, true, false, HomeworkStart::Go},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tag_HomeworkItem h;
    h.Status = c.status;
    h.AllowOvertime = c.allowOvertime;
    h.Overtime = c.overtime;
    h.Exam = c.exam;
    h.Complete = c.complete;
    EXPECT_EQ(CHomeworkHomePageFrame::CheckStart(h, c.done, c.pastDeadline), c.expected);
  }
}

// A row of a holiday group with just the fields the week lock reads. A plan start left out is 0.
tag_HomeworkItem Child(int week, double complete, std::int64_t planBegin = 0) {
  tag_HomeworkItem h;
  h.Week = week;
  h.Complete = complete;
  h.PlanBegin = planBegin;
  return h;
}

TEST(HomeworkLists, WeeksUnlockWhenEarlierWeeksAreCompleteOrTheirTimeCame) {
  std::map<int, std::vector<tag_HomeworkItem>> groups;
  groups[1] = {Child(1, 100), Child(1, 40)};
  groups[2] = {Child(2, 100)};
  groups[3] = {Child(3, 0, 5000)};
  // Open although one of its own children is at 40 %, since no earlier week exists that could hold
  // it back.
  EXPECT_FALSE(CHomeworkHomePageFrame::WeekLocked(1, groups, 0)) << "week 1 is always open";
  EXPECT_FALSE(CHomeworkHomePageFrame::WeekLocked(0, groups, 0));
  EXPECT_TRUE(CHomeworkHomePageFrame::WeekLocked(3, groups, 4999)) << "a child of week 1 below 99.9999 %";
  // The plan start is inclusive: at 4999 the week is locked, at 5000 it opens, even though week 1
  // is still unfinished.
  EXPECT_FALSE(CHomeworkHomePageFrame::WeekLocked(3, groups, 5000)) << "its plan start has come";
  // Just above the limit of 99.9999, so a total that misses 100 by a rounding error still counts
  // as complete.
  groups[1][1].Complete = 99.99995;
  EXPECT_FALSE(CHomeworkHomePageFrame::WeekLocked(3, groups, 0)) << "weeks 1 and 2 complete";
  groups[2][0].Complete = 99.9998;
  // Now week 2 alone holds week 3 back: 99.9998 is under the limit, and at time 0 the plan start
  // of 5000 can't open it.
  EXPECT_TRUE(CHomeworkHomePageFrame::WeekLocked(3, groups, 0));
  EXPECT_FALSE(CHomeworkHomePageFrame::WeekLocked(2, groups, 0)) << "only earlier weeks count";
}

TEST(HomeworkLists, NextWrongSetIsTheFirstKnownUnfinishedOne) {
  std::vector<HomeworkPart> sets(3);
  sets[0].key = "s1";
  sets[0].statusKey = "e1";
  sets[1].key = "s2";
  sets[1].statusKey = "e2";
  sets[2].key = "s3";
  sets[2].statusKey = "e3";
  HomeworkEntityMap status;
  // The map is searched by a set's statusKey, while the answer is the set's key. No entry is made
  // for "e2", so its set is passed over instead of being taken for unfinished.
  status["e1"] = {"e1", 10, 10, 2, 2};  // done
  status["e3"] = {"e3", 10, 3, 2, 1};   // not done
  EXPECT_EQ(CHomeworkHomePageFrame::NextWrongSet(sets, status), "s3") << "e2 is not known";
  // Raising the scored count to 2 is enough to finish the set. The 10 and 3 in the same entry stay
  // unequal and don't hold it back.
  status["e3"].scoredCount = 2;
  EXPECT_EQ(CHomeworkHomePageFrame::NextWrongSet(sets, status), "s1") << "all known ones done: the first";
  // With no sets there is no first one to fall back on, so the answer is an empty key.
  EXPECT_EQ(CHomeworkHomePageFrame::NextWrongSet({}, status), "");
}

TEST(HomeworkHeader, UseTimeTextByStatus) {
  tag_HomeworkItem h;
  EXPECT_EQ(CHomeworkHomePageFrame::UseTimeText(h, false, {}), "") << "no time at all";
  // 125 seconds are 2 minutes and 5 seconds.
  h.UseTime = 125;
  EXPECT_EQ(CHomeworkHomePageFrame::UseTimeText(h, false, {}), "已耗时 02:05");
  h.Status = 1;
  // Once the status is 1 the text takes the last use, 61 seconds or 01:01, over the total of 125,
  // and its prefix changes as well.
  h.LastUseTime = 61;
  EXPECT_EQ(CHomeworkHomePageFrame::UseTimeText(h, false, {}), "耗时 01:01") << "the last use when handed in";
  std::map<int, std::vector<tag_HomeworkItem>> groups;
  tag_HomeworkItem a;
  // Has no last use, so in the handed-in sum its total of 30 stands in: 30 + 40 = 70 seconds, or
  // 01:10.
  a.UseTime = 30;
  tag_HomeworkItem b;
  b.UseTime = 50;
  b.LastUseTime = 40;
  groups[1] = {a};
  groups[2] = {b};
  EXPECT_EQ(CHomeworkHomePageFrame::UseTimeText(h, true, groups), "耗时 01:10") << "the children summed";
  h.Status = 0;
  // Not handed in, the children's totals are added: 30 + 50 = 80 seconds. The parent's own 125
  // plays no part in either sum.
  EXPECT_EQ(CHomeworkHomePageFrame::UseTimeText(h, true, groups), "已耗时 01:20");
}

TEST(HomeworkHeader, ScoreMessageAndStars) {
  // The advice depends on the text passed in: "5" names redoing, "103" correcting, and "1" both.
  EXPECT_STREQ(CHomeworkHomePageFrame::ScoreMessageFor("5"), "成绩未达到老师要求, 请通过重做提高分数");
  EXPECT_STREQ(CHomeworkHomePageFrame::ScoreMessageFor("103"), "成绩未达到老师要求, 请通过订正提高分数");
  EXPECT_STREQ(CHomeworkHomePageFrame::ScoreMessageFor("1"), "成绩未达到老师要求, 请通过重做或订正提高分数");
  // The first argument is the rating and the second the star's position, counted from 1. At 2.5
  // the second star is full and the third half, while at 2 the third is off.
  EXPECT_STREQ(CHomeworkHomePageFrame::StarImage(2.5, 3), "ListItem\\Bg_ListItem_SortList_Star_Half.png");
  EXPECT_STREQ(CHomeworkHomePageFrame::StarImage(2.5, 2), "ListItem\\Bg_ListItem_SortList_Star_On.png");
  EXPECT_STREQ(CHomeworkHomePageFrame::StarImage(2, 3), "ListItem\\Bg_ListItem_SortList_Star_Off.png");
}

}  // namespace
