// The classroom's progress record against the fake service's user records: the progress merged
// and written back whole, the record read from numbers or texts (and left alone when it cannot be
// read), the last used lesson and last pages, the order of the stores, and the prefetch of the
// speaking tasks' resource ids into PPRRes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/db/ppt_page_table.h"
#include "client/practice/homework/listen_class_record.h"
#include "client/practice/homework/listen_class_stores.h"
#include "client/practice/homework/listen_class_util.h"
#include "tests/client/practice/homework/testutil/homework_fixture.h"
#include "client/server/tips_records.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace {

using fake::ServiceReply;

class ListenClassUtilTest : public hwtest::HomeworkFixture {
 protected:
  // The request services the prefetch and the records' requests are handed: the signed request
  // to the fake service and a session of the test's, signed in with its own token.
  JobServices::Requests Requests() {
    session_.SetToken("tok-session");
    JobServices::Requests requests = SignedRequests(&session_, nullptr, &config_);
    requests.rows = &resourceRows_;  // the records live under the active row's resource id
    return requests;
  }
  SignedInSessionRecord session_;
  // The classroom's record in memory, the test's own (the run's is the context's).
  ListenClassState state_;
  // The record as the service stores it, once the store jobs have run.
  std::string Stored(const std::string& key) {
    WaitPoolIdle();
    return records_->Content("r1", key, "4");
  }
  // The service holds the progress record (stored through the client, as another run left it).
  void ServiceHolds(const std::string& content) {
    ASSERT_EQ(
        TipsRecords::SetUserRecord(Requests(), content.c_str(), ListenClassUtil::kCompleteRateKey, true, "r1"), 0);
  }
};

TEST(ListenClassRecordTest, WritesTheMapInOrderAndReadsItBack) {
  ClassProgressMap map;
  map["20"] = ClassProgress{"20", 50, 3, {"p2", "p1"}};
  map["100"] = ClassProgress{"100", 0, 0, {}};
  const CString text = ListenClassRecord::Write(map);
  EXPECT_EQ(text, R"([{"ppt_id":"100","count":0,"complete":0,"page_list":[]},)"
                  R"({"ppt_id":"20","count":3,"complete":50,"page_list":[{"page_id":"p1"},{"page_id":"p2"}]}])");
  ClassProgressMap back;
  ASSERT_TRUE(ListenClassRecord::Read(text, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back["20"].count, 3);
  EXPECT_EQ(back["20"].pages, (std::set<CString>{"p1", "p2"}));
}

TEST(ListenClassRecordTest, ReadsNumbersOrTextsAndRefusesWhatIsNotAnArray) {
  struct Case {
    const char* text;
    bool read;
    const char* id;
    int count;
    double complete;
    std::size_t pages;
  };
  const Case cases[] = {
      {R"([{"ppt_id":7,"count":"4","complete":"37.5","page_list":[{"page_id":1},{"page_id":"b"}]}])", true, "7", 4,
       37.5, 2},
      {R"([{"ppt_id":"L","count":2.9,"complete":100.000005,"page_list":{"page_id":"x"}}])", true, "L", 2, 100.000005,
       0},
      {R"([1,"x",{"ppt_id":"L","complete":5},{"ppt_id":"L","complete":9}])", true, "L", 0, 9, 0},
      {"", false, "old", 1, 10, 1},
      {R"({"ppt_id":"L"})", false, "old", 1, 10, 1},
      {"[{\"ppt_id\":", false, "old", 1, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClassProgressMap map;
    map["old"] = ClassProgress{"old", 10, 1, {"p"}};
    EXPECT_EQ(ListenClassRecord::Read(c.text, map), c.read);
    ASSERT_EQ(map.count(c.id), 1u);
    EXPECT_EQ(map[c.id].count, c.count);
    EXPECT_DOUBLE_EQ(map[c.id].complete, c.complete);
    EXPECT_EQ(map[c.id].pages.size(), c.pages);
    EXPECT_EQ(map.count("old"), 1u) << "a lesson only in memory stays";
  }
}

// The lesson "A" was recorded by an earlier run with pages a1, a2 and old (count 7); "B" only on
// the service; the student now shows pages of A and leaves "C" and "D".
TEST_F(ListenClassUtilTest, SavingMergesThePagesAndWritesEveryLessonBack) {
  ServiceHolds(R"([{"ppt_id":"A","count":7,"complete":75,"page_list":[{"page_id":"a1"},{"page_id":"a2"},)"
               R"({"page_id":"old"}]},{"ppt_id":"B","count":2,"complete":100.000005,"page_list":[]}])");
  const ClassProgressMap fetched = ListenClassUtil::ReloadCompleteRate(state_, Requests());
  ASSERT_EQ(fetched.size(), 2u);
  EXPECT_TRUE(ListenClassUtil::IsPageComplete(state_, "A", "old"));

  struct Case {
    const char* lesson;
    std::set<CString> lessonPages;
    std::vector<CString> shown;
    double complete;
    int count;
    std::set<CString> pages;
  };
  const Case cases[] = {
      // "old" left the lesson: dropped, and the rate is over the current 4 pages.
      {"A", {"a1", "a2", "a3", "a4"}, {"a3"}, 75, 7, {"a1", "a2", "a3"}},
      // More pages recorded than the lesson has: exactly 100.
      {"C", {"c1"}, {"c1", "stray"}, 100, 0, {"c1", "stray"}},
      // Left without a page shown: an entry of its own, rate 0, count 0.
      {"D", {"d1", "d2"}, {}, 0, 0, {}},
      // No page set: the fetched rate stays as it is, 100.000005 included.
      {"B", {}, {}, 100.000005, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lesson);
    EXPECT_EQ(ListenClassUtil::SaveProgress(state_, Requests(), c.lesson, c.lessonPages, c.shown), 1);
    const ClassProgress saved = ListenClassUtil::GetCompleteRate(state_).at(c.lesson);
    EXPECT_EQ(saved.pptId, c.lesson);
    EXPECT_DOUBLE_EQ(saved.complete, c.complete);
    EXPECT_EQ(saved.count, c.count);
    EXPECT_EQ(saved.pages, c.pages);
  }
  EXPECT_FALSE(ListenClassUtil::IsPageComplete(state_, "A", "old"));
  EXPECT_FALSE(ListenClassUtil::IsPageComplete(state_, "Z", "a1"));

  // Saves in quick succession run on several pool threads: the service keeps the newest.
  std::set<CString> pagesOfE;
  for (int i = 0; i < 30; ++i) pagesOfE.insert(CString("e") + std::to_string(i).c_str());
  for (const CString& page : pagesOfE) ListenClassUtil::SaveProgress(state_, Requests(), "E", pagesOfE, {page});

  // The last store carries every lesson; read back, it is what memory holds.
  ClassProgressMap stored;
  ASSERT_TRUE(ListenClassRecord::Read(Stored(ListenClassUtil::kCompleteRateKey).c_str(), stored));
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored["E"].pages.size(), 30u);
  EXPECT_DOUBLE_EQ(stored["E"].complete, 100);
  EXPECT_DOUBLE_EQ(stored["B"].complete, 100.000005);
  EXPECT_EQ(stored["B"].count, 2);
  EXPECT_DOUBLE_EQ(stored["A"].complete, 75);
  EXPECT_EQ(stored["A"].pages.count("old"), 0u);
  EXPECT_DOUBLE_EQ(stored["C"].complete, 100);
  const fake::ServiceCall store = service_->Calls("user/set-record").back();
  EXPECT_EQ(store.Param("record_system"), "4");
  EXPECT_EQ(store.Param("resource_id"), "r1");
}

TEST_F(ListenClassUtilTest, AProgressRecordThatCannotBeReadLeavesWhatIsKnown) {
  ListenClassUtil::SaveProgress(state_, Requests(), "A", {"a1", "a2"}, {"a1"});
  WaitPoolIdle();
  for (const ServiceReply& reply : {ServiceReply::Error(20001, "down"),
                                    ServiceReply::Ok(R"({"record":{"Listen_Class_Complete_Rate":{"content":""}}})"),
                                    ServiceReply::Ok(R"({"record":{"Listen_Class_Complete_Rate":{"content":"{}"}}})")}) {
    service_->Script("user/get-record", {reply});
    const ClassProgressMap map = ListenClassUtil::ReloadCompleteRate(state_, Requests());
    ASSERT_EQ(map.size(), 1u);
    EXPECT_DOUBLE_EQ(map.at("A").complete, 50);
  }
}

TEST_F(ListenClassUtilTest, TheLastLessonAndPagesLiveOnTheService) {
  ListenClassUtil::SetLastUsedClass(state_, Requests(), "L7");
  ListenClassUtil::SaveLastPage(state_, Requests(), "L7", "p3");
  EXPECT_EQ(state_.lastPage, "p3") << "at once in memory";
  EXPECT_EQ(Stored(ListenClassUtil::kLastUsedKey), "L7");
  EXPECT_EQ(Stored("Listen_Class_Last_Page_L7"), "p3");

  // A later run: memory starts empty; without reload nothing is fetched.
  state_ = ListenClassState{};
  const int fetches = service_->CallCount("user/get-record");
  EXPECT_EQ(ListenClassUtil::GetLastUsedClass(state_), "");
  EXPECT_EQ(service_->CallCount("user/get-record"), fetches);
  EXPECT_EQ(ListenClassUtil::ReloadLastUsedClass(state_, Requests()), "L7");
  EXPECT_EQ(ListenClassUtil::LoadLastPage(state_, Requests(), "L7"), "p3");
  // A lesson never left, and a failed fetch: the empty page.
  EXPECT_EQ(ListenClassUtil::LoadLastPage(state_, Requests(), "L8"), "");
  service_->Script("user/get-record", {ServiceReply::Error(20001, "down")});
  EXPECT_EQ(ListenClassUtil::LoadLastPage(state_, Requests(), "L7"), "");
  EXPECT_EQ(state_.lastPage, "");
}

TEST(ListenClassStoresTest, AStoreSentAfterALaterOneOfItsRecordIsDropped) {
  ListenClassStores stores;
  const std::uint64_t older = stores.Post();
  const std::uint64_t newer = stores.Post();
  ASSERT_LT(older, newer);
  std::vector<std::string> sent;
  stores.SendInOrder("r1\nkey", newer, [&] { sent.push_back("newer"); });
  stores.SendInOrder("r1\nkey", older, [&] { sent.push_back("older"); });
  stores.SendInOrder("r2\nkey", older, [&] { sent.push_back("another resource's"); });
  stores.SendInOrder("r1\nkey", newer, [&] { sent.push_back("the same again"); });
  EXPECT_EQ(sent, (std::vector<std::string>{"newer", "another resource's", "the same again"}));
}

TEST_F(ListenClassUtilTest, AStoreStillRunsAfterTheRecordItCameFromIsGone) {
  {
    ListenClassState gone;
    ListenClassUtil::SetLastUsedClass(gone, Requests(), "L9");
  }
  EXPECT_EQ(Stored(ListenClassUtil::kLastUsedKey), "L9");
}

TEST_F(ListenClassUtilTest, ThePrefetchStoresTheTasksResourceIds) {
  PptPageRow page;
  page.PptID = "L1";
  page.Id = "p1";
  page.Ppr = R"([{"name":"90001_E17_2.ppr"},{"name":"loose.ppr"}])";
  ASSERT_EQ(CPptPageTable::insertPage(page), 1);
  page.Id = "p2";
  page.Ppr = "";
  CPptPageTable::insertPage(page);
  service_->Script("g/set/ppr-res", {ServiceReply::Ok(
                                        R"({"batch":[{"entity_id":"E17","order":2,"res_id":"res-9","mark_type":"t"}]})")});
  ListenClassUtil::PrefetchPprRes("L1", Requests());
  WaitPoolIdle();
  ASSERT_EQ(service_->CallCount("g/set/ppr-res"), 1);
  EXPECT_EQ(service_->Calls("g/set/ppr-res").front().Param("batch"), R"([{"entity_id":"E17","order":2}])");
  EXPECT_EQ(service_->Calls("g/set/ppr-res").front().Param("token"), "tok-session") << "the handed session's";
  EXPECT_EQ(Text("select resid from PPRRes where entityid='E17' and ord=2"), "res-9");

  // A lesson without speaking tasks asks nothing.
  ListenClassUtil::PrefetchPprRes("L2", Requests());
  WaitPoolIdle();
  EXPECT_EQ(service_->CallCount("g/set/ppr-res"), 1);
}

}  // namespace
