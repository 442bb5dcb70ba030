// The notification handler: reading the list reply (a table of bodies), the requests it sends,
// results handed to the UI thread, the unread count that never waits, and results that reach a
// handler already gone.
#include "client/mainframe/message_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/client/server/testutil/signed_requests.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/notify_routes.h"

namespace {

// Checks the reply parser of CMessageHandler on literal JSON, then runs its requests against a
// fake service with stored notifications and scripted replies. The test thread plays the UI
// thread: the fixture creates the message window on it, and callbacks run there once PumpUntil
// dispatches messages. A test therefore sends a request and pumps until a variable captured by the
// callback changes. The fixture's handlers and static queries send through one set of request
// services tied to one signed-in session.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    // The condition is tested before the clock, so a result that arrives during the last pass
    // still counts.
    if (std::chrono::steady_clock::now() > end) return false;
    MSG msg;
    // The null window handle takes messages for every window of this thread, the message window
    // included. Peeking returns at once on an empty queue, so the time limit keeps being checked.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The condition is never met, so the whole time passes and the false result means nothing here. It
// gives a late result its chance to show up.
void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// Each id is closed by a semicolon, so no ids give "" while a single empty id would give ";".
std::string Ids(const std::vector<CString>& ids) {
  std::string out;
  for (const CString& id : ids) out += std::string(id.GetString()) + ";";
  return out;
}

TEST(NotifyListReply, BodiesTable) {
  // The detail is JSON inside a JSON string, hence the escaped quotes, and has to be parsed a
  // second time. Its id array holds a number between two strings, which is expected to come out as
  // "a;b;".
  const std::string good = R"({"id":"1","title":"t","text":"x","create":"c","status":0,"action":"homework_unfinished",)"
                           R"("detail":"{\"user_id\":\"u\",\"account_id\":\"ac\",\"homework_id\":[\"a\",7,\"b\"]}"})";
  // A count of -1 means the parser failed before storing the counts. A failure further on, inside
  // the list, keeps the counts and the entries read up to there, so ok can be false with entries
  // at 1.
  const struct {
    const char* name;
    std::string body;
    bool ok;
    int count, newCount;
    size_t entries;
    int firstKind;
    const char* firstIds;
  } cases[] = {
      {"counts and no entries", R"({"count":25,"new_count":3,"list":[]})", true, 25, 3, 0, 0, ""},
      {"array of homework ids, numbers skipped", R"({"count":1,"new_count":1,"list":[)" + good + "]}", true, 1, 1, 1, 1,
       "a;b;"},
      {"action compared exactly",
       R"({"count":1,"new_count":0,"list":[{"id":"2","title":"","text":"","create":"","status":1,)"
       R"("action":"Homework_Expired","detail":"{\"homework_id\":\"a\",\"homework_ids\":[\"b\"]}"}]})",
       true, 1, 0, 1, 0, "a;b;"},
      {"detail that is not an object",
       R"({"count":1,"new_count":0,"list":[{"id":"3","title":"","text":"","create":"","status":1,)"
       R"("action":"lv_read","detail":"[1]"}]})",
       true, 1, 0, 1, 8, ""},
      {"element without id keeps the earlier ones",
       R"({"count":2,"new_count":0,"list":[)" + good + R"(,{"title":"","text":"","create":"","status":1,"action":""}]})",
       false, 2, 0, 1, 1, "a;b;"},
      {"status that is text", R"({"count":1,"new_count":0,"list":[{"id":"4","title":"","text":"","create":"",)"
                              R"("status":"1","action":""}]})",
       false, 1, 0, 0, 0, ""},
      {"element that is not an object", R"({"count":1,"new_count":0,"list":[7]})", false, 1, 0, 0, 0, ""},
      {"count not an integer", R"({"count":2.5,"new_count":0,"list":[]})", false, -1, -1, 0, 0, ""},
      {"new count as text", R"({"count":2,"new_count":"0","list":[]})", false, -1, -1, 0, 0, ""},
      {"list not an array", R"({"count":2,"new_count":0,"list":{}})", false, -1, -1, 0, 0, ""},
      {"not JSON", "<html>", false, -1, -1, 0, 0, ""},
      {"root an array", "[]", false, -1, -1, 0, 0, ""},
  };
  for (const auto& c : cases) {
    MSG_Group group;
    // Preset to a value no case sends, so that a stored 0 can be told from a field left alone.
    group.count = -1;
    group.newCount = -1;
    EXPECT_EQ(CMessageHandler::ParseNotifyList(c.body.c_str(), 2, group), c.ok) << c.name;
    EXPECT_EQ(group.count, c.count) << c.name;
    EXPECT_EQ(group.newCount, c.newCount) << c.name;
    EXPECT_EQ(group.pageIndex, c.count == -1 ? 0 : 2) << c.name;  // untouched when the counts fail
    // Stops the test on a wrong size, because the first element is read next.
    ASSERT_EQ(group.list.size(), c.entries) << c.name;
    if (c.entries > 0) {
      EXPECT_EQ(group.list[0]->kind, c.firstKind) << c.name;
      EXPECT_EQ(Ids(group.list[0]->homeworkIds), c.firstIds) << c.name;
    }
  }
  // The table compares only kind and ids; this parse covers the plain fields, and the user and
  // account ids that come out of the nested detail.
  MSG_Group group;
  ASSERT_TRUE(CMessageHandler::ParseNotifyList(("{\"count\":1,\"new_count\":1,\"list\":[" + good + "]}").c_str(), 0, group));
  const MSG_Detail& d = *group.list[0];
  EXPECT_EQ(d.id, "1");
  EXPECT_EQ(d.title, "t");
  EXPECT_EQ(d.text, "x");
  EXPECT_EQ(d.create, "c");
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.userId, "u");
  EXPECT_EQ(d.accountId, "ac");
}

class MessageHandlerTest : public NetFixture {
 protected:
  // The base set-up has to come first, as the routes are built on its service.
  void SetUp() override {
    NetFixture::SetUp();
    CMessageWindow::Instance();  // the task window lives on this (the UI) thread
    session_.SetToken("tok");
    routes_ = std::make_unique<fake::NotifyRoutes>(*service_);
  }
  void TearDown() override {
    // The routes were built on the service, so they go before the base class takes it down.
    routes_.reset();
    NetFixture::TearDown();
  }
  // Status 0 makes a notification unread and 1 read; the new counts expected below follow from
  // that.
  fake::Notification Note(const std::string& id, int status, const std::string& action = "homework_unfinished") {
    fake::Notification n;
    n.id = id;
    n.title = "title " + id;
    n.text = "text";
    n.create = "2026-12-01";
    n.status = status;
    n.action = action;
    return n;
  }
  std::unique_ptr<fake::NotifyRoutes> routes_;
  // The test's signed-in session and the request services the handler sends with.
  SignedInSessionRecord session_;
  // Takes the address of the session, so it must stay declared after it. The token is set later,
  // in SetUp, and still reaches the requests.
  JobServices::Requests requests_ = servertest::SignedRequests(&session_);
};

TEST_F(MessageHandlerTest, RequestsCarryTheirParametersAndResultsReachTheUiThread) {
  // Ids run from 900 down to 889, and the first three are unread. Page 1 of size 5 skips 900 to
  // 896, so it starts at 895.
  for (int i = 0; i < 12; ++i) routes_->Add(Note(std::to_string(900 - i), i < 3 ? 0 : 1));
  CMessageHandler handler(requests_);
  std::shared_ptr<MSG_Group> page;
  std::thread::id ranOn;
  handler.RequestList(1, 5, 0, "812", [&](std::shared_ptr<MSG_Group> g) {
    page = g;
    ranOn = std::this_thread::get_id();
  });
  ASSERT_TRUE(PumpUntil([&] { return page != nullptr; }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(page->pageIndex, 1);
  EXPECT_EQ(page->count, 12);
  EXPECT_EQ(page->newCount, 3);
  ASSERT_EQ(page->list.size(), 5u);
  EXPECT_EQ(page->list[0]->id, "895");
  auto calls = service_->Calls("m/notify/list");
  ASSERT_EQ(calls.size(), 1u);
  auto names = calls[0].ParamNames();  // the request adds the client's own after these
  // Resizing also pads a shorter list with empty names, so a missing parameter shows as a
  // mismatch.
  names.resize(6);
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "page_index", "page_size", "status", "max_id", "token"}));
  EXPECT_EQ(calls[0].Param("sn"), "test");
  EXPECT_EQ(calls[0].Param("page_index"), "1");
  EXPECT_EQ(calls[0].Param("page_size"), "5");
  EXPECT_EQ(calls[0].Param("status"), "0");
  EXPECT_EQ(calls[0].Param("max_id"), "812");
  EXPECT_EQ(calls[0].Param("token"), "tok");

  // Three states: -1 until the callback runs, then 0 for failure or 1 for success.
  int marked = -1;
  // Id "0" stands for all notifications: three were unread, and none is afterwards.
  handler.MarkRead("0", [&](bool ok) { marked = ok ? 1 : 0; });
  ASSERT_TRUE(PumpUntil([&] { return marked != -1; }));
  EXPECT_EQ(marked, 1);
  auto reads = service_->Calls("m/notify/read");
  ASSERT_EQ(reads.size(), 1u);
  names = reads[0].ParamNames();
  names.resize(3);
  EXPECT_EQ(names, (std::vector<std::string>{"sn", "id", "token"}));
  EXPECT_EQ(reads[0].Param("id"), "0");
  EXPECT_EQ(routes_->Unread(), 0);

  // A failed request for page 2 still reaches the view, as an empty page 0.
  service_->Script("m/notify/list", {fake::ServiceReply::Error(500, "down")});
  // Cleared first, or the pump would return at once on the page from the earlier request.
  page.reset();
  handler.RequestList(2, 5, 0, "812", [&](std::shared_ptr<MSG_Group> g) { page = g; });
  ASSERT_TRUE(PumpUntil([&] { return page != nullptr; }));
  EXPECT_EQ(page->pageIndex, 0);
  EXPECT_TRUE(page->list.empty());
  service_->Script("m/notify/read", {fake::ServiceReply::Error(1, "no")});
  marked = -1;
  handler.MarkRead("7", [&](bool ok) { marked = ok ? 1 : 0; });
  ASSERT_TRUE(PumpUntil([&] { return marked != -1; }));
  EXPECT_EQ(marked, 0);
}

TEST_F(MessageHandlerTest, UnreadCountNeverWaitsForTheReply) {
  routes_->Add(Note("1", 0));
  routes_->Add(Note("2", 0));
  fake::ServiceReply slow = fake::ServiceReply::Ok(R"({"count":2,"new_count":2,"list":[]})");
  // Longer than the 1000 ms allowed below, so a call that waited for its reply could not pass.
  slow.delayMs = 1500;
  service_->Script("m/notify/list", {slow});
  // The callback shares ownership of the counter, so a reply that comes after a failed assertion
  // still has a valid place to write.
  auto count = std::make_shared<std::atomic<int>>(-1);
  auto start = std::chrono::steady_clock::now();
  CMessageHandler::QueryUnreadCount(requests_, [count](int n) { count->store(n); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(count->load(), -1);
  ASSERT_TRUE(PumpUntil([&] { return count->load() != -1; }));
  EXPECT_EQ(count->load(), 2);
  auto calls = service_->Calls("m/notify/list");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Param("page_index"), "0");
  EXPECT_EQ(calls[0].Param("page_size"), "10");
  EXPECT_EQ(calls[0].Param("max_id"), "0");

  service_->Script("m/notify/list", {fake::ServiceReply::Error(500, "down")});
  // Back to -1, because a failed query reports 0 and must differ from no report at all.
  count->store(-1);
  CMessageHandler::QueryUnreadCount(requests_, [count](int n) { count->store(n); });
  ASSERT_TRUE(PumpUntil([&] { return count->load() != -1; }));
  EXPECT_EQ(count->load(), 0);
}

TEST_F(MessageHandlerTest, ResultsForAHandlerAlreadyGoneAreDropped) {
  routes_->Add(Note("1", 0));
  fake::ServiceReply slow = fake::ServiceReply::Ok(R"({"count":1,"new_count":1,"list":[]})");
  slow.delayMs = 300;
  service_->Script("m/notify/list", {slow});
  bool called = false;
  {
    CMessageHandler handler(requests_);
    handler.RequestList(0, 5, 0, "0", [&](std::shared_ptr<MSG_Group>) { called = true; });
    // Queued behind the first request, which the service holds back for 300 ms.
    handler.RequestList(1, 5, 0, "0", [&](std::shared_ptr<MSG_Group>) { called = true; });
    // The first request is in hand (the service holds its reply back).
    for (int i = 0; i < 2000 && service_->CallCount("m/notify/list") == 0; ++i) {
      // Sleeps without pumping, so no result can be delivered while the handler still exists. The
      // wait is bounded at about ten seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }  // waits for the request in hand; the queued one is dropped
  // Without this pump the flag would stay false even if a result had been posted.
  PumpFor(500);
  EXPECT_FALSE(called);
  // One call shows that the queued request was never sent, not merely that its result was ignored.
  EXPECT_EQ(service_->CallCount("m/notify/list"), 1);
}

}  // namespace
