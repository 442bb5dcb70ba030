#pragma once
// A test's run signed in through its own session record, as the start-up binds the context's:
// the account accessors the helpers not yet handed the session read are that record's, for as
// long as the object lives (declare it after the record it binds).
#include "client/core/signed_in_session.h"
#include "client/core/vek_global_account.h"

class BoundSession {
 public:
  explicit BoundSession(SignedInSessionRecord& session) { VekGlobal::UseSignedInSession(&session); }
  ~BoundSession() { VekGlobal::UseSignedInSession(nullptr); }
  BoundSession(const BoundSession&) = delete;
  BoundSession& operator=(const BoundSession&) = delete;
};
