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
};
