#pragma once
// What the word tests over the fake word service share: the signed-in account the requests send
// (token "tok-w", resource "r1", parent account "PA"), the word routes on the service, empty
// word stores before and after, and a real-time pump.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/core/vek_global.h"
#include "client/db/user_util.h"
#include "client/practice/Word/word_data.h"
#include "platform/win/testutil/fn_window.h"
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

// Pumps this thread's queue (real time) until pred holds or the seconds have passed; pred.
template <class P>
bool PumpUntil(P pred, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred() && std::chrono::steady_clock::now() < end) {
    wintest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

}  // namespace wordtest
