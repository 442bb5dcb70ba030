// The word routes against the fake word service: parameters in order, the replies turned into
// the stores and records, the reply edge cases, and failures that change nothing.
#include <gtest/gtest.h>

#include "tests/client/core/testutil/jobs.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/db/tbl_opr.h"
#include "client/practice/Word/word_data.h"
#include "client/server/homework_struct.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/practice/Word/testutil/word_session.h"
#include "tools/fakeservice/word_routes.h"

namespace {

using fake::ServiceReply;

// Runs the word routes on a fake service that NetFixture keeps in service_, with requests_ as the
// handed services. Each test starts with fresh stores_, so a test that needs filled stores has to
// send the filling requests itself.
class WordRequestsTest : public NetFixture {
 protected:
  // The base goes first because StartWordSession dereferences service_. The prefix handed over as
  // the last argument returns in the words' audio addresses, which StructAndListFillTheStores
  // checks.
  void SetUp() override {
    NetFixture::SetUp();
    routes_ = wordtest::StartWordSession(*service_, session_, resourceRows_, "http://files");
  }
  // The server stops before routes_ is released, so no request can be served by routes that are
  // being destroyed. The base comes last, the reverse of SetUp.
  void TearDown() override {
    server_.Stop();
    routes_.reset();
    NetFixture::TearDown();
  }
  // Returns a copy of the newest call on the route, which stays valid after later requests. The
  // route must have been called at least once, since back() on an empty list is undefined.
  fake::ServiceCall Last(const std::string& route) { return service_->Calls(route).back(); }

  WordStores stores_;
  std::unique_ptr<fake::WordRoutes> routes_;
};

TEST_F(WordRequestsTest, EveryRouteSendsItsParametersInOrder) {
  CString msg;
  int rate = 0;
  // Written in descending order on purpose: std::map sorts its keys, so the ids must leave as
  // [5101,5102] whatever order they were put in.
  std::map<int, int> isIn{{5102, 0}, {5101, 0}};
  auto page = std::make_shared<WordNotebookData_Group>();
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {101, 102}, msg, stores_.structure), 0);
  ASSERT_EQ(WordUtil::RequestWordList(requests_, 1, msg, stores_.list), 0);
  ASSERT_EQ(WordUtil::RequestMasterRate(requests_, {101}, 1, rate), 0);
  ASSERT_EQ(WordUtil::SetNotebookWords(requests_, {5101, 5102}, 1), 0);
  ASSERT_EQ(WordUtil::RequestNewNotebook(requests_, 0, 20, "", page), 0);
  ASSERT_EQ(WordUtil::QueryInNotebook(requests_, isIn), 0);
  ASSERT_EQ(WordUtil::ReportWordScore(requests_, 101, 5101, 85.5, "u", "ui", "x", "xi", false), 0);

  using Names = std::vector<std::string>;
  // Each row holds the leading parameter names of one route in the order they must be sent. A new
  // parameter between two of these breaks the test, while one appended at the end does not.
  const struct {
    const char* route;
    Names names;
  } cases[] = {
      {"g/word/struct", {"sn", "token", "word_ids"}},
      {"g/set/word-list", {"sn", "token", "unit_id", "parent_account_id", "resource_id"}},
      {"g/word/master", {"sn", "token", "word_ids", "unit_id", "resource_id"}},
      {"g/word/add-new", {"sn", "token", "material_id", "parent_account_id", "add_new"}},
      {"g/word/new-notebook", {"sn", "token", "limit", "offset", "parent_account_id", "create"}},
      {"g/word/is-in-notebook", {"sn", "token", "parent_account_id", "material_ids"}},
      {"g/word/score-report",
       {"sn", "token", "word_id", "material_id", "parent_account_id", "resource_id", "point", "audio_file_url",
        "audio_file_id", "xml_file_url", "xml_file_id", "mark_service"}},
  };
  for (const auto& c : cases) {
    const fake::ServiceCall call = Last(c.route);
    Names sent = call.ParamNames();
    // Cuts the sent names to the length of the expected list, so extra trailing ones are ignored.
    // A route that sends too few still fails: four names against an expected five stay four, and
    // the vectors differ.
    sent.resize(std::min(sent.size(), c.names.size()));
    EXPECT_EQ(sent, c.names) << c.route;
    EXPECT_EQ(call.Param("sn"), "test");
    EXPECT_EQ(call.Param("token"), "tok-w");
  }
  EXPECT_EQ(Last("g/word/struct").Param("word_ids"), "[101,102]");
  EXPECT_EQ(Last("g/set/word-list").Param("parent_account_id"), "PA");
  EXPECT_EQ(Last("g/set/word-list").Param("unit_id"), "1");
  EXPECT_EQ(Last("g/word/is-in-notebook").Param("material_ids"), "[5101,5102]");  // key order
  // Looks in the raw JSON because the value has to travel as a bare number, not as quoted text.
  // SetNotebookWords was called with 1, yet 0 is sent: the flag is inverted on the wire.
  EXPECT_EQ(Last("g/word/add-new").paramsJson.find("\"add_new\":0") != std::string::npos, true);
  // The final argument of ReportWordScore was false, which sends 1; true sends 0, as
  // ReplyEdgeCases shows.
  EXPECT_EQ(Last("g/word/score-report").paramsJson.find("\"mark_service\":1") != std::string::npos, true);
}

TEST_F(WordRequestsTest, StructAndListFillTheStores) {
  CString msg;
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {201, 999, 202}, msg, stores_.structure), 0);
  const auto words = stores_.structure.CopyWords();
  // Id 999 has no word in the fake. It is left out without failing the request or leaving a gap,
  // so a caller must not match words to the requested ids by position.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].content, "school");
  EXPECT_EQ(words[0].audio_url, "http://files/word/school.mp3");
  ASSERT_EQ(words[0].questions.size(), 6u);
  EXPECT_EQ(words[0].questions[3].question_type, 17);
  EXPECT_EQ(words[0].questions[3].word, "school");

  ASSERT_EQ(WordUtil::RequestWordList(requests_, 3, msg, stores_.list), 0);
  WordListStore& list = stores_.list;
  const auto catalogs = list.CopyCatalogs();
  ASSERT_EQ(catalogs.size(), 2u);
  EXPECT_EQ(catalogs[0].name, "第1组");
  EXPECT_EQ(catalogs[1].words.size(), 6u);
  EXPECT_EQ(catalogs[0].words[0].ex.content, "happy");
  EXPECT_EQ(list.GetUnitId(), 3);
  // The rows run across the catalogs: two groups, twelve material rows in one flat list.
  EXPECT_EQ(list.CopyMaterialRows().size(), 12u);
  ASSERT_NE(list.FindIndexed(312), nullptr);
}

// The requests carry the handed session's token and the handed study context's resource (none is
// installed for the process); request services without a study context send the active item's.
TEST_F(WordRequestsTest, TheTokenAndTheResourceComeFromTheHandedServices) {
  CStudyContext study;
  study.SetCurrentValue("RS");
  SignedInSessionRecord other;
  other.SetToken("tok-other");
  // A copy, so that requests_ keeps its own session and study. It holds plain pointers to the
  // locals above, which therefore have to outlive it.
  JobServices::Requests handed = requests_;
  handed.session = &other;
  CString msg;
  int rate = 0;
  for (const bool withStudy : {true, false}) {
    handed.study = withStudy ? &study : nullptr;
    // With a study context its current value "RS" is sent; without one the resource falls back to
    // "r1". The token comes from the handed session in both rounds.
    const char* want = withStudy ? "RS" : "r1";
    ASSERT_EQ(WordUtil::RequestWordList(handed, 1, msg, stores_.list), 0);
    ASSERT_EQ(WordUtil::RequestMasterRate(handed, {101}, 1, rate), 0);
    ASSERT_EQ(WordUtil::ReportWordScore(handed, 101, 5101, 1, "", "", "", "", false), 0);
    // These are the routes whose rows in EveryRouteSendsItsParametersInOrder name a resource_id.
    for (const char* route : {"g/set/word-list", "g/word/master", "g/word/score-report"}) {
      EXPECT_EQ(Last(route).Param("resource_id"), want) << route << " " << withStudy;
      EXPECT_EQ(Last(route).Param("token"), "tok-other") << route;
    }
  }
  // Request services with nothing to send through send nothing.
  const size_t sent = service_->CallCount("g/word/add-new");
  // Default-made services give -1 like a failed request, so a caller cannot tell the two apart by
  // the result. The count was taken just before, which keeps earlier calls out of the comparison.
  EXPECT_EQ(WordUtil::AddToNotebook(JobServices::Requests(), 5101, 1), -1);
  EXPECT_EQ(service_->CallCount("g/word/add-new"), sent);
}

TEST_F(WordRequestsTest, ReplyEdgeCases) {
  CString msg;
  int rate = -1;
  const struct {
    const char* body;
    // The percentage is cut, not rounded: 0.58 * 100 is 57.99999999999999 in a double, which
    // becomes 57. A missing rate gives 0, and so does 1e300, which no int can hold.
    int rate;
  } rates[] = {{R"({"rate":0.58})", 57}, {R"({"rate":0.5})", 50}, {"{}", 0}, {R"({"rate":1e300})", 0}};
  for (const auto& c : rates) {
    service_->Script("g/word/master", {ServiceReply::Ok(c.body)});
    // All of these count as success. The variable is reused between rows, so the 0 expected after
    // the row with 50 proves that a body without a rate writes the value instead of leaving the
    // old one.
    ASSERT_EQ(WordUtil::RequestMasterRate(requests_, {1}, 1, rate), 0) << c.body;
    EXPECT_EQ(rate, c.rate) << c.body;
  }

  // Material id 0 sends nothing.
  {
    jobs_test::LogCapture log;
    EXPECT_EQ(WordUtil::AddToNotebook(requests_, 0, 1), -1);
    // Holds only while nothing earlier in this test has used the route, so this block has to stay
    // ahead of the loop over adds.
    EXPECT_EQ(service_->CallCount("g/word/add-new"), 0);
    EXPECT_EQ(log.Count("iMaterialID is 0"), 1u);
  }
  // Only an add value of exactly 1 sends 0. Both 0 and 2 send 1, so values other than 1 must not
  // be passed in the hope of adding a word.
  const struct {
    int add;
    const char* sent;
  } adds[] = {{1, "\"add_new\":0"}, {0, "\"add_new\":1"}, {2, "\"add_new\":1"}};
  for (const auto& c : adds) {
    ASSERT_EQ(WordUtil::AddToNotebook(requests_, 5101, c.add), 0);
    EXPECT_NE(Last("g/word/add-new").paramsJson.find(c.sent), std::string::npos) << c.add;
    // A single id still travels as an array, the same shape that SetNotebookWords uses for
    // several.
    EXPECT_EQ(Last("g/word/add-new").Param("material_id"), "[5101]");
  }

  // Score report: no "word_id" for 0, two decimals, mark service 0 while streaming.
  ASSERT_EQ(WordUtil::ReportWordScore(requests_, 0, 9, 85.5, "", "", "", "", true), 0);
  fake::ServiceCall report = Last("g/word/score-report");
  EXPECT_FALSE(report.HasParam("word_id"));
  EXPECT_EQ(report.Param("material_id"), "9");
  EXPECT_EQ(report.Param("point"), "85.50");
  EXPECT_NE(report.paramsJson.find("\"mark_service\":0"), std::string::npos);

  // A word without "struct" is left out; its material row stays.
  service_->Script("g/set/word-list",
                   {ServiceReply::Ok(R"({"data":[{"catalog_id":1,"name":"A","words":[
                       {"id":1,"material_id":11,"grasp":1,"struct":{"id":1,"content":"a"}},
                       {"id":2,"material_id":12}]}]})")});
  ASSERT_EQ(WordUtil::RequestWordList(requests_, 4, msg, stores_.list), 0);
  const auto catalogs = stores_.list.CopyCatalogs();
  ASSERT_EQ(catalogs.at(0).words.size(), 1u);
  // grasp stands beside "struct" in the reply, not inside it, and is carried over into the word's
  // own data.
  EXPECT_EQ(catalogs[0].words[0].ex.grasp, 1);
  const auto rows = stores_.list.CopyMaterialRows();
  ASSERT_EQ(rows.size(), 2u);
  // Two rows against one word: the rows and the words cannot be walked side by side by index once
  // an entry lacks its "struct".
  EXPECT_EQ(rows[1].Text1, "12");

  // A question with "word_id" 0 inside word 31 belongs to 31; a body without "data" keeps the store.
  service_->Script("g/word/struct", {ServiceReply::Ok(R"({"data":[{"id":31,"question":[{"id":1,"word_id":0},
      {"id":2,"word_id":8}]}]})"),
                                     ServiceReply::Ok(R"({"other":1})")});
  // The two scripted replies are used in order, the first by this request and the second by the
  // repeated one below.
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {31}, msg, stores_.structure), 0);
  auto words = stores_.structure.CopyWords();
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].questions[0].word_id, 31);
  // Only 0 is replaced by the enclosing word's id. The 8 is kept, although the question lies
  // inside word 31.
  EXPECT_EQ(words[0].questions[1].word_id, 8);
  // Returns 0 even though nothing was stored, so success alone does not mean the store has new
  // words.
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {31}, msg, stores_.structure), 0);
  EXPECT_EQ(stores_.structure.CopyWords().size(), 1u);

  // An empty map asks for "[]".
  std::map<int, int> none;
  ASSERT_EQ(WordUtil::QueryInNotebook(requests_, none), 0);
  EXPECT_EQ(Last("g/word/is-in-notebook").Param("material_ids"), "[]");
}

TEST_F(WordRequestsTest, NotebookPagesListNewestFirstAndKeepTheLargestCreate) {
  service_->Script("g/word/new-notebook",
                   {ServiceReply::Ok(R"({"count":3,"data":[
                       {"create":"2020-01-02","point":10,"struct":{"material_id":1,"content":"A"}},
                       {"create":"2020-03-01","link":"l","struct":{"material_id":2,"content":"B"}},
                       {"create":"2020-02-01"}]})")});
  auto page = std::make_shared<WordNotebookData_Group>();
  ASSERT_EQ(WordUtil::RequestNewNotebook(requests_, 20, 10, "", page), 0);
  EXPECT_EQ(page->count, 3);
  EXPECT_EQ(page->offset, 20);
  // The largest text of the reply wins, wherever it stands: "2020-03-01" is the middle entry.
  // Plain text comparison gives date order because the dates are written year first.
  EXPECT_EQ(page->create, "2020-03-01");
  ASSERT_EQ(page->items.size(), 3u);
  // The page is the reply turned round, not sorted by date: the last entry, 2020-02-01, comes
  // first, ahead of the later 2020-03-01. The order therefore depends on the service sending the
  // oldest first.
  EXPECT_EQ(page->items[0]->create, "2020-02-01");
  EXPECT_EQ(page->items[0]->ex->content, "");  // no "struct": an empty word
  EXPECT_EQ(page->items[1]->ex->content, "B");
  EXPECT_EQ(page->items[2]->ex->content, "A");
  // The reply has no such field. Being listed on a notebook page is enough to mark the word as in
  // the notebook.
  EXPECT_EQ(page->items[2]->in_notebook, 1);

  page->create = "2021-01-01";  // a larger text from an earlier page is kept
  ASSERT_EQ(WordUtil::RequestNewNotebook(requests_, 0, 10, "", page), 0);
  EXPECT_EQ(page->create, "2021-01-01");
}

TEST_F(WordRequestsTest, NotebookRoundTripOnTheFake) {
  ASSERT_EQ(WordUtil::AddToNotebook(requests_, 5103, 1), 0);
  ASSERT_EQ(WordUtil::AddToNotebook(requests_, 5101, 1), 0);
  // The starting values are the opposite of the expected ones, so each entry has to be written,
  // including the 0 for 5102, which was never added.
  std::map<int, int> isIn{{5101, 0}, {5102, 1}, {5103, 0}};
  ASSERT_EQ(WordUtil::QueryInNotebook(requests_, isIn), 0);
  EXPECT_EQ(isIn, (std::map<int, int>{{5101, 1}, {5102, 0}, {5103, 1}}));

  auto page = std::make_shared<WordNotebookData_Group>();
  ASSERT_EQ(WordUtil::RequestNewNotebook(requests_, 0, 10, "", page), 0);
  ASSERT_EQ(page->items.size(), 2u);
  EXPECT_EQ(page->items[0]->ex->material_id, 5101);  // added last, listed first

  // The material resources: only the rows received are stored.
  service_->Script("g/set/material-res",
                   {ServiceReply::Ok(R"({"batch":[{"material_id":"5101","res_id":"R1","mark_type":"read_word"}]})")});
  // Seeds a stored resource for 5103, a material that is asked for below but missing from the
  // reply. Text1 holds the material id and Text4 the resource id that the lookup returns.
  CTblOpr::savePprResMtl({[] {
    SixFieldRow kept;
    kept.Text1 = "5103";
    kept.Text4 = "R3";
    return kept;
  }()});
  // The result counts the row received, not the two asked for. The seeded "R3" must survive, so
  // saving cannot clear the rows of materials the service said nothing about.
  EXPECT_EQ(WordUtil::SaveNotebookMaterialRes(requests_, page), 1);
  EXPECT_EQ(CTblOpr::getPprResIdByMaterial("5101", ""), "R1");
  EXPECT_EQ(CTblOpr::getPprResIdByMaterial("5103", ""), "R3");
  EXPECT_EQ(Last("g/set/material-res").Param("batch"), R"([{"material_id":"5101"},{"material_id":"5103"}])");

  // Removal goes through the same call with 0 instead of 1, and the following query confirms it on
  // the service's side.
  ASSERT_EQ(WordUtil::AddToNotebook(requests_, 5101, 0), 0);
  ASSERT_EQ(WordUtil::QueryInNotebook(requests_, isIn), 0);
  EXPECT_EQ(isIn[5101], 0);
}

TEST_F(WordRequestsTest, FailuresChangeNoStore) {
  CString msg;
  // The stores are filled first, since an empty store could not show whether a failure had wiped
  // it.
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {101}, msg, stores_.structure), 0);
  ASSERT_EQ(WordUtil::RequestWordList(requests_, 1, msg, stores_.list), 0);
  auto page = std::make_shared<WordNotebookData_Group>();
  page->count = 7;
  // 5 is neither of the two notebook states, so even a failed query that wrote 0 would be noticed.
  std::map<int, int> isIn{{1, 5}};
  int rate = 33;

  // One server error and two replies that arrive but cannot be read as JSON. Both kinds must end
  // in -1.
  const ServiceReply failures[] = {ServiceReply::Error(500, "boom"), ServiceReply::Ok("not json"),
                                   ServiceReply::Raw(200, "garbage")};
  for (const ServiceReply& failure : failures) {
    for (const char* route : {"g/word/struct", "g/set/word-list", "g/word/master", "g/word/add-new",
                              "g/word/new-notebook", "g/word/is-in-notebook", "g/word/score-report"}) {
      service_->Script(route, {failure});
    }
    // Asks for another word and another unit than the stored ones, so a store that took anything
    // from these requests would show it in the checks after the loop.
    EXPECT_EQ(WordUtil::RequestWordStruct(requests_, {202}, msg, stores_.structure), -1);
    EXPECT_EQ(WordUtil::RequestWordList(requests_, 2, msg, stores_.list), -1);
    EXPECT_EQ(WordUtil::RequestMasterRate(requests_, {1}, 1, rate), -1);
    EXPECT_EQ(WordUtil::AddToNotebook(requests_, 5, 1), -1);
    EXPECT_EQ(WordUtil::RequestNewNotebook(requests_, 0, 10, "", page), -1);
    EXPECT_EQ(WordUtil::QueryInNotebook(requests_, isIn), -1);
    EXPECT_EQ(WordUtil::ReportWordScore(requests_, 1, 1, 1, "", "", "", "", false), -1);
  }
  EXPECT_EQ(stores_.structure.CopyWords().at(0).id, 101);
  EXPECT_EQ(stores_.list.GetUnitId(), 1);
  EXPECT_EQ(stores_.list.CopyCatalogs().size(), 2u);
  EXPECT_EQ(page->count, 7);
  EXPECT_EQ(isIn, (std::map<int, int>{{1, 5}}));
  EXPECT_EQ(rate, 33);
}

// A word homework's structure reply reaches the word set through the homework module's slot;
// the dubbing slot installed before stays, a reply without the word arrays keeps the set.
TEST_F(WordRequestsTest, WordHomeworkStructureFillsTheWordSet) {
  ASSERT_EQ(Exec("insert into homeworklist (HomeworkID, FirstColumnID) values ('h127', '127')"), 1);
  int dubCalls = 0;
  HomeworkStructFeeds feeds;  // the run's structure feeds
  // Set before the word module installs its own slot, so that the check below can tell whether the
  // installation left it in place. The counter is captured by reference and must outlive feeds.
  feeds.dubStruct = [&dubCalls](const CString&, const cJSON*) { ++dubCalls; };
  // A named object rather than a temporary, so that it lives through both structure requests.
  const wordtest::HomeworkFeedInstalled feed(stores_, feeds);
  ASSERT_TRUE(feeds.dubStruct);

  service_->Script("m/homework/struct",
                   {ServiceReply::Ok(R"({"word":[{"id":7,"content":"apple","material_id":57}],
                       "word_question":[{"id":70,"word_id":7,"question_type":19,"type_name":"A"},
                                        {"id":71,"word_id":7,"question_type":19,"type_name":"A"},
                                        {"id":72,"word_id":7,"question_type":17,"type_name":"B"}]})"),
                    ServiceReply::Ok(R"({"combination":[]})")});
  ASSERT_EQ(HomeworkStruct::RequestStruct(requests_, "h127", false, feeds), 0);
  WordStructStore& store = stores_.structure;
  ASSERT_EQ(store.CopyWords().size(), 1u);
  EXPECT_EQ(store.CopyWords()[0].content, "apple");
  const auto questions = store.CopyQuestions();
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[1].run, 1);
  // index counts from 0 over the whole set, across types: the only question of type 17 is the
  // third one and gets 2.
  EXPECT_EQ(questions[2].index, 2);
  ASSERT_EQ(store.CopyQuestionTypes().size(), 2u);
  // One entry for each type, not for each question: type 19 has two of the three questions, type
  // 17 the remaining one.
  EXPECT_EQ(store.CopyQuestionTypes()[0].count, 2);
  ASSERT_EQ(store.CopyMaterialRows().size(), 1u);
  EXPECT_EQ(store.CopyMaterialRows()[0].Text1, "57");

  // Takes the second scripted reply, which has neither "word" nor "word_question". The request
  // succeeds, and the words and questions of the first reply stay.
  ASSERT_EQ(HomeworkStruct::RequestStruct(requests_, "h127", false, feeds), 0);
  EXPECT_EQ(store.CopyWords().size(), 1u);
  EXPECT_EQ(store.CopyQuestions().size(), 3u);
  EXPECT_EQ(dubCalls, 0);
}

}  // namespace
