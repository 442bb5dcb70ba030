#pragma once
// The student the study centre's tests sign in: account "stu1" with a token, and the active
// resource item "item1" of resource "R1" (grade 7, named "北京", parent "PA"); and the sign-out
// that forgets them. Both write the test's session record (the run's, which the test's services
// hand) and its resource rows (the ones the test's services hand).
#include "client/core/signed_in_session.h"
#include "client/core/user_row.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"

inline void SignInStudyStudent(SignedInSessionRecord& session, ResourceRows& rows) {
  UserRow user;
  user.Account = "stu1";
  user.Token = "tok-sc";
  user.CurResItemID = "item1";
  session.SetAccount(user);
  ResourceRow row;
  row.ID = "item1";
  row.ResID = "R1";
  row.ParentID = "PA";
  row.Name = "北京";
  row.grade_id = 7;
  rows.SetCurrentUserInfo(row);
  rows.PutResourceRow("item1", row);
}

inline void SignOutStudyStudent(SignedInSessionRecord& session, ResourceRows& rows) {
  rows.SetCurrentUserInfo(ResourceRow());
  rows.ClearResourceRows();
  session.SetAccount(UserRow{});
}
