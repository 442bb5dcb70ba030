#pragma once
// VekGlobal's account accessors (ActiveUser, Token, Account, the active resource item and their
// setters, client/core/vek_global.h) over the run's signed-in session.
//
// The readers not yet handed the run's SignedInSessionRecord reach the signed-in account through
// these accessors (scripts/one_place_check.py lists them, ACCOUNT_READERS); the start-up binds the
// run's record, so they read and write the very row the logins and the handed readers do.
class SignedInSessionRecord;

namespace VekGlobal {

// Binds the record the accessors read and write (null: their own record of the process, which a
// program or test that binds none uses). A bound record must outlive every use of the accessors.
void UseSignedInSession(SignedInSessionRecord* session);

}  // namespace VekGlobal
