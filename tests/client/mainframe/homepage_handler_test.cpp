// The home page data: loading twice, failing and retrying, what the home reply gives, the cover
// files, and the study information request.
#include "client/mainframe/homepage_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/core/md5.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/win/file.h"
#include "tools/fakeservice/file_host.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace {

// Runs the test thread's message loop until the condition holds, since the handler's callbacks
// need that loop to reach the test. The condition is checked before the deadline, so one that
// already holds succeeds at once. False means the time ran out.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
    // Gives the worker threads time to move on and keeps the wait from using a whole processor
    // core.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class HomepageHandlerTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    // Asked for on the test thread because a window receives its posted messages on the thread
    // that created it, and PumpUntil empties only this thread's queue.
    CMessageWindow::Instance();
    requests_.rows = &rows_;  // as the start-up fills the request services
    session_.SetToken("tok-home");  // the handler's request services carry the test's session
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    rows_.SetCurrentUserInfo(active);
    // The home reply names 11 and 10 but never 12, so a handler that returned all stored columns
    // would be noticed by the count.
    for (const char* id : {"10", "11", "12"}) {
      SetColumnRow row;
      row.L1_id = "1";
      row.L2_id = id;
      row.L2_name = CString("column ") + id;
      row.ResID = "R1";
      CSetColumnTable::insertRow(row);
    }
    // The total is a string and the id a number here, the reverse of what the checks compare with
    // (12 and "5"), so both JSON forms have to be accepted.
    service_->Script("m/info/list", {fake::ServiceReply::Ok(
                                        R"({"total_count":"12","info":[{"id":5,"title":"t1","wechat_url":"http://x/1",)"
                                        R"("cover":"c","create":"d","description":"e"}]})")});
  }
  void TearDown() override {
    rows_.SetCurrentUserInfo(ResourceRow());
    NetFixture::TearDown();
  }
  // The home request's services: the signed request with the test's session.
  SignedInSessionRecord session_;
  // Takes the address of session_, which is declared above it and so is constructed first and
  // destroyed later. Keep that order.
  JobServices::Requests requests_ = servertest::SignedRequests(&session_);
  // The run's resource rows the handler reads the active item's resource from.
  ResourceRows rows_{&session_};
  // Three adverts cover the cases: a1 is kept with its link, a2 has its jump type as a string and
  // is kept without a link, and a3 has jump type 3 and is dropped. The columns come as 11 then 10,
  // against their stored order, and the third id holds quotes that would widen a query if pasted
  // into it.
  std::string HomeBody(const std::string& coverUrl) {
    return R"({"advertisement":[{"id":"a1","jump_type":1,"type":"1","url":"http://link/1","cover":")" + coverUrl +
           R"("},{"id":"a2","jump_type":"2","type":"2","url":"http://link/2","cover":"x"},)"
           R"({"id":"a3","jump_type":3,"type":"1","url":"http://link/3","cover":"y"}],)"
           R"("recommend_column":[{"id":"11"},{"id":"10"},{"id":"10' or '1'='1"}],"predict_available":1})";
  }
  // Each pair is (loaded, unchanged): (true, false) for a fresh load, (true, true) when the same
  // resource was already there, (false, false) for a failed request.
  struct Calls {
    std::vector<std::pair<bool, bool>> results;
  };
  // The callback keeps a reference to calls, so that object must live until the last expected
  // callback has arrived.
  CHomepageHandler::Callback Record(Calls& calls) {
    return [&calls](bool loaded, bool unchanged) { calls.results.emplace_back(loaded, unchanged); };
  }
};

TEST_F(HomepageHandlerTest, SecondLoadOfTheSameResourceSkipsTheHomeRequest) {
  service_->Script("m/resource/home", {fake::ServiceReply::Ok(HomeBody("ftp://h/c.png"))});
  CHomepageHandler handler(requests_, rows_);
  Calls calls;
  handler.Load("R1", Record(calls), false);
  // The wait must succeed before results[0] is read, hence ASSERT.
  ASSERT_TRUE(PumpUntil([&] { return calls.results.size() == 1; }));
  EXPECT_EQ(calls.results[0], std::make_pair(true, false));
  auto home = service_->Calls("m/resource/home");
  ASSERT_EQ(home.size(), 1u);
  EXPECT_EQ(home[0].Param("resource_id"), "R1");
  EXPECT_EQ(home[0].Param("token"), "tok-home");
  EXPECT_EQ(home[0].Param("combine_text"), "1");
  ASSERT_EQ(handler.Adverts().size(), 2u);  // jump type 3 dropped
  EXPECT_EQ(handler.Adverts()[0]->id, "a1");
  EXPECT_EQ(handler.Adverts()[0]->link, "http://link/1");
  EXPECT_EQ(handler.Adverts()[0]->cover, "ftp://h/c.png");  // not fetched: the address stays
  EXPECT_EQ(handler.Adverts()[1]->link, "");                 // only type "1" has a link
  ASSERT_EQ(handler.Columns().size(), 2u);  // in reply order; the spliced id matches nothing
  EXPECT_EQ(handler.Columns()[0].L2_id, "11");
  EXPECT_EQ(handler.Columns()[1].L2_id, "10");
  EXPECT_TRUE(handler.Predict());
  ASSERT_EQ(handler.StudyInfo()->Rows.size(), 1u);
  EXPECT_EQ(handler.StudyInfo()->TotalCount, 12);
  EXPECT_EQ(handler.StudyInfo()->Rows[0]->ID, "5");
  EXPECT_EQ(handler.StudyInfo()->Rows[0]->WechatUrl, "http://x/1");

  // How many of these requests one load makes is not fixed here. The count is kept as a base, and
  // only its rise after the second load is checked.
  const int setLists = service_->CallCount("g/set/list");
  EXPECT_GT(setLists, 0);
  handler.Load("R1", Record(calls), false);
  ASSERT_TRUE(PumpUntil([&] { return calls.results.size() == 2; }));
  // The second true says that the adverts and columns are those of the first load, which is why
  // the home count below stays at 1.
  EXPECT_EQ(calls.results[1], std::make_pair(true, true));
  EXPECT_EQ(service_->CallCount("m/resource/home"), 1);
  EXPECT_EQ(service_->CallCount("m/info/list"), 2);  // refreshed every time
  EXPECT_GT(service_->CallCount("g/set/list"), setLists);  // the exam papers too
  EXPECT_EQ(service_->Calls("g/set/list").back().Param("token"), "tok-home");
  EXPECT_EQ(handler.Adverts().size(), 2u);  // kept
  auto info = service_->Calls("m/info/list")[0];
  EXPECT_EQ(info.Param("limit"), "10");
  EXPECT_EQ(info.Param("offset"), "0");
  EXPECT_EQ(info.Param("resource_id"), "R1");
}

TEST_F(HomepageHandlerTest, FailedHomeRequestsRetryAndGiveUpAfterTheFourth) {
  service_->Script("m/resource/home", {fake::ServiceReply::Error(500, "down")});
  CHomepageHandler handler(requests_, rows_);
  // Without a pause between tries, each wait below depends only on the request itself.
  handler.SetRetryDelayForTest(0);
  Calls calls;
  handler.Load("R1", Record(calls), false);
  ASSERT_TRUE(PumpUntil([&] { return calls.results.size() == 1; }));
  EXPECT_EQ(calls.results[0], std::make_pair(false, false));
  // Results number i + 1 because the first load has already given one. After i = 4 there are five
  // results and five requests: the first load and four retries.
  for (int i = 1; i <= 4; ++i) {
    handler.Load("R1", Record(calls), true);  // the controller's retry asks again
    ASSERT_TRUE(PumpUntil([&] { return calls.results.size() == static_cast<size_t>(i + 1); })) << i;
    EXPECT_EQ(calls.results.back(), std::make_pair(false, false));
  }
  EXPECT_EQ(service_->CallCount("m/resource/home"), 5);
  handler.Load("R1", Record(calls), true);  // the fifth retry in a row: silent
  // The condition never holds, so this pumps for the full 300 ms and gives a late callback or
  // request time to show up. The returned false is expected and ignored.
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(calls.results.size(), 5u);
  EXPECT_EQ(service_->CallCount("m/resource/home"), 5);

  // A success starts the count again.
  service_->Script("m/resource/home", {fake::ServiceReply::Ok(HomeBody("x"))});
  // A plain load, not a retry, so it goes out although the retries for R1 are used up.
  handler.Load("R2", Record(calls), false);
  ASSERT_TRUE(PumpUntil([&] { return calls.results.size() == 6; }));
  EXPECT_EQ(calls.results.back(), std::make_pair(true, false));
  EXPECT_EQ(handler.RetryCount(), 0);
}

TEST_F(HomepageHandlerTest, CoversAreStoredOnlyUnderPlainNamesInTheImageFolder) {
  fake::FileHost host(server_);
  const std::string png = "picture bytes";
  // The cover's file name is the MD5 of its bytes, so the handler can tell from the name alone
  // whether a stored copy is still right.
  const std::string digest = Md5Digest(png).toString();
  const std::string folder = dir_ + "/load/image";

  // A digest-named cover already there with the right bytes is not fetched again.
  std::string url = host.AddFile("/img/" + digest + ".png", png);
  // The file is put in place before any download has run, so the folder has to be made here.
  win::CreateDirectories(folder);
  ASSERT_TRUE(win::WriteFileBytes(folder + "/" + digest + ".png", png));
  EXPECT_EQ(std::string(CHomepageHandler::DownloadCover(url.c_str())), folder + "/" + digest + ".png");
  // The path came back without a download, so the stored copy was used.
  EXPECT_EQ(host.DownloadCount("/img/" + digest + ".png"), 0);
  // With other bytes it is fetched again.
  ASSERT_TRUE(win::WriteFileBytes(folder + "/" + digest + ".png", "stale"));
  EXPECT_EQ(std::string(CHomepageHandler::DownloadCover(url.c_str())), folder + "/" + digest + ".png");
  EXPECT_EQ(host.DownloadCount("/img/" + digest + ".png"), 1);
  std::string stored;
  ASSERT_TRUE(win::ReadFileBytes(folder + "/" + digest + ".png", &stored));
  EXPECT_EQ(stored, png);

  // The query and fragment are not part of the name.
  std::string q = host.AddFile("/a.png", "a");
  // Cutting the name after the last slash of the whole address would give "b". The query has to go
  // first, which leaves "a.png".
  EXPECT_EQ(std::string(CHomepageHandler::DownloadCover((q + "?x=/../b").c_str())), folder + "/a.png");

  const struct {
    std::string url;
    bool plain;
  } names[] = {
      {"../x.png", true},  // a plain name, but no address to fetch
      {server_.Url("/dir/..%2f..%2fx.png"), false},
      {server_.Url("/dir/a.b.png"), false},
      {server_.Url("/dir/.png"), false},
      {server_.Url("/dir/noext"), false},
      {server_.Url("/dir/"), false},
      {server_.Url("/missing.png"), true},  // 404: nothing stored
  };
  // A cover that can't be stored gives back the address it came with, so the caller always has
  // something to show. The refused names hold an encoded slash, a second dot, no stem, no
  // extension or nothing at all.
  for (const auto& n : names) {
    EXPECT_EQ(std::string(CHomepageHandler::DownloadCover(n.url.c_str())), n.url) << n.url;
  }
  EXPECT_FALSE(win::PathExists((folder + "/missing.png")));
  // A failed download must not leave its partial file behind either.
  EXPECT_FALSE(win::PathExists((folder + "/missing.png.part")));
  EXPECT_FALSE(win::PathExists((folder + "/x.png")));
  // Two levels up from load/image is dir_, where "..%2f..%2fx.png" would land if it were decoded
  // and followed.
  EXPECT_FALSE(win::PathExists((dir_ + "/x.png")));
  EXPECT_TRUE(CHomepageHandler::IsPlainCoverName("Ab-9_c.jpeg"));
  EXPECT_FALSE(CHomepageHandler::IsPlainCoverName("a b.png"));
}

TEST_F(HomepageHandlerTest, StudyInformationFailuresLeaveTheGroup) {
  auto group = std::make_shared<StudyInfoGroup>();
  // A value no reply here contains, so any write to the group after the failed request would show.
  group->TotalCount = 7;
  service_->Script("m/info/list", {fake::ServiceReply::Error(20004, "x")});
  EXPECT_EQ(RequestStudyInfoList(requests_, group, 10, 0), 20004);
  EXPECT_EQ(group->TotalCount, 7);
  // The middle entry is a bare number, not an object. It is skipped, so three entries give two
  // rows, while the total still comes from total_count.
  service_->Script("m/info/list", {fake::ServiceReply::Ok(R"({"total_count":3,"info":[{"id":"1"},7,{"id":"2"}]})")});
  EXPECT_EQ(RequestStudyInfoList(requests_, group, 10, 20), 0);
  EXPECT_EQ(group->TotalCount, 3);
  // The offset kept in the group is the one asked for; the reply has none.
  EXPECT_EQ(group->Offset, 20);
  EXPECT_EQ(group->Rows.size(), 2u);
}

}  // namespace
