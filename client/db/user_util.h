#pragma once
// The active resource entry of the logged-in student, held in memory for the whole process.
// The account code sets it when the student picks an entry; everyone reads copies.
#include "client/db/resource_tables.h"

class CUserUtil {
 public:
  // A copy of the active entry; a default record (empty texts, zero numbers) when none is active.
  static ResourceRow GetCurrentUserInfo();
  static void SetCurrentUserInfo(const ResourceRow& row);
  static void ClearCurrentUserInfo();

  // Account requests (client/server/user_account.cpp).
  // "user/logout" with the active token: the reply code, -8888 when the request failed.
  static int Logout();
};
