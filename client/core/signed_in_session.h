#pragma once
// The signed-in session of one run: the account now signed in (its row of the User table: the
// token the service requests carry, the account name, the automatic sign-in and the active
// resource item are its fields), how it came in (a ticket of the URL-protocol command line) and
// what kind of account it is (a special account, one of an education platform, sees no class
// invitation and no phone change), and its binding to an education platform's account (the
// partner binding the Me page asks for, shows and removes). The run's application context owns the one record
// (AppContext::session); what takes an account's record from the service writes it (the login
// window's replies, the ticket login, the start-up job's user/info), the main window, its title
// bar, its pages and the login window are handed it to read.
//
// Written on one thread (the ticket login runs before the first window, the login window's reply
// on the UI thread) and read on others: the values sit behind one lock and are read as a copy.
#include <string>

#include "client/core/locked_record.h"
#include "client/core/user_row.h"

// The session's values.
struct SignedInSession {
  bool byTicket = false;  // the URL-protocol ticket login signed the account in
  bool special = false;   // the account's user type is an education platform's (IsSpecialUserType)
  UserRow account;        // the signed-in account's row (the default row until a login set it)
  // The partner binding ("g/user/jkpt-info"): its bind flag (0: none) and the partner account's id.
  int partnerBind = 0;
  CString partnerAccountId;
};

// An education platform's account (user type 7 or 101) is a special one.
inline bool IsSpecialUserType(int userType) { return userType == 7 || userType == 101; }

// Get gives none signed in, not special, until a login has set the values.
class SignedInSessionRecord : public LockedRecord<SignedInSession> {
 public:
  // Each changes one value and leaves the others as they are.
  void SetByTicket(bool byTicket) {
    Update([byTicket](SignedInSession& s) { s.byTicket = byTicket; });
  }
  void SetSpecial(bool special) {
    Update([special](SignedInSession& s) { s.special = special; });
  }

  // ---- the signed-in account's row ----------------------------------------------------------
  // A copy of the row; SetAccount replaces the whole row.
  UserRow Account() const { return Get().account; }
  void SetAccount(const UserRow& row) {
    Update([&row](SignedInSession& s) { s.account = row; });
  }
  // Changes fields of the row in place, under the lock (a read, change and write as one step).
  void UpdateAccount(const std::function<void(UserRow&)>& change) {
    Update([&change](SignedInSession& s) { change(s.account); });
  }
  // The row's token and account name (both "" before a login).
  std::string Token() const { return Get().account.Token.str(); }
  void SetToken(const std::string& token) {
    Update([&token](SignedInSession& s) { s.account.Token = token; });
  }
  std::string AccountName() const { return Get().account.Account.str(); }
  void SetAccountName(const std::string& name) {
    Update([&name](SignedInSession& s) { s.account.Account = name; });
  }
  // The row's AutoLogin is not 0.
  bool IsAutoLogin() const { return Get().account.AutoLogin != 0; }
  // The row's CurResItemID, the active resource item.
  CString ResourceItemId() const { return Get().account.CurResItemID; }
  void SetResourceItemId(const CString& id) {
    Update([&id](SignedInSession& s) { s.account.CurResItemID = id; });
  }

  // ---- the partner binding ------------------------------------------------------------------
  // Written by the binding's request (CUserUtil::GetPartnerBindInfo) on its own thread and cleared
  // after an unbinding; the Me page reads it. Both values change together.
  int PartnerBindFlag() const { return Get().partnerBind; }
  CString PartnerAccountId() const { return Get().partnerAccountId; }
  void SetPartnerBinding(int bind, const CString& accountId) {
    Update([bind, &accountId](SignedInSession& s) {
      s.partnerBind = bind;
      s.partnerAccountId = accountId;
    });
  }
  // After an unbinding: the flag cleared and the account id emptied.
  void ClearPartnerBinding() { SetPartnerBinding(0, ""); }
};
