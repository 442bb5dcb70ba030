// The request services' signed request and session: what a request builder handed them sends and
// reads, over a fake request and a session of the test's own.
#include <gtest/gtest.h>

#include "client/core/job_services.h"

namespace {

JobServices::Requests Replying(int replyCode, bool replied) {
  JobServices::Requests r;
  r.sendRequest = [replyCode, replied](const CString& route, std::vector<CString> params, CString& body, int& code,
                                       CString&) {
    body = route + ":" + CString(std::to_string(params.size()).c_str());
    code = replyCode;
    return replied;
  };
  return r;
}

TEST(RequestServices, SendAnswersTheRequestAndRaises91007OnlyWhenAsked) {
  struct Case {
    int code;
    bool replied;
    bool raise;
    bool throws;
  } cases[] = {
      {0, true, true, false},       {91007, true, false, false}, {91007, true, true, true},
      {91007, false, true, false},  // no reply envelope: nothing to raise
      {20004, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const JobServices::Requests r = Replying(c.code, c.replied);
    CString body, msg;
    int code = -1;
    if (c.throws) {
      EXPECT_THROW(r.Send("m/a", {"x", "y"}, body, code, msg, c.raise), int);
    } else {
      EXPECT_EQ(r.Send("m/a", {"x", "y"}, body, code, msg, c.raise), c.replied);
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(body, CString("m/a:2"));
  }
}

TEST(RequestServices, UnfilledServicesSendNothingAndHaveNoAccount) {
  const JobServices::Requests r;
  CString body = "left", msg;
  int code = 7;
  EXPECT_FALSE(r.Send("m/a", {}, body, code, msg, true));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(r.Token(), "");
  EXPECT_EQ(r.AccountName(), "");

  SignedInSessionRecord session;
  JobServices::Requests withSession;
  withSession.session = &session;
  EXPECT_EQ(withSession.Token(), "");
  session.SetToken("tok-9");
  session.SetAccountName("stu01");
  EXPECT_EQ(withSession.Token(), "tok-9");
  EXPECT_EQ(withSession.AccountName(), "stu01");
}

}  // namespace
