#pragma once
// One account as the client holds it: the User table's columns and the profile fields the
// service hands out. The signed-in account's row is the run's session's (SignedInSessionRecord,
// client/core/signed_in_session.h).
#include "platform/mfc/cstring.h"

struct UserRow {
  CString CoverID;
  CString Account;
  CString Name;
  CString Cover;
  CString Token;
  int AutoLogin = 1;
  int SavePwd = 1;
  CString CurResItemID;
  CString Password;  // the scrambled form the account pages produce
  CString Mail;
  int Province_id = 0;
  CString ProvinceName;
  int City_id = 0;
  CString CityName;
  int School_year_id = 0;
  CString SchoolYearName;
  int Grade_id = 0;
  CString GradeName;
  CString last_change_phone;
  int can_change_phone = 0;
  CString old_phone;
  int UserType = 0;
  CString PrivacyVersion;
  CString partner_user_id;
  int can_change_name = 0;
};
