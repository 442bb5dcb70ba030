#pragma once
// The signed-in session of one run: how the account now signed in came in (a ticket of the
// URL-protocol command line) and what kind of account it is (a special account, one of an
// education platform, sees no class invitation and no phone change). The run's application
// context owns the one record (AppContext::session); what takes an account's record from the
// service writes it (the login window's replies, the ticket login, the start-up job's user/info),
// the main window, its title bar and the homework page are handed it to read.
//
// Written on one thread (the ticket login runs before the first window, the login window's reply
// on the UI thread) and read on others: the values sit behind one lock and are read as a copy.
#include "client/core/locked_record.h"

// The session's values.
struct SignedInSession {
  bool byTicket = false;  // the URL-protocol ticket login signed the account in
  bool special = false;   // the account's user type is an education platform's (IsSpecialUserType)
};

// An education platform's account (user type 7 or 101) is a special one.
inline bool IsSpecialUserType(int userType) { return userType == 7 || userType == 101; }

// Get gives none signed in, not special, until a login has set the values.
class SignedInSessionRecord : public LockedRecord<SignedInSession> {
 public:
  // Each changes one value and leaves the other as it is.
  void SetByTicket(bool byTicket) {
    Update([byTicket](SignedInSession& s) { s.byTicket = byTicket; });
  }
  void SetSpecial(bool special) {
    Update([special](SignedInSession& s) { s.special = special; });
  }
};
