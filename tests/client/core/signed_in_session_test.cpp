// The signed-in session's account row.
#include <gtest/gtest.h>

#include "client/core/signed_in_session.h"

namespace {

UserRow Row(const char* account, const char* token, const char* item) {
  UserRow row;
  row.Account = account;
  row.Token = token;
  row.CurResItemID = item;
  row.Name = "李雷";
  return row;
}

TEST(SignedInSessionTest, EachSetterChangesItsOwnValueAndKeepsTheRest) {
  SignedInSessionRecord session;
  session.SetByTicket(true);
  session.SetSpecial(true);
  session.SetAccount(Row("13800000001", "tok-1", "e1"));
  EXPECT_TRUE(session.Get().byTicket) << "a new row keeps how the account came in";
  EXPECT_TRUE(session.Get().special);

  session.SetToken("tok-2");
  session.SetResourceItemId("e2");
  session.SetAccountName("13800000002");
  session.SetSpecial(false);
  const UserRow row = session.Account();
  EXPECT_EQ(row.Token, "tok-2");
  EXPECT_EQ(row.CurResItemID, "e2");
  EXPECT_EQ(row.Account, "13800000002");
  EXPECT_EQ(row.Name, "李雷") << "a field set alone keeps the row's others";
  EXPECT_TRUE(session.Get().byTicket);
  EXPECT_EQ(session.Token(), "tok-2");
  EXPECT_EQ(session.AccountName(), "13800000002");
  EXPECT_EQ(session.ResourceItemId(), "e2");

  struct Case {
    int autoLogin;
    bool automatic;
  } cases[] = {{1, true}, {0, false}, {2, true}};
  for (const Case& c : cases) {
    session.UpdateAccount([&c](UserRow& r) { r.AutoLogin = c.autoLogin; });
    EXPECT_EQ(session.IsAutoLogin(), c.automatic) << c.autoLogin;
  }
}

}  // namespace
