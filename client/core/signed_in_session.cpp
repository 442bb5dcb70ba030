/*
 * Each method holds the record's lock for its whole body, so Get copies a complete session and the
 * setters change one flag each.
 */
#include "client/core/signed_in_session.h"

SignedInSession SignedInSessionRecord::Get() const {
  vek::MutexLock lock(lock_);
  return session_;
}

void SignedInSessionRecord::Set(const SignedInSession& session) {
  vek::MutexLock lock(lock_);
  session_ = session;
}

void SignedInSessionRecord::SetByTicket(bool byTicket) {
  vek::MutexLock lock(lock_);
  session_.byTicket = byTicket;
}

void SignedInSessionRecord::SetSpecial(bool special) {
  vek::MutexLock lock(lock_);
  session_.special = special;
}
