// The page's answers text read into boxes, and the boxes compared, marked, stored and sent against
// the fake writing routes on a copy of the built database with a generated read-write exam.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/client/practice/Write/testutil/write_exam_fixture.h"
#include "client/practice/Write/write_answers.h"
#include "tests/client/server/testutil/write_fixture.h"

namespace write_answers_test {

using fake::ServiceReply;
using writetest::CombSpec;

// Checks how the page's JSON becomes boxes and what saving those boxes does. The fixture stores
// one group of three rows and loads it into paper_; a test builds the page's text, parses it and
// passes the boxes to Save together with paper_ and a context. The outcome is then read in three
// places: the requests at the sync route, the rows in rw_result and the rows held in paper_. The
// table's flags have to be set before paper_ is loaded, because Save works against that loaded
// copy.
TEST(WriteAnswersParse, IdsOfThreeOrFourPartsAddressBoxes) {
  struct Case {
    const char* text;
    std::vector<std::string> boxes;  // "comb ques pre order answered input"
  } cases[] = {
      {R"([{"id":"12_34_2","answer":[{"value":"a"}]}])", {"12 34 -1 2 1 [{\"value\":\"a\"}]"}},
      {R"([{"id":"12_34_1_2","answer":[{"value":""},{"value":"b"}]}])",
       {"12 34 1 2 1 [{\"value\":\"\"},{\"value\":\"b\"}]"}},
      {R"([{"id":"12_34","answer":[{"value":"a"}]},{"id":"1_2_3_4_5","answer":[]}])", {}},
      {R"([{"id":"12_34_x","answer":[]},{"id":"12__2","answer":[{"value":""}]}])", {"12  -1 2 0 [{\"value\":\"\"}]"}},
      {R"([{"answer":[]},{"id":"1_2_3"},{"id":7,"answer":[]},5,"x"])", {}},
      {R"({"id":"1_2_3","answer":[]})", {}},
      {"not json", {}},
      {"", {}},
      {R"([{"id":"1_2_99999999999","answer":[]}])", {}},
  };
  // Three parts leave the pre order at -1, four parts fill it. An order that is no number or does
  // not fit an int drops the box, while an empty question id is kept. One non-empty value is
  // enough to count as answered, so "" with "b" gives 1 and "" alone gives 0.
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const WriteAnswers::Box& b : WriteAnswers::Parse(c.text)) {
      got.push_back(b.combId.str() + " " + b.quesId.str() + " " + std::to_string(b.preOrder) + " " +
                    std::to_string(b.order) + " " + (b.answered ? "1" : "0") + " " + b.input.str());
    }
    EXPECT_EQ(got, c.boxes) << c.text;
  }
  EXPECT_TRUE(WriteAnswers::Parse("[" + std::string(WriteAnswers::kMaxText, ' ') + "]").empty());
}

class WriteAnswersTest : public WriteFixture {
 protected:
  void SetUp() override {
    WriteFixture::SetUp();
    // 12 points over 3 rows make 4 points a row; the first two rows are answered, which gives the
    // 8.
    writetest::StoreExam("e1", "Paper", {CombSpec{"c1", "M", "Group", 12, 3, 2, 8}}, {});
    // The first stored answer is synchronised, the second is not.
    CReadWriteTable::setHandled(true, "e1", "c1", "qc1", -1, 1, true);
    CReadWriteTable::setHandled(true, "e1", "c1", "qc1", -1, 2, false);
    Reload();
  }
  // Needed after any direct change to the table, since paper_ does not follow it by itself.
  void Reload() {
    paper_.clear();
    CReadWriteTable::getCombs(true, "e1", "", paper_);
  }
  // The three-part id matches the stored rows, whose pre order is -1. The value goes into the JSON
  // unescaped, so it must hold no quotes or backslashes.
  static std::string Box(int order, const std::string& value) {
    return R"({"id":"c1_qc1_)" + std::to_string(order) + R"(","answer":[{"value":")" + value + R"("}]})";
  }
  static std::vector<WriteAnswers::Box> Page(const std::vector<std::string>& boxes) {
    std::string text = "[";
    for (size_t i = 0; i < boxes.size(); ++i) text += (i ? "," : "") + boxes[i];
    return WriteAnswers::Parse(text + "]");
  }
  // The rows of each "m/exam/sync": "order answer delete score" each.
  std::vector<std::vector<std::string>> Syncs() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& call : routes_->Calls("m/exam/sync")) {
      // The rows travel as a JSON array in the text of one parameter; the pointer frees the parsed
      // tree. Text that does not parse gives an empty list of rows.
      std::unique_ptr<cJSON, decltype(&cJSON_Delete)> detail(cJSON_Parse(call.Param("detail").c_str()), &cJSON_Delete);
      std::vector<std::string> rows;
      for (const cJSON* e = detail ? detail->child : nullptr; e != nullptr; e = e->next) {
        char score[32];
        // "%g" drops trailing zeros, so a score of 4.0 is compared as "4".
        std::snprintf(score, sizeof score, "%g", cJSON_GetObjectItem(e, "real_score")->valuedouble);
        rows.push_back(std::to_string(cJSON_GetObjectItem(e, "order")->valueint) + " " +
                       cJSON_GetObjectItem(e, "answer")->valuestring + " " +
                       std::to_string(cJSON_GetObjectItem(e, "delete")->valueint) + " " + score);
      }
      out.push_back(rows);
    }
    return out;
  }
  // Reads the table, whereas Row() reads the copy in memory; a save has to bring both to the same
  // state. Order is an SQL keyword and needs the brackets.
  std::string Stored(int order) {
    return Text("select Input||'|'||IsHandled||'|'||Point from rw_result where ExamID='e1' and [Order]='" +
                std::to_string(order) + "'");
  }
  std::shared_ptr<HomeworkStruct::Info> Row(int order) {
    return CReadWriteTable::findInfo(paper_, "c1", "qc1", -1, order);
  }

  RwCombList paper_;
  WriteAnswers::Context own_{WriteMode::kOwnPractice, "e1", 0, requests_};
};

TEST_F(WriteAnswersTest, OnlyChangedOrUnsynchronisedAnswersAreMarkedStoredAndSentInOneSync) {
  // Row 1 unchanged and synchronised: not sent; row 2 unchanged but not synchronised: sent again;
  // row 3 new and half right: half of its 4 points.
  ASSERT_EQ(WriteAnswers::Save(paper_, own_, Page({Box(1, "went"), Box(2, "went"), Box(3, "went away")})), 0);
  const std::vector<std::vector<std::string>> sent{{R"(2 [{"value":"went"}] 0 4)", R"(3 [{"value":"went away"}] 0 2)"}};
  EXPECT_EQ(Syncs(), sent);
  EXPECT_EQ(Stored(2), R"([{"value":"went"}]|1|4.0)");
  EXPECT_EQ(Stored(3), R"([{"value":"went away"}]|1|2.0)");
  EXPECT_TRUE(Row(3)->Answered);
  EXPECT_TRUE(Row(3)->IsHandled);
  // Row 1 has a stored answer and is still not marked: Answered records that Save took the row up,
  // not that it holds text.
  EXPECT_FALSE(Row(1)->Answered);

  // The same page again: everything is synchronised, nothing is sent.
  ASSERT_EQ(WriteAnswers::Save(paper_, own_, Page({Box(1, "went"), Box(2, "went"), Box(3, "went away")})), 0);
  // paper_ was not reloaded in between, so the first Save must have updated the rows in memory as
  // well.
  EXPECT_EQ(Syncs().size(), 1u);
}

TEST_F(WriteAnswersTest, EmptiedAnswerIsSentDeletedAndStoredEmptyNotAsUnsynchronisedInput) {
  ASSERT_EQ(WriteAnswers::Save(paper_, own_, Page({Box(1, ""), Box(3, "")})), 0);
  // Row 1 goes out with an empty answer, delete 1 and score 0; the two spaces enclose the empty
  // text. Row 3 was empty before, so it is no change and is not sent.
  EXPECT_EQ(Syncs(), (std::vector<std::vector<std::string>>{{"1  1 0"}}));
  EXPECT_EQ(Stored(1), "|0|0.0");
  // Only row 2 (stored, never synchronised) is unsynchronised input.
  EXPECT_EQ(Int("select group_concat([Order]) from rw_result where ExamID='e1' and IsHandled=0 and Input!=''"), 2);
}

TEST_F(WriteAnswersTest, CorrectionModeMarksAndSendsEveryBox) {
  const WriteAnswers::Context correction{WriteMode::kCorrection, "e1", 0, requests_};
  ASSERT_EQ(WriteAnswers::Save(paper_, correction, Page({Box(1, "went"), Box(3, ""), Box(9, "x")})), 0);
  // Here the unchanged row 1 is sent too, and an emptied box goes out as its JSON with delete 0
  // instead of as a deletion. Order 9 has no row in the paper and is left out.
  EXPECT_EQ(Syncs(), (std::vector<std::vector<std::string>>{{R"(1 [{"value":"went"}] 0 4)", R"(3 [{"value":""}] 0 0)"}}));
}

TEST_F(WriteAnswersTest, FailedSyncLeavesRowsUnsynchronisedAndReturnsTheCode) {
  // In the second round the answer equals the stored one, but it is sent again because the first
  // failure left it unsynchronised. Answer and points are stored even though the sync fails.
  for (int code : {500, 91007}) {
    routes_->Script("m/exam/sync", {ServiceReply::Error(code, "x")});
    EXPECT_EQ(WriteAnswers::Save(paper_, own_, Page({Box(3, "went")})), code);
    EXPECT_EQ(Stored(3), R"([{"value":"went"}]|0|4.0)") << code;
    EXPECT_FALSE(Row(3)->IsHandled) << code;
  }
}

}  // namespace write_answers_test
