#pragma once
// CUserUtil's account requests, display texts and per-account settings (user_account.cpp).
// The requests go through the request services their callers are handed (the run's signed
// request; the token they carry is the session's those services carry); the sign-in step writes
// the session it is given; the display name and the per-account settings are those of the
// session or account name given.
#include <string>

#include "client/core/job_services.h"
#include "client/core/signed_in_session.h"
#include "client/core/study_context.h"
#include "client/core/user_row.h"

namespace CUserUtil {

// "user/info" with the token (the active one when empty): the account, or a new row when the
// request, its code or its body failed. Stores nothing.
UserRow GetUserInfo(const JobServices::Requests& requests, const CString& token);
// The account row of a "user/info" body; false when the body does not parse.
bool ReadUserInfo(const CString& body, const CString& token, UserRow& row);
// "user/change-info": the reply code, -8888 when the request failed. Ids of -1 and an empty
// CoverID are not sent.
int ChangeInfo(const JobServices::Requests& requests, const UserRow& row);
// "user/change-password" (both passwords trimmed): the reply code, -8888 when it failed.
int ChangePassword(const JobServices::Requests& requests, const CString& oldPassword, const CString& newPassword);
// "user/change-phone": the code the request left (-9999 without a reply), -1 when none.
int ChangePhone(const JobServices::Requests& requests, const CString& oldPhone, const CString& newPhone,
                const CString& verifyCode);
// The same, handing back the reply's message.
int ChangePhone(const JobServices::Requests& requests, const CString& oldPhone, const CString& newPhone,
                const CString& verifyCode, CString& message);
// "user/logout" with the active token: the reply code, -8888 when the request failed.
int Logout(const JobServices::Requests& requests);
// "user/login-by-ticket": the new token; "" on any failure (a refusal hands back its code
// and message).
// The device code sent is the machine's device id given (MachineFacts::deviceId).
CString LoginByTicket(const JobServices::Requests& requests, const CString& ticket, int& code, CString& message,
                      const std::string& deviceId);
// The login by the URL-protocol command line ("VEK:ticket=...&..."): with a ticket, logs in,
// makes the account the session's given (the run's) and the active user (stored, Config
// System/ActiveUser) and marks the session signed in by the ticket (the login sends the device id
// given).
void AutoLoginByUrl(const JobServices::Requests& requests, const CString& parameter, bool& ticketGiven, int& code,
                    CString& message, SignedInSessionRecord& session, const std::string& deviceId);
// The ticket of such a command line; "" when it carries none.
CString TicketFromUrl(const CString& parameter);
// "user/login-zt" with the device id given: the reply code, -1 when the request failed.
int LoginByPartner(const JobServices::Requests& requests, const CString& userId, const CString& login,
                   const CString& sucUserToken, CString& token, int& expire, CString& message, CString& body,
                   const std::string& deviceId);
// "g/user/jkpt-info": on success the partner bind flag and account id into the session's partner
// binding (SignedInSessionRecord::SetPartnerBinding; true); false when the request, its code or
// its body failed (the stored values stay).
bool GetPartnerBindInfo(const JobServices::Requests& requests, SignedInSessionRecord& session);
// "g/user/unbind": the reply code, -8888 when the request failed.
int Unbind(const JobServices::Requests& requests);
// "g/data/zt-behavior": the partner account's behaviour, with the device id given.
void ReportPartnerBehavior(const JobServices::Requests& requests, const CString& userId, const CString& behavior,
                           const std::string& deviceId);
void SendPolicyUploadInfo(const JobServices::Requests& requests);

// The session's account's Name, or "无名同学".
CString GetDisplayName(const SignedInSessionRecord& session);
// The trimmed phone with its middle hidden ("138****0021"); "" below 11 characters.
CString MaskPhone(const CString& phone);
// The per-account settings of the Config table, each under the account name given (the signed-in
// session's, JobServices::Requests::AccountName): the current book and unit, the remembered
// grades of the mock exams and the special training (those under the parent of the active item
// of the rows given).
void SetCurrentBook(int bookId, const std::string& account);
int GetCurrentBook(const std::string& account);
void SetCurrentUnit(int bookId, int unitId, const std::string& account);
int GetCurrentUnit(int bookId, const std::string& account);
void SetMnksGradeMapRes(const CString& value, const std::string& account, const ResourceRows& rows);
CString GetMnksGradeMapRes(const std::string& account, const ResourceRows& rows);
void SetZxxlGradeMapRes(const CString& value, const std::string& account, const ResourceRows& rows);
CString GetZxxlGradeMapRes(const std::string& account, const ResourceRows& rows);
// The remembered column of the run's study context's special-training grade (its second
// selection) and the key.
void SetZxxlLastColumn(const CString& key, const CString& value, const CStudyContext& study,
                       const std::string& account);
CString GetZxxlLastColumn(const CString& key, const CStudyContext& study, const std::string& account);

}  // namespace CUserUtil
