#pragma once
// CUserUtil's account requests, display texts and per-account settings (user_account.cpp).
#include <string>

#include "client/core/signed_in_session.h"
#include "client/core/study_context.h"
#include "client/core/user_row.h"
#include "client/db/user_util.h"

namespace CUserUtil {

// "user/info" with the token (the active one when empty): the account, or a new row when the
// request, its code or its body failed. Stores nothing.
UserRow GetUserInfo(const CString& token);
// The account row of a "user/info" body; false when the body does not parse.
bool ReadUserInfo(const CString& body, const CString& token, UserRow& row);
// "user/change-info": the reply code, -8888 when the request failed. Ids of -1 and an empty
// CoverID are not sent.
int ChangeInfo(const UserRow& row);
// "user/change-password" (both passwords trimmed): the reply code, -8888 when it failed.
int ChangePassword(const CString& oldPassword, const CString& newPassword);
// "user/change-phone": the code the request left (-9999 without a reply), -1 when none.
int ChangePhone(const CString& oldPhone, const CString& newPhone, const CString& verifyCode);
// The same, handing back the reply's message.
int ChangePhone(const CString& oldPhone, const CString& newPhone, const CString& verifyCode,
                CString& message);
// "user/logout" with the active token: the reply code, -8888 when the request failed.
int Logout();
// "user/login-by-ticket": the new token; "" on any failure (a refusal hands back its code
// and message).
// The device code sent is the machine's device id given (MachineFacts::deviceId).
CString LoginByTicket(const CString& ticket, int& code, CString& message, const std::string& deviceId);
// The login by the URL-protocol command line ("VEK:ticket=...&..."): with a ticket, logs in,
// makes the account the active user (stored, Config System/ActiveUser) and marks the run's
// session signed in by the ticket (the login sends the device id given).
void AutoLoginByUrl(const CString& parameter, bool& ticketGiven, int& code, CString& message,
                    SignedInSessionRecord& session, const std::string& deviceId);
// The ticket of such a command line; "" when it carries none.
CString TicketFromUrl(const CString& parameter);
// "user/login-zt" with the device id given: the reply code, -1 when the request failed.
int LoginByPartner(const CString& userId, const CString& login, const CString& sucUserToken,
                   CString& token, int& expire, CString& message, CString& body, const std::string& deviceId);
// "g/user/jkpt-info": on success the partner bind flag and account id (true); false when the
// request, its code or its body failed (the stored values stay).
bool GetPartnerBindInfo();
int PartnerBindFlag();
CString PartnerAccountId();
// After an unbinding: the flag cleared and the account id emptied.
void ClearPartnerBinding();
// "g/user/unbind": the reply code, -8888 when the request failed.
int Unbind();
// "g/data/zt-behavior": the partner account's behaviour, with the device id given.
void ReportPartnerBehavior(const CString& userId, const CString& behavior, const std::string& deviceId);
void SendPolicyUploadInfo();

// The active account's Name, or "无名同学".
CString GetDisplayName();
// The trimmed phone with its middle hidden ("138****0021"); "" below 11 characters.
CString MaskPhone(const CString& phone);
void SetCurrentBook(int bookId);
int GetCurrentBook();
void SetCurrentUnit(int bookId, int unitId);
int GetCurrentUnit(int bookId);
void SetMnksGradeMapRes(const CString& value);
CString GetMnksGradeMapRes();
void SetZxxlGradeMapRes(const CString& value);
CString GetZxxlGradeMapRes();
// The remembered column of the run's study context's special-training grade (its second
// selection) and the key.
void SetZxxlLastColumn(const CString& key, const CString& value, const CStudyContext& study);
CString GetZxxlLastColumn(const CString& key, const CStudyContext& study);

}  // namespace CUserUtil
