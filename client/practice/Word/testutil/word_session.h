#pragma once
// What the word tests over the fake word service share: the signed-in account the requests send
// (token "tok-w", resource "r1", parent account "PA"), the word routes on the service and empty
// word stores before and after.
#include <memory>
#include <string>

#include "client/core/vek_global.h"
#include "client/db/user_util.h"
#include "client/practice/Word/word_data.h"
#include "tools/fakeservice/word_routes.h"

namespace wordtest {

inline void ResetWordStores() {
  WordStructStore::Instance().ResetForTest();
  WordListStore::Instance().ResetForTest();
}

// Signs the test account in and puts the word routes on the service (audio under audioBaseUrl).
inline std::unique_ptr<fake::WordRoutes> StartWordSession(fake::SignedService& service,
                                                          const std::string& audioBaseUrl = "") {
  VekGlobal::SetToken("tok-w");
  ResourceRow account;
  account.ID = "e1";
  account.ResID = "r1";
  account.ParentID = "PA";
  CUserUtil::SetCurrentUserInfo(account);
  ResetWordStores();
  return std::make_unique<fake::WordRoutes>(service, audioBaseUrl);
}

}  // namespace wordtest
