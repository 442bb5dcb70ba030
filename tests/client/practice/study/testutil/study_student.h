#pragma once
// The student the study centre's tests sign in: account "stu1" with a token, and the active
// resource item "item1" of resource "R1" (grade 7, named "北京", parent "PA"); and the sign-out
// that forgets them.
#include "client/core/user_row.h"
#include "client/core/vek_global.h"
#include "client/db/resource_tables.h"
#include "client/db/user_util.h"

inline void SignInStudyStudent() {
  UserRow user;
  user.Account = "stu1";
  VekGlobal::SetActiveUser(user);
  VekGlobal::SetToken("tok-sc");
  ResourceRow row;
  row.ID = "item1";
  row.ResID = "R1";
  row.ParentID = "PA";
  row.Name = "北京";
  row.grade_id = 7;
  CUserUtil::SetCurrentUserInfo(row);
  CUserUtil::PutResourceRow("item1", row);
  VekGlobal::SetActiveResourceItemId("item1");
}

inline void SignOutStudyStudent() {
  CUserUtil::SetCurrentUserInfo(ResourceRow());
  CUserUtil::ClearResourceRows();
  VekGlobal::SetActiveResourceItemId("");
  VekGlobal::SetActiveUser(UserRow{});
}
