// The score recorder: the queue row it builds, the score detail text and the result XML file.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/homework_time.h"
#include "client/core/study_context.h"
#include "client/db/resource_tables.h"
#include "client/server/ali_oss.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Fixture for the score recorder tests, with an exam paper (P100) and a practice paper (P200) of
// one sentence item each. A test builds an item, a score row or both, hands them to a CAliOSS
// insert call, then reads the newest RecDataForUpload row through Col and ColInt and the result
// file from userdata/xml.
class RecorderTest : public ScoreFixture {
 protected:
  void SetUp() override {
    ScoreFixture::SetUp();
    AddPaper(1, "P100", "Exam", {"read_sentence"});
    AddPaper(2, "P200", "Practice", {"read_sentence"});
  }

  // The ids follow from the paper: paper 1 gives section 10 and item 101, paper 2 gives 20 and
  // 201. The item's own scores (11 to 15) and its "own" ids differ from those of Scored, so a
  // queued value tells which of the two it was taken from.
  PracticeItemInfo Item(int paperId, const char* homeworkId = "0") {
    PracticeItemInfo item;
    item.Category = "read_sentence";
    item.PaperID = paperId;
    item.SecID = paperId * 10;
    item.ItemID = paperId * 100 + 1;
    item.HomeworkID = homeworkId;
    item.ResultXml = "<result total='80'/>";
    item.Score.ItemID = item.ItemID;
    item.Score.EngineScore = 11;
    item.Score.Fluency = 12;
    item.Score.Accuracy = 13;
    item.Score.Integrity = 14;
    item.Score.StandardScore = 15;
    item.Score.SessionID = "own-sid";
    item.Score.MistakeID = "M-own";
    item.Score.SeqID = "seq-own";
    return item;
  }
  // A score row as passed beside the item. Some values have a third decimal to make the rounding
  // visible: 81.256 is queued as 81.26 and 60.456 as 60.46.
  static HistoryScoreRow Scored(int itemId) {
    HistoryScoreRow score;
    score.ItemID = itemId;
    score.EngineScore = 81.256;
    score.Fluency = 70;
    score.Accuracy = 60.456;
    score.Integrity = 50;
    score.StandardScore = 90.001;
    score.SessionID = "sid-1";
    score.MistakeID = "M7";
    score.SeqID = "seq-1";
    score.Correct = true;
    return score;
  }
  // Reads from the row with the highest RecID, so a test may insert several records and check each
  // right after its insert. The column name is pasted into the SQL, so pass literal names.
  std::string Col(const char* column) {
    return Text(std::string("select ") + column + " from RecDataForUpload order by RecID desc limit 1");
  }
  int ColInt(const char* column) {
    return Int(std::string("select ") + column + " from RecDataForUpload order by RecID desc limit 1");
  }
  // The run's homework use-time keeper the recorder is handed (nothing timed unless a test says so).
  CHomeworkTime keeper_;
};

TEST_F(RecorderTest, ScoreDetailTextsAreExact) {
  // The quote inside the sid must come out escaped, or the detail text would no longer parse as
  // JSON.
  CString sid = "s\"1";
  EXPECT_EQ(CAliOSS::ScoreJson({80.5, 70, 60.456, 50, 90.001}, "read_sentence", &sid, "5.1.0.3", 1).str(),
            R"({"total_score":"80.50","fluency_score":"70.00","accuracy_score":"60.46","integrity_score":"50.00",)"
            R"("standard_score":"90.00","category":"read_sentence","version":"5.1.0.3","rate_scale":1,"sid":"s\"1"})");
  // With a null sid the key is left out altogether, and default scores are still written with two
  // decimals.
  EXPECT_EQ(CAliOSS::ScoreJson({}, "topic", nullptr, "5.1.0.3", 1).str(),
            R"({"total_score":"0.00","fluency_score":"0.00","accuracy_score":"0.00","integrity_score":"0.00",)"
            R"("standard_score":"0.00","category":"topic","version":"5.1.0.3","rate_scale":1})");
  // The text for a choice differs in form: the chosen answer follows the total, the other three
  // scores are a plain "0" without decimals, and there is no standard score.
  EXPECT_EQ(CAliOSS::ChooseScoreJson(2.5, "B", "choose", "5.1.0.3", 1).str(),
            R"({"total_score":"2.50","choose":"B","fluency_score":"0","accuracy_score":"0","integrity_score":"0",)"
            R"("category":"choose","version":"5.1.0.3","rate_scale":1})");
}

TEST_F(RecorderTest, ScoredRecordingQueuesOneRowAndWritesItsXml) {
  PracticeItemInfo item = Item(1);
  HistoryScoreRow score = Scored(item.ItemID);
  // The active row is read, changed and set again, so that its other fields, such as the resource
  // id R9 expected below, stay as the fixture made them.
  ResourceRow resource = resourceRows_.GetCurrentUserInfo();
  resource.rate_scale = 1;
  resourceRows_.SetCurrentUserInfo(resource);
  CAliOSS oss(services_.requests);
  ASSERT_EQ(oss.InsertRecord(keeper_, &item, "rec_01.wav", &score, false), 1);
  EXPECT_EQ(Col("UserID"), "20001");
  EXPECT_EQ(Col("Resource_id"), "R9");
  EXPECT_EQ(Col("Serial_id"), "1");
  EXPECT_EQ(Col("Upload_File_Id"), "");
  EXPECT_EQ(Col("PaperID"), "P100");
  EXPECT_EQ(Col("Entity_Id"), "E101");
  EXPECT_EQ(Col("Entity_OrderId"), "1");
  EXPECT_EQ(Col("PaperItemType"), "朗读");
  EXPECT_EQ(Col("Score"), "81.26");
  EXPECT_EQ(Col("FilePath"), "rec_01.wav");
  // The XML name is the recording's name with its extension exchanged: rec_01.wav gives
  // rec_01.xml.
  EXPECT_EQ(Col("XmlPath"), "rec_01.xml");
  EXPECT_EQ(Col("MistakeID"), "M7");
  EXPECT_EQ(Col("SeqID"), "seq-1");
  EXPECT_EQ(Col("HomeworkID"), "0");
  EXPECT_EQ(ColInt("Correct"), 1);
  EXPECT_EQ(ColInt("UseTime"), 0);
  // A new row starts as not yet sent and with no retries counted.
  EXPECT_EQ(ColInt("IsUploadRec"), 0);
  EXPECT_EQ(ColInt("Retry"), 0);
  EXPECT_NE(Col("ScoreJson").find(R"("total_score":"81.26")"), std::string::npos);
  EXPECT_NE(Col("ScoreJson").find(R"("sid":"sid-1")"), std::string::npos);
  EXPECT_NE(Col("ScoreJson").find(R"("rate_scale":1)"), std::string::npos) << "the active row's of the rows handed";
  EXPECT_EQ(testutil::ReadText(dir_ + "/userdata/xml/rec_01.xml"), "<result total='80'/>");
}

// The queued row's version and, for a paper of the study context's kind, its resource come from
// the request services the recorder was made with; made without them, neither is there.
TEST_F(RecorderTest, VersionAndStudyResourceComeFromTheServicesHanded) {
  // This detail row of type 6 makes P200 a paper of the study context's kind, so its record takes
  // the context's value S5. P100 gets no such row and keeps the active resource R9.
  ResourceDetailRow detail;
  detail.PaperPubNo = "P200";
  detail.Type = "6";
  CResourceDetailTable::saveRow(&detail);
  CStudyContext study;
  study.SetCurrentValue("S5");
  // A copy, so that the study context, a local of this test, is not left behind in the fixture's
  // own services.
  JobServices::Requests withStudy = services_.requests;
  withStudy.study = &study;
  // Without services the record is still queued and the call still returns 1; the resource and the
  // version are just empty.
  const JobServices::Requests none;
  const struct {
    const char* name;
    const JobServices::Requests* requests;
    int paper;
    const char* resource;
    const char* version;
  } cases[] = {
      {"a study paper", &withStudy, 2, "S5", "5.1.0.3"},
      {"another paper", &withStudy, 1, "R9", "5.1.0.3"},
      {"no services", &none, 2, "", ""},
  };
  for (const auto& c : cases) {
    PracticeItemInfo item = Item(c.paper);
    HistoryScoreRow score = Scored(item.ItemID);
    ASSERT_EQ(CAliOSS(*c.requests).InsertRecord(keeper_, &item, "v.wav", &score, false), 1) << c.name;
    EXPECT_EQ(Col("Resource_id"), c.resource) << c.name;
    // The closing quote belongs to the searched text: for the case without services it makes the
    // search match an empty version exactly, where the key alone would match any version.
    EXPECT_NE(Col("ScoreJson").find(std::string(R"("version":")") + c.version + "\""), std::string::npos) << c.name;
  }
}

// A section keeps the result of its last stored answer; the answer being stored brings its own,
// and that is the detail file its row uploads (the first answer of a section has no other).
TEST_F(RecorderTest, TheAnswersOwnResultIsItsDetailFile) {
  PracticeItemInfo item = Item(1);
  item.ResultXml = "<result of='the earlier answer'/>";
  HistoryScoreRow score = Scored(item.ItemID);
  // Both the item and the score row now carry a result; the row's text has to win in the file.
  score.ResultXml = "<result of='this answer'/>";
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "own_1.wav", &score, false), 1);
  EXPECT_EQ(Col("XmlPath"), "own_1.xml");
  EXPECT_EQ(testutil::ReadText(dir_ + "/userdata/xml/own_1.xml"), "<result of='this answer'/>");
  // With the item's result emptied, the row's own is enough to get a file. The second record needs
  // a new name because an XML file that already exists is not overwritten.
  item.ResultXml.Empty();
  score.ResultXml = "<result of='a first answer'/>";
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "first_1.wav", &score, false), 1);
  EXPECT_EQ(Col("XmlPath"), "first_1.xml");
  EXPECT_EQ(testutil::ReadText(dir_ + "/userdata/xml/first_1.xml"), "<result of='a first answer'/>");
}

TEST_F(RecorderTest, KnownUrlsSetTheFileFlags) {
  // The two flags follow the two URLs one by one: a known recording URL marks the data as
  // uploaded, a known XML URL marks the XML, and an empty URL leaves its flag at 0.
  const struct {
    const char* wavUrl;
    const char* xmlUrl;
    int data, xml;
  } cases[] = {{"", "", 0, 0}, {"https://f/a.wav", "", 1, 0}, {"https://f/a.wav", "https://f/a.xml", 1, 1}};
  for (const auto& c : cases) {
    PracticeItemInfo item = Item(1);
    HistoryScoreRow score = Scored(item.ItemID);
    score.RecordFileUrl = c.wavUrl;
    score.XMLFileUrl = c.xmlUrl;
    ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "r.wav", &score, false), 1);
    EXPECT_EQ(ColInt("IsUploadData"), c.data) << c.wavUrl;
    EXPECT_EQ(ColInt("IsUploadXml"), c.xml) << c.xmlUrl;
    EXPECT_EQ(Col("WavUrl"), c.wavUrl);
  }
}

// For the practice paper the values come from two places: scores and sid from the item (11 and
// own-sid, not 81.256 and sid-1), the URL and mistake id from the passed row. Correct is 0
// although the passed row says true.
TEST_F(RecorderTest, PracticePaperTakesItsOwnScoresAndNeverCorrect) {
  PracticeItemInfo item = Item(2);
  HistoryScoreRow score = Scored(item.ItemID);
  score.RecordFileUrl = "https://f/a.wav";
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "p.wav", &score, true), 1);
  // The column holds a number and reads back as "11.0", while the detail text below always writes
  // two decimals.
  EXPECT_EQ(Col("Score"), "11.0");
  std::string json = Col("ScoreJson");
  EXPECT_NE(json.find(R"("total_score":"11.00","fluency_score":"12.00")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("sid":"own-sid")"), std::string::npos) << json;
  EXPECT_EQ(ColInt("Correct"), 0);
  EXPECT_EQ(ColInt("IsUploadData"), 1) << "the URL still comes from the passed row";
  EXPECT_EQ(Col("MistakeID"), "M7");
  // This is the one InsertRecord call in these tests with true as its last argument, and its row
  // is expected as missed.
  EXPECT_EQ(ColInt("IsMissed"), 1);
}

// A null score row is allowed. The item's own score of 11 is not used in its place: the scores
// become zero, the sid is present but empty, and only the mistake and sequence ids are taken from
// the item.
TEST_F(RecorderTest, WithoutScoreRowScoresAreZeroAndIdsComeFromTheItem) {
  PracticeItemInfo item = Item(1);
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "n.wav", nullptr, false), 1);
  EXPECT_EQ(Col("Score"), "0.0");
  EXPECT_NE(Col("ScoreJson").find(R"("total_score":"0.00")"), std::string::npos);
  EXPECT_NE(Col("ScoreJson").find(R"("sid":"")"), std::string::npos);
  EXPECT_EQ(Col("MistakeID"), "M-own");
  EXPECT_EQ(Col("SeqID"), "seq-own");
  // The flags are 0 or 1, so a sum of zero means that none of the three is set.
  EXPECT_EQ(ColInt("IsUploadData") + ColInt("IsUploadXml") + ColInt("Correct"), 0);
}

TEST_F(RecorderTest, ExistingXmlIsKept) {
  // The file is there before the insert and has to keep its text although the item brings a result
  // of its own; the row still names it as its XML.
  testutil::WriteText(dir_ + "/userdata/xml/keep.xml", "earlier");
  PracticeItemInfo item = Item(1);
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "keep.wav", nullptr, false), 1);
  EXPECT_EQ(testutil::ReadText(dir_ + "/userdata/xml/keep.xml"), "earlier");
  EXPECT_EQ(Col("XmlPath"), "keep.xml");
}

TEST_F(RecorderTest, ShortRecordNameGivesEmptyBaseName) {
  PracticeItemInfo item = Item(1);
  // "a.w" is three characters long, shorter than an extension such as ".wav", so nothing is left
  // as base name and the row and the file get the bare extensions.
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "a.w", nullptr, false), 1);
  EXPECT_EQ(Col("FilePath"), ".wav");
  EXPECT_EQ(Col("XmlPath"), ".xml");
  EXPECT_TRUE(win::IsRegularFile(dir_ + "/userdata/xml/.xml"));
}

// An item without a result is still queued; the empty XmlPath goes with there being no file on
// disk.
TEST_F(RecorderTest, NoResultXmlLeavesTheXmlNameEmpty) {
  PracticeItemInfo item = Item(1);
  item.ResultXml = "";
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "q.wav", nullptr, false), 1);
  EXPECT_EQ(Col("XmlPath"), "");
  EXPECT_FALSE(win::PathExists(dir_ + "/userdata/xml/q.xml"));
}

TEST_F(RecorderTest, NameThatLeavesItsFolderWritesNothing) {
  // The first three names contain a folder part. The last has none, but cutting ".wav" from
  // "...wav" leaves "..", which is a folder step as well. In all four cases the row is still
  // queued, with both file names empty.
  for (const char* name : {"..\\x.wav", "../x.wav", "sub\\x.wav", "...wav"}) {
    PracticeItemInfo item = Item(1);
    ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, name, nullptr, false), 1) << name;
    EXPECT_EQ(Col("XmlPath"), "") << name;
    EXPECT_EQ(Col("FilePath"), "") << name;
  }
  HistoryScoreRow score = Scored(101);
  // For a full path the last part counts: here it is "..wav", which without its extension leaves
  // ".", so again no XML name is given even though the row has a result.
  score.RecordFile = "C:\\rec\\..\\..wav";
  score.ResultXml = "<r/>";
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecordEx(keeper_, score), 1);
  EXPECT_EQ(Col("XmlPath"), "");
  EXPECT_FALSE(win::PathExists(dir_ + "/userdata/x.xml"));
  EXPECT_FALSE(win::PathExists(dir_ + "/x.xml"));
  // Catches a file written under any other name, which the two checks above would not see.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/userdata/xml"));
}

TEST_F(RecorderTest, UseTimeOnlyForHomework) {
  // The cost source stands for the time spent on a homework: 42 for H1 and 0 for any other id. It
  // is set on the keeper, which the insert call is handed.
  keeper_.SetCostSource([](const CString& id) { return id == "H1" ? 42 : 0; });
  for (const auto& [homework, useTime] : {std::pair<const char*, int>{"0", 0}, {"H1", 42}}) {
    PracticeItemInfo item = Item(1, homework);
    ASSERT_EQ(CAliOSS(services_.requests).InsertRecord(keeper_, &item, "t.wav", nullptr, false), 1);
    EXPECT_EQ(ColInt("UseTime"), useTime) << homework;
    EXPECT_EQ(Col("HomeworkID"), homework);
  }
}

// Here there is no item, so the paper and the category must be found from item id 101, and the
// folder is cut from the recording's path. The row has the session id sid-1, yet the detail text
// carries no sid key.
TEST_F(RecorderTest, HistoryRowAloneIsQueuedWithoutSid) {
  HistoryScoreRow score = Scored(101);
  score.RecordFile = "C:\\data\\record\\follow_3.wav";
  score.ResultXml = "<follow/>";
  score.HomeworkID = "0";
  ASSERT_EQ(CAliOSS(services_.requests).InsertRecordEx(keeper_, score), 1);
  EXPECT_EQ(Col("FilePath"), "follow_3.wav");
  EXPECT_EQ(Col("XmlPath"), "follow_3.xml");
  EXPECT_EQ(Col("PaperID"), "P100");
  EXPECT_EQ(Col("ScoreJson").find("sid"), std::string::npos);
  EXPECT_NE(Col("ScoreJson").find(R"("category":"read_sentence")"), std::string::npos);
  EXPECT_EQ(ColInt("Correct"), 1);
  EXPECT_EQ(testutil::ReadText(dir_ + "/userdata/xml/follow_3.xml"), "<follow/>");
}

// A choice has no recording and no result file, so both file flags start at 1 with empty paths,
// and only IsUploadRec is left at 0 to be done.
TEST_F(RecorderTest, ChoiceRowNeedsOnlyTheScoreSync) {
  ChooseScoreRow choice;
  choice.PaperID = 1;
  choice.SecID = 10;
  choice.ItemID = 101;
  choice.Order = "3";
  choice.Score = 2;
  choice.Choose = "C";
  // The time of the answer is kept as the row's creation time and not replaced by the time of the
  // insert.
  choice.RecordTime = "2026-01-02 03:04:05";
  choice.HomeworkID = "H5";
  ASSERT_EQ(CAliOSS(services_.requests).InsertChooseRecord(keeper_, choice), 1);
  EXPECT_EQ(ColInt("IsUploadData"), 1);
  EXPECT_EQ(ColInt("IsUploadXml"), 1);
  EXPECT_EQ(ColInt("IsUploadRec"), 0);
  EXPECT_EQ(Col("FilePath"), "");
  EXPECT_EQ(Col("XmlPath"), "");
  EXPECT_EQ(Col("C_Time"), "2026-01-02 03:04:05");
  EXPECT_EQ(Col("Entity_OrderId"), "3");
  EXPECT_EQ(Col("HomeworkID"), "H5");
  // The choice row sets no mistake id, and the queue gets "0" for it rather than an empty text.
  EXPECT_EQ(Col("MistakeID"), "0");
  EXPECT_NE(Col("ScoreJson").find(R"("total_score":"2.00","choose":"C")"), std::string::npos);
}

}  // namespace
