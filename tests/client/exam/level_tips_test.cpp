// The level tips window, and the predicted-score query against the fake web service on loopback
// through libcurl.
#include "client/exam/level_tips.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/message_window.h"
#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/db/resource_rows.h"
#include "tests/client/exam/testutil/item_window_fixture.h"
#include "client/ui/frame_makers.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/study_routes.h"

namespace {

using itemtest::ItemWindowFixture;

class LevelTipsTest : public ItemWindowFixture {};

TEST_F(LevelTipsTest, CloseButtonEndsTheModalLoopWithOne) {
  FrameMakers makers;
  CLevelTipsFrame::RegisterMaker(makers);
  MadeFrame made = makers.Make("CLevelTipsFrame", FrameArgs());
  auto* tips = dynamic_cast<CLevelTipsFrame*>(made.window);
  ASSERT_NE(tips, nullptr);
  ASSERT_NE(tips->Create(main_, "Vek", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 520, 400), nullptr);
  char className[64] = {};
  ::GetClassName(tips->GetHWND(), className, sizeof className);
  EXPECT_STREQ(className, "LevelTipsFrame");
  // Create was passed WS_OVERLAPPEDWINDOW, which includes WS_CAPTION, so the window itself has to
  // drop the caption bits.
  EXPECT_EQ(::GetWindowLongPtr(tips->GetHWND(), GWL_STYLE) & WS_CAPTION, 0) << "caption-less";
  // The handle is kept from before the modal loop, so the last check need not go through the tips
  // pointer once the window has closed.
  HWND hwnd = tips->GetHWND();
  // The click is queued before ShowModal because that call blocks until the window closes; the
  // modal loop itself then runs the posted function.
  CMessageWindow::Post(nullptr, [tips] { frametest::PostClick(tips->PaintManager(), "BtnClose"); });
  EXPECT_EQ(tips->ShowModal(), CLevelTipsFrame::kClosed);
  Pump();
  EXPECT_FALSE(::IsWindow(hwnd));
}

class PredictScoreTest : public ::testing::Test {
 protected:
  // The server must start first, because its base URL is read into the configuration. Only the
  // test host points at it; the production host is a different loopback port.
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    const CString test = server_.BaseUrl().c_str();
    config_.Update([&test](ProgramConfig& c) {
      c.hosts.predictScoreTestHost = test;
      c.hosts.predictScoreHost = "http://127.0.0.1:9/";
    });
    ResourceRow row;
    row.ID = "1001";
    // The query looks the account up by ID but sends ResID as "resource_id", so the two values
    // differ to show which one went out.
    row.ResID = "res-42";
    rows_.PutResourceRow(row.ID, row);
    session_.SetResourceItemId(row.ID);
    // The token holds characters that form encoding must escape: a bare plus sign, for one, would
    // be decoded as a space.
    session_.SetToken("tok+/=");
    requests_.session = &session_;
    requests_.rows = &rows_;
    requests_.config = &config_;
  }
  void TearDown() override { server_.Stop(); }
  // Gives the fields of the latest request in the order sent, so comparisons check order too; with
  // no request yet the list is empty.
  std::vector<std::pair<std::string, std::string>> SentFields() {
    const auto asked = server_.Requests("POST", "/point-service/account/trail");
    return asked.empty() ? std::vector<std::pair<std::string, std::string>>{} : fake::ParseFormBody(asked.back().body);
  }

  fake::HttpServer server_;
  // The run's session the request services carry: its active item and token.
  SignedInSessionRecord session_;
  // The account's resource rows the request services carry.
  ResourceRows rows_{&session_};
  // The run's configuration the request services carry: its predicted score's hosts.
  ProgramConfigRecord config_;
  // Holds plain pointers to the members above, so it is declared after them and destroyed before
  // them.
  JobServices::Requests requests_;
};

TEST_F(PredictScoreTest, RepliesGiveTheScoreAndTheStatus) {
  // The score comes from the first data entry, as a number or as text, and code may be "0" or 0.
  // The status is kPredictScoreReturned only when account_id names an account: "0" and "" still
  // give their scores, 77.5 and 60, but with kPredictScoreNone. Code 30001 maps to
  // kPredictScoreNoRegion, and HTTP 500 discards an otherwise good body.
  struct Case {
    const char* reply;
    int httpStatus;
    double score;
    int status;
  } cases[] = {
      {R"({"code":"0","data":[]})", 200, 0, kPredictScoreNone},
      {R"({"code":"0","data":[{"account_id":"0","predict_score":77.5}]})", 200, 77.5, kPredictScoreNone},
      {R"({"code":0,"data":[{"account_id":"1001","predict_score":"81.25"},{"account_id":"9","predict_score":3}]})", 200,
       81.25, kPredictScoreReturned},
      {R"({"code":"0","data":[{"account_id":"","predict_score":60}]})", 200, 60, kPredictScoreNone},
      {R"({"code":"30001","msg":"no prediction here"})", 200, 0, kPredictScoreNoRegion},
      {R"({"code":"500"})", 200, 0, kPredictScoreNone},
      {"<html>busy</html>", 200, 0, kPredictScoreNone},
      {R"({"code":"0","data":[{"account_id":"1001","predict_score":90}]})", 500, 0, kPredictScoreNone},
  };
  for (const Case& c : cases) {
    fake::AddPredictScoreRoute(server_, c.reply, c.httpStatus);
    // Starts at a value no case expects, so the query has to write the status even when the reply
    // is unusable.
    int status = -1;
    EXPECT_DOUBLE_EQ(QueryPredictScore(requests_, "1001", status, true), c.score) << c.reply;
    EXPECT_EQ(status, c.status) << c.reply;
  }
  // Eight cases make eight requests: a failed reply is not retried.
  EXPECT_EQ(server_.CallCount("POST", "/point-service/account/trail"), 8);
}

TEST_F(PredictScoreTest, FormFieldsAreEncodedAndTheActiveItemIsTheDefaultAccount) {
  fake::AddPredictScoreRoute(server_, R"({"code":"0","data":[{"account_id":"7","predict_score":50}]})");
  int status = -1;
  // The empty account falls back to the session's active item, so "1001" and its "res-42" are
  // sent.
  EXPECT_DOUBLE_EQ(QueryPredictScore(requests_, "", status, true), 50);
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(SentFields(), (Fields{{"id", "1001"}, {"resource_id", "res-42"}, {"token", "tok+/="}}));

  // An account whose text holds the form's own separators still arrives as one field.
  ResourceRow odd;
  // Unescaped, this id would split into the fields id=a and b=c.
  odd.ID = "a&b=c";
  odd.ResID = "r&1";
  rows_.PutResourceRow(odd.ID, odd);
  EXPECT_DOUBLE_EQ(QueryPredictScore(requests_, "a&b=c", status, true), 50);
  EXPECT_EQ(SentFields(), (Fields{{"id", "a&b=c"}, {"resource_id", "r&1"}, {"token", "tok+/="}}));
}

TEST_F(PredictScoreTest, AnAccountWithoutARecordSendsNothingAndTheSwitchPicksTheHost) {
  fake::AddPredictScoreRoute(server_, R"({"code":"0","data":[{"account_id":"7","predict_score":50}]})");
  // A marker value: a query that stops before sending leaves it alone, while one that is sent and
  // fails overwrites it.
  int status = 9;
  EXPECT_DOUBLE_EQ(QueryPredictScore(requests_, "nobody", status, true), 0);
  EXPECT_EQ(status, 9) << "left as the caller set it";
  session_.SetResourceItemId("");
  EXPECT_DOUBLE_EQ(QueryPredictScore(requests_, "", status, true), 0) << "no active item either";
  EXPECT_DOUBLE_EQ(QueryPredictScore(JobServices::Requests(), "", status, true), 0) << "no session either";
  // A copy, so that the fixture's own services keep their rows for the production query below.
  JobServices::Requests rowless = requests_;
  rowless.rows = nullptr;
  EXPECT_DOUBLE_EQ(QueryPredictScore(rowless, "1001", status, true), 0) << "the record is the services' rows'";
  EXPECT_EQ(server_.CallCount("POST", "/point-service/account/trail"), 0);

  // Production: the other host, which nobody answers here.
  ResourceRow again;
  again.ID = "1001";
  rows_.PutResourceRow(again.ID, again);
  // With false the query goes to the production host. The status turning from 9 to
  // kPredictScoreNone shows that it got past the record lookup, and the count still at zero shows
  // that the test host was not used.
  EXPECT_DOUBLE_EQ(QueryPredictScore(requests_, "1001", status, false), 0);
  EXPECT_EQ(status, kPredictScoreNone);
  EXPECT_EQ(server_.CallCount("POST", "/point-service/account/trail"), 0);
}

}  // namespace
