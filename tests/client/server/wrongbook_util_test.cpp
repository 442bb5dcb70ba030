// The wrongbook requests against the signed fake service (which checks every request's sign):
// the listing's order texts, score entries and listening set rows, the count from the summary,
// the checks of a set and of a read-write paper, and the correction report's pairs.
#include "client/server/wrongbook_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_tables.h"
#include "tests/client/server/testutil/write_fixture.h"

namespace {

using fake::MistakeEntry;
using fake::ServiceReply;

// Fixture for the wrongbook requests. Most tests add mistakes to the fake service, which then
// answers from them; where a test needs a reply of a special form, it scripts the route instead.
class WrongbookTest : public WriteFixture {
 protected:
  fake::MistakeRoutes& Mistakes() { return routes_->Mistakes(); }
  // A listening mistake of set S with score entries of the given rates (orders 1, 2, ...).
  static std::string Listening(const std::string& id, const std::string& set, int minUnit,
                               const std::vector<double>& rates) {
    std::string scores;
    for (std::size_t i = 0; i < rates.size(); ++i) {
      if (i > 0) scores += ",";
      // Entries are numbered from 1, so rates[0] belongs to E1 with order 1. std::to_string writes
      // a rate with six decimals (59.9 as 59.900000), which is still a valid JSON number.
      scores += R"({"entity_id":"E)" + std::to_string(i + 1) + R"(","order":)" + std::to_string(i + 1) +
                R"(,"standard_score":5,"score_rate":)" + std::to_string(rates[i]) +
                R"(,"detail":"d","audio":"https://a/x.mp3","detail_file":"https://a/x.xml"})";
    }
    // id is written without quotes and so must be numeric text, while set goes into the set id,
    // its name and the zip address. The structure has two contents, R1 with a fixed min_unit of 1
    // and R2 with the caller's, so that a test can see which of them is taken.
    return R"({"id":)" + id + R"(,"update_time":"2024-03-05 08:09:10","zip_url":"https://z/)" + set +
           R"(.zip","entity_type":"5","question_type":"朗读","read_type":2,"struct":{"set_id":")" + set +
           R"(","set_name":"Unit )" + set + R"(","contents":[{"real_id":"R1","min_unit":1},{"real_id":"R2","min_unit":)" +
           std::to_string(minUnit) + R"(}]},"score_detail":[)" + scores + "]}";
  }
  // Asks for up to ten mistakes from the start. The group is returned whatever the result, because
  // a failed listing may still have filled part of it; a caller that cares about the code passes a
  // pointer.
  std::shared_ptr<Wrongbook_Group> List(int type, int status, int* code = nullptr) {
    auto group = std::make_shared<Wrongbook_Group>();
    CString message;
    const int c = WrongbookUtil::GetMistakeList(requests_, message, type, status, 0, 10, 0, "", "", group);
    if (code != nullptr) *code = c;
    return group;
  }

};

TEST_F(WrongbookTest, ListingReadsMistakesOrdersAndStoresEachSetOnce) {
  Mistakes().SetBaseUrl("https://base/");
  // The rates lie around the limit of 60: 59.9 makes order 1 wrong, 60 itself already counts as
  // correct, as does 85. That gives "1" and "2,3" below.
  Mistakes().Add({1, 0, Listening("11", "S1", 2, {59.9, 60, 85})});
  Mistakes().Add({1, 0, Listening("12", "S1", 1, {10, 90})});
  Mistakes().Add({1, 0, Listening("13", "S2", 1, {10})});
  // S2 is stored already: its row stays as it is.
  ResourceDetailRow kept;
  kept.ResID = "old";
  kept.PaperPubNo = "S2";
  kept.PaperName = "kept";
  CResourceDetailTable::saveRow(&kept);

  int code = -5;
  std::shared_ptr<Wrongbook_Group> group = List(1, 0, &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(group->total_count, 3);
  // The group takes its paging values from the reply along with the details.
  EXPECT_EQ(group->offset, 0);
  ASSERT_EQ(group->details.size(), 3u);
  const Wrongbook_Detail& first = *group->details[0];
  EXPECT_EQ(first.id, "11");
  EXPECT_EQ(first.set_id, "S1");
  EXPECT_EQ(first.real_id, "R2") << "the last content wins";
  EXPECT_EQ(first.min_unit, 2);
  EXPECT_EQ(first.wrong_orders, "1");
  EXPECT_EQ(first.correct_orders, "2,3");
  EXPECT_EQ(first.read_type, 2);
  EXPECT_EQ(first.question_type, "朗读");
  ASSERT_EQ(first.score_details.size(), 3u);
  const ScoreDetailEntry& entry = first.score_details[1];
  EXPECT_EQ(entry.entity_id, "E2");
  EXPECT_EQ(entry.order, 2);
  EXPECT_DOUBLE_EQ(entry.standard_score, 5);
  EXPECT_DOUBLE_EQ(entry.rate, 60);
  // The service sends a full score and a rate but no score reached, so real_score stays at -1,
  // which can't be confused with a score of 0.
  EXPECT_DOUBLE_EQ(entry.real_score, -1.0);
  EXPECT_EQ(entry.rate_flag, 1);
  EXPECT_EQ(entry.audio, "https://a/x.mp3");
  // An entry has no time of its own in the reply; it takes the update_time of the mistake it
  // belongs to.
  EXPECT_EQ(entry.client_time, CTimeUtil::ParseTimestamp("2024-03-05 08:09:10"));
  // min_unit 1: the entries are stored, the order texts stay empty.
  EXPECT_EQ(group->details[1]->score_details.size(), 2u);
  EXPECT_TRUE(group->details[1]->wrong_orders.IsEmpty());
  EXPECT_TRUE(group->details[1]->correct_orders.IsEmpty());

  EXPECT_EQ(Int("select count(*) from ResourceDetail where PaperPubNo='S1'"), 1) << "two mistakes, one row";
  EXPECT_EQ(Text("select ResID from ResourceDetail where PaperPubNo='S1'"), "r1");
  EXPECT_EQ(Text("select PaperName from ResourceDetail where PaperPubNo='S1'"), "Unit S1");
  // The stored row is put together from several levels of the reply: the link and type come from
  // the mistake, the name from its structure, and the base address from the listing as a whole.
  EXPECT_EQ(Text("select Link from ResourceDetail where PaperPubNo='S1'"), "https://z/S1.zip");
  EXPECT_EQ(Text("select Type from ResourceDetail where PaperPubNo='S1'"), "5");
  EXPECT_EQ(Text("select BaseURL from ResourceDetail where PaperPubNo='S1'"), "https://base/");
  EXPECT_EQ(Int("select NewStruct from ResourceDetail where PaperPubNo='S1'"), 1);
  EXPECT_NE(Text("select Struct from ResourceDetail where PaperPubNo='S1'").find("\"set_name\":\"Unit S1\""),
            std::string::npos);
  EXPECT_EQ(Text("select PaperName from ResourceDetail where PaperPubNo='S2'"), "kept");
  EXPECT_EQ(Text("select ResID from ResourceDetail where PaperPubNo='S2'"), "old");

  // Every pair is a JSON string, in the order the service expects.
  const fake::ServiceCall call = service_->Calls("m/mistake/list").back();
  // The full list is compared here, with the two client defaults at its end.
  EXPECT_EQ(call.ParamNames(), (std::vector<std::string>{"sn", "token", "parent_account_id", "type", "status", "random",
                                                         "limit", "offset", "max_id", "max_update_time", "system",
                                                         "global_client_version"}));
  EXPECT_NE(call.paramsJson.find(R"("type":"1")"), std::string::npos) << call.paramsJson;
  EXPECT_NE(call.paramsJson.find(R"("limit":"10")"), std::string::npos) << call.paramsJson;
  EXPECT_EQ(call.Param("parent_account_id"), "p9");
  EXPECT_EQ(call.Param("token"), "tok-rw");
}

TEST_F(WrongbookTest, ReadingWritingPagesNeverReadTheSetStructure) {
  // The same data listed as type 1 would give set S9, min_unit 2 and the order texts "1" and "2".
  // As type 2 only the score entries are read, and no resource row is stored.
  Mistakes().Add({2, 0, Listening("21", "S9", 2, {10, 90})});
  std::shared_ptr<Wrongbook_Group> group = List(2, 0);
  ASSERT_EQ(group->details.size(), 1u);
  const Wrongbook_Detail& d = *group->details[0];
  EXPECT_TRUE(d.set_id.IsEmpty());
  EXPECT_TRUE(d.real_id.IsEmpty());
  EXPECT_EQ(d.min_unit, 0);
  EXPECT_TRUE(d.wrong_orders.IsEmpty());
  EXPECT_EQ(d.score_details.size(), 2u);
  EXPECT_EQ(Int("select count(*) from ResourceDetail"), 0);
}

TEST_F(WrongbookTest, ReplyFormsAndFailures) {
  // total_count as a text; a malformed element ends the listing, the earlier ones kept.
  service_->Script("m/mistake/list",
                   {ServiceReply::Ok(R"({"total_count":"12","mistake":[{"id":"a","type":2},7,{"id":"c"}]})")});
  int code = 0;
  std::shared_ptr<Wrongbook_Group> group = List(2, 0, &code);
  EXPECT_EQ(code, WrongbookUtil::kMalformedList);
  // The total is kept although the listing failed, so it can be far above the number of details:
  // 12 against the one element read before the 7, which is not an object.
  EXPECT_EQ(group->total_count, 12);
  ASSERT_EQ(group->details.size(), 1u);
  EXPECT_EQ(group->details[0]->id, "a");

  // A refusal or a body that is not JSON leaves the group as given.
  for (const ServiceReply& reply : {ServiceReply::Error(500, "down"), ServiceReply::Ok("\"text\"")}) {
    service_->Script("m/mistake/list", {reply});
    auto given = std::make_shared<Wrongbook_Group>();
    // The offset of 4 marks the group as the caller's own, to show that a failed call does not
    // reset it.
    given->offset = 4;
    CString message;
    const int c = WrongbookUtil::GetMistakeList(requests_, message, 1, 0, 0, 10, 1, "9", "t", given);
    // The bare text comes back with code 0, as the reply carried it. A result of 0 therefore does
    // not prove that a listing was read; the group is then simply unchanged.
    EXPECT_EQ(c, reply.code);
    EXPECT_EQ(given->offset, 4);
    EXPECT_TRUE(given->details.empty());
    if (reply.code != 0) EXPECT_EQ(message, "down");
  }
  // No reply at all: -1 with the network text.
  server_.Stop();
  CString message;
  EXPECT_EQ(WrongbookUtil::GetMistakeList(requests_, message, 1, 0, 0, 10, 0, "", "", std::make_shared<Wrongbook_Group>()), -1);
  EXPECT_FALSE(message.IsEmpty());
}

TEST_F(WrongbookTest, CountToCorrectFromTheSummary) {
  // Type 1 counts as audio, types 2 and 4 together as reading and writing. A status of 0 is still
  // to correct and 1 is corrected, so the four mistakes give 1, 2, 1 and 0.
  Mistakes().Add({1, 0, "{}"});
  Mistakes().Add({2, 0, "{}"});
  Mistakes().Add({4, 0, "{}"});
  Mistakes().Add({1, 1, "{}"});
  CString message;
  // The counts start at -1 so that the 0 expected for correctedReadWrite is seen to be written.
  int audio = -1, readWrite = -1, correctedAudio = -1, correctedReadWrite = -1;
  EXPECT_EQ(WrongbookUtil::GetMistakeSummary(requests_, message, audio, readWrite, correctedAudio, correctedReadWrite), 0);
  EXPECT_EQ(audio, 1);
  EXPECT_EQ(readWrite, 2);
  EXPECT_EQ(correctedAudio, 1);
  EXPECT_EQ(correctedReadWrite, 0);
  EXPECT_EQ(WrongbookUtil::GetToCorrectCount(requests_), 3) << "corrected mistakes are not counted";

  // A summary without the corrected object leaves those counts; a failed one counts 0.
  service_->Script("m/mistake/summary", {ServiceReply::Ok(R"({"to_correct_count":{"audio":"4"}})")});
  // The 7 shows whether the count is touched. A missing object leaves its counts alone, but a key
  // missing inside an object that is there gives 0: readWrite falls from 2 to 0 below.
  correctedAudio = 7;
  EXPECT_EQ(WrongbookUtil::GetMistakeSummary(requests_, message, audio, readWrite, correctedAudio, correctedReadWrite), 0);
  EXPECT_EQ(audio, 4);
  EXPECT_EQ(readWrite, 0);
  EXPECT_EQ(correctedAudio, 7);
  service_->Script("m/mistake/summary", {ServiceReply::Error(500, "down")});
  EXPECT_EQ(WrongbookUtil::GetToCorrectCount(requests_), 0);
  EXPECT_EQ(service_->Calls("m/mistake/summary").back().Param("parent_account_id"), "p9");
}

TEST_F(WrongbookTest, CheckOfASetSendsItsEntitiesAndKeepsTheOpenOnesOut) {
  CString message;
  std::vector<CString> ids;
  // Without entities the result is -1 before any request, so this -1 says nothing about the
  // network.
  EXPECT_EQ(WrongbookUtil::CheckMistake(requests_, message, "NOPAPER", ids), -1);
  EXPECT_EQ(service_->CallCount("m/mistake/check"), 0) << "nothing sent for a set without entities";
  EXPECT_NE(Log().find("No entityid in setid=NOPAPER"), std::string::npos);

  // The entities are found through the paper: Publish_no S4 leads to PaperID 41, which leads to E1
  // and E2 in Item and to C1 in ScoreForChoose. All three are sent, and the ids handed back are
  // those the service does not report as mistaken.
  Exec("insert into Paper(PaperID, Publish_no) values(41, 'S4')");
  Exec("insert into Item(ItemID, PaperID, Publish_no) values(1, 41, 'E1'), (2, 41, 'E2')");
  Exec("insert into ScoreForChoose(PaperID, EntityID) values(41, 'C1')");
  Mistakes().MarkMistaken("E2");
  EXPECT_EQ(WrongbookUtil::CheckMistake(requests_, message, "S4", ids), 0);
  EXPECT_EQ(ids, (std::vector<CString>{"C1", "E1"}));
  const fake::ServiceCall call = service_->Calls("m/mistake/check").back();
  EXPECT_EQ(call.Param("entity_id"), R"([{"id":"C1"},{"id":"E1"},{"id":"E2"}])");
  EXPECT_NE(call.paramsJson.find(R"("entity_id":"[)"), std::string::npos) << "the array as a JSON string";

  // A reply entry without is_mistake counts as not mistaken.
  service_->Script("m/mistake/check", {ServiceReply::Ok(R"({"entity":[{"id":"E9"},{"id":"E8","is_mistake":1}]})")});
  // The list is emptied so that it holds this reply's ids alone. E8 and E9 are no entities of S4:
  // the result is read from the reply and not matched against what was sent.
  ids.clear();
  EXPECT_EQ(WrongbookUtil::CheckMistake(requests_, message, "S4", ids), 0);
  EXPECT_EQ(ids, (std::vector<CString>{"E9"}));
}

TEST_F(WrongbookTest, ReadWriteCheckSendsQuestionsAndCompositions) {
  RwQuesRow q;
  q.ID = "q1";
  q.CombID = "c1";
  CReadWriteTable::insertQues(q);
  // The row is used again with a new ID, so q1 and q2 both belong to combination c1.
  q.ID = "q2";
  CReadWriteTable::insertQues(q);
  // Essay_Write and Essay_HW hold the same id x1 with different compositions, so e1 or h1 in a
  // request tells which table the kind selected: kind 0 reads the first, kind 2 the second.
  Exec("insert into Essay_Write(ExamID, EssayID) values('x1', 'e1')");
  Exec("insert into Essay_HW(HomeworkID, EssayID) values('x1', 'h1')");
  Mistakes().MarkMistaken("q2");
  std::vector<CString> ids;
  EXPECT_EQ(WrongbookUtil::CheckReadWriteMistake(requests_, 0, "x1", ids), 0);
  EXPECT_EQ(ids, (std::vector<CString>{"e1", "q1"})) << "compositions are read before questions";
  fake::ServiceCall call = service_->Calls("m/mistake/check").back();
  EXPECT_EQ(call.Param("question"), R"([{"id":"q1"},{"id":"q2"}])");
  EXPECT_EQ(call.Param("composition_id"), R"([{"id":"e1"}])");
  EXPECT_FALSE(call.HasParam("entity_id"));
  // Homework: its compositions; the three reply arrays are read in order into one list.
  service_->Script("m/mistake/check",
                   {ServiceReply::Ok(R"({"question":[{"id":"Q"}],"composition":[{"id":"C"}],"entity":[{"id":"E"}]})")});
  ids.clear();
  EXPECT_EQ(WrongbookUtil::CheckReadWriteMistake(requests_, 2, "x1", ids), 0);
  // The order is fixed by the reading, entity, composition, question, and not by the reply, which
  // has them the other way round.
  EXPECT_EQ(ids, (std::vector<CString>{"E", "C", "Q"}));
  EXPECT_EQ(service_->Calls("m/mistake/check").back().Param("composition_id"), R"([{"id":"h1"}])");
  // Any other kind is a set.
  EXPECT_EQ(WrongbookUtil::CheckReadWriteMistake(requests_, 1, "x1", ids), -1);
}

TEST_F(WrongbookTest, UpdateSendsSyncOnlyForARealMistake) {
  // A mistake id that is empty or "0" stands for no mistake and sends sync "0"; a real id such as
  // "345" sends "1".
  const struct {
    const char* mistakeId;
    const char* entityId;
    const char* sync;
  } cases[] = {{"0", "", "0"}, {"", "E1", "0"}, {"345", "", "1"}};
  Mistakes().SetCorrectCount(2);
  for (const auto& c : cases) {
    CString message;
    // Starts at -1 so that the 2 can only have come from the reply.
    int correct = -1;
    EXPECT_EQ(WrongbookUtil::UpdateMistake(requests_, message, correct, "S1", c.entityId, "h1", 2, c.mistakeId, "r1", "x1", "e1",
                                           "c1"),
              0);
    EXPECT_EQ(correct, 2);
    const fake::ServiceCall call = service_->Calls("m/mistake/update").back();
    EXPECT_EQ(call.Param("sync"), c.sync) << c.mistakeId;
    EXPECT_EQ(call.HasParam("entity_id"), *c.entityId != '\0');
    EXPECT_NE(call.paramsJson.find(std::string(R"("sync":")") + c.sync + "\""), std::string::npos);
    EXPECT_NE(call.paramsJson.find(R"("type":"2")"), std::string::npos);
    // The expected names are built in the order sent. An empty entity_id is left out entirely,
    // while the other ids keep their place even when empty, as mistake_id does in the second case.
    std::vector<std::string> expected = {"sn", "token", "resource_id", "type", "homework_id", "set_id"};
    if (*c.entityId != '\0') expected.push_back("entity_id");
    for (const char* name : {"exam_id", "mistake_id", "combination_id", "composition_id", "sync", "system",
                             "global_client_version"}) {
      expected.push_back(name);
    }
    EXPECT_EQ(call.ParamNames(), expected);
  }
  // correct_count as a text; of another kind 0.
  for (const auto& [body, expected] : std::vector<std::pair<std::string, int>>{
           {R"({"correct_count":"3"})", 3}, {R"({"correct_count":[1]})", 0}, {"{}", 0}}) {
    service_->Script("m/mistake/update", {ServiceReply::Ok(body)});
    CString message;
    // The 9 must be overwritten in each case, also where the reply has no usable count: an array
    // and a missing key both give 0.
    int correct = 9;
    EXPECT_EQ(WrongbookUtil::UpdateMistake(requests_, message, correct, "", "", "", 1, "", "", "", "", ""), 0);
    EXPECT_EQ(correct, expected) << body;
  }
}

// Every request signs with the token of the session its caller hands, and without request
// services none is sent (-1, outputs untouched).
TEST_F(WrongbookTest, RequestsGoThroughTheServicesHanded) {
  // The set needs an entity, because CheckMistake returns -1 without sending when there is none.
  // The accepted half of the test would then fail, and the -1 expected without services would
  // prove nothing.
  Exec("insert into Paper(PaperID, Publish_no) values(41, 'S4')");
  Exec("insert into Item(ItemID, PaperID, Publish_no) values(1, 41, 'E1')");
  SignedInSessionRecord other;
  other.SetToken("tok-other");
  // These requests reach the same fake service through serviceConfig_ but carry a session of their
  // own, so "tok-other" can't come from the fixture's session.
  const JobServices::Requests otherRequests = servertest::SignedRequests(&other, nullptr, &serviceConfig_);
  const JobServices::Requests none;
  const struct {
    const char* route;
    std::function<int(const JobServices::Requests&)> send;
  } cases[] = {
      {"m/mistake/list",
       [](const JobServices::Requests& r) {
         CString message;
         return WrongbookUtil::GetMistakeList(r, message, 1, 0, 0, 10, 0, "", "", std::make_shared<Wrongbook_Group>());
       }},
      {"m/mistake/summary",
       [](const JobServices::Requests& r) {
         CString message;
         // Four counts of 5 make 20. If a failed call changes them so that the sum differs, the
         // result becomes -99 and the check for -1 fails, which lets a function returning only an
         // int report on its outputs too.
         int a = 5, b = 5, c = 5, d = 5;
         const int code = WrongbookUtil::GetMistakeSummary(r, message, a, b, c, d);
         return code == 0 || a + b + c + d == 20 ? code : -99;
       }},
      {"m/mistake/check",
       [](const JobServices::Requests& r) {
         CString message;
         std::vector<CString> ids;
         return WrongbookUtil::CheckMistake(r, message, "S4", ids);
       }},
      {"m/mistake/update",
       [](const JobServices::Requests& r) {
         CString message;
         int correct = 0;
         return WrongbookUtil::UpdateMistake(r, message, correct, "S4", "", "", 1, "", "", "", "", "");
       }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.send(otherRequests), 0) << c.route;
    EXPECT_EQ(Last(c.route).Param("token"), "tok-other") << c.route;
    // The count is taken after the accepted call, so any later growth could only come from the
    // call without services.
    const std::size_t sent = service_->Calls(c.route).size();
    EXPECT_EQ(c.send(none), -1) << c.route;
    EXPECT_EQ(service_->Calls(c.route).size(), sent) << c.route << ": nothing sent without the services";
  }
  // The count has no way to report a failure: the -1 of the summary becomes 0, the same as having
  // nothing to correct.
  EXPECT_EQ(WrongbookUtil::GetToCorrectCount(none), 0);
}

}  // namespace

// A correction passes at the line its item's page draws green: readings from 80 % of their
// marks, answers in the student's own words ("topic") from 60 %.
TEST(WrongbookCorrectionTest, PassesAtTheLineOfTheItemsPage) {
  // The share of total in maximum decides, and both limits are inclusive: 4.0 of 5 is exactly 80 %
  // and passes, 3.99 is 79.8 % and does not; for "topic" 3.0 of 5 is 60 % and passes, 2.9 is 58 %
  // and does not. A maximum of 0 has no share and never passes.
  struct Case {
    const char* category;
    double total, maximum;
    bool passes;
  };
  const Case cases[] = {
      {"read_sentence", 3.41, 5, false},  // two of five words misread: 68 %
      {"read_sentence", 4.0, 5, true},  // 80 %: the green band's start
      {"read_chapter", 3.99, 5, false},
      {"read_word", 5, 5, true},
      {"topic", 3.0, 5, true},
      {"topic", 2.9, 5, false},
      {"", 4.0, 5, true},                // an item without a category is a reading
      {"read_sentence", 0, 0, false},    // no marks to pass
  };
  for (const Case& c : cases) {
    // Names the case in the output of a failure, since the bare true or false would not tell which
    // row it was.
    SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.total) + "/" + std::to_string(c.maximum));
    EXPECT_EQ(WrongbookUtil::CorrectionPasses(c.category, c.total, c.maximum), c.passes);
  }
}
