#pragma once
// CUserUtil: the logged-in student's resource items held in memory for the whole process (the
// resource map, keyed by item id and rebuilt from the service's list), the active item among
// them, and the account requests and per-account settings.
//
// The map sits behind one lock; every lookup hands out copies, so a rebuild on another thread
// never pulls a row from under a reader.
#include <map>
#include <optional>
#include <vector>

#include "client/core/user_row.h"
#include "client/db/resource_tables.h"

class CUserUtil {
 public:
  // ---- activation of a resource item (client/server/activation.cpp) ---------------------------
  // Makes the item the active one: set tables emptied, its columns fetched (-1 when that fails:
  // the active item stays), then the active item stored, the user's scores, the finished or
  // missed upload rows and the mark log cleared (rows still waiting stay queued), the
  // configuration package, configuration, adverts, recent resource and the resource lists
  // reloaded. 0.
  static int ActivateUser(const CString& itemId);
  // Refreshes the main window after an activation (page: the window-kit page): messages 1154,
  // 1248, 1268, the main timers, mode 0: 1237 and 1249, mode 1: 1251, then 1285. -1 with the box
  // "[UesResUI Fail]" when page is missing.
  static int RefreshAfterActivation(void* page, int mode);

  // ---- the resource map (client/db/user_util.cpp) -------------------------------------------
  // Stores the row under the id (replacing a row stored there).
  static void PutResourceRow(const CString& id, const ResourceRow& row);
  // Replaces the whole map in one step.
  static void ReplaceResourceRows(std::map<CString, ResourceRow> rows);
  static void ClearResourceRows();
  static std::optional<ResourceRow> FindUserInfo(const CString& id);
  // The entries whose id is neither "" nor "0".
  static int CountResourceRows();
  // The rows whose id is not empty, in id order.
  static std::vector<ResourceRow> GetResourceRows();
  // The row of the active item (the active account's CurResItemID); the default row (empty
  // texts, zero numbers but CanAddClass and mistake_support 1) when the map has none.
  static ResourceRow GetCurrentUserInfo();
  // Stores the row under its id and makes that id the active item.
  static void SetCurrentUserInfo(const ResourceRow& row);
  // Empties the map and clears the active item id.
  static void ClearCurrentUserInfo();
  // The active item's row exists and its class name, trimmed (and kept trimmed), is not empty.
  static bool HasClass();
  static CString GetResourceIdOf(const CString& id);
  static CString GetParentIdOf(const CString& id);
  // The sibling of the active item (same ParentID) for the student's grade: the last in id order
  // whose grade_id is the active row's class_grade_id (when it has a class number) or its
  // grade_id_record; without a match the map's row of the family's first stored entry; none
  // without siblings.
  static std::optional<ResourceRow> GetGradeResource();
  // The map's row of the first stored ResourceList entry of the active item's family.
  static std::optional<ResourceRow> GetFirstChildResource();

  // ---- account requests (client/server/user_account.cpp) -------------------------------------
  // "user/info" with the token (the active one when empty): the account, or a new row when the
  // request, its code or its body failed. Stores nothing.
  static UserRow GetUserInfo(const CString& token);
  // The account row of a "user/info" body; false when the body does not parse.
  static bool ReadUserInfo(const CString& body, const CString& token, UserRow& row);
  // "user/change-info": the reply code, -8888 when the request failed. Ids of -1 and an empty
  // CoverID are not sent.
  static int ChangeInfo(const UserRow& row);
  // "user/change-password" (both passwords trimmed): the reply code, -8888 when it failed.
  static int ChangePassword(const CString& oldPassword, const CString& newPassword);
  // "user/change-phone": the code the request left (-9999 without a reply), -1 when none.
  static int ChangePhone(const CString& oldPhone, const CString& newPhone, const CString& verifyCode);
  // The same, handing back the reply's message.
  static int ChangePhone(const CString& oldPhone, const CString& newPhone, const CString& verifyCode,
                         CString& message);
  // "user/logout" with the active token: the reply code, -8888 when the request failed.
  static int Logout();
  // "user/login-by-ticket": the new token; "" on any failure (a refusal hands back its code
  // and message).
  static CString LoginByTicket(const CString& ticket, int& code, CString& message);
  // The login by the URL-protocol command line ("VEK:ticket=...&..."): with a ticket, logs in,
  // makes the account the active user (stored, Config System/ActiveUser) and sets
  // VekGlobal::loginByTicket.
  static void AutoLoginByUrl(const CString& parameter, bool& ticketGiven, int& code, CString& message);
  // The ticket of such a command line; "" when it carries none.
  static CString TicketFromUrl(const CString& parameter);
  // "user/login-zt": the reply code, -1 when the request failed.
  static int LoginByPartner(const CString& userId, const CString& login, const CString& sucUserToken,
                            CString& token, int& expire, CString& message, CString& body);
  // "g/user/jkpt-info": on success the partner bind flag and account id (true); false when the
  // request, its code or its body failed (the stored values stay).
  static bool GetPartnerBindInfo();
  static int PartnerBindFlag();
  static CString PartnerAccountId();
  // After an unbinding: the flag cleared and the account id emptied.
  static void ClearPartnerBinding();
  // "g/user/unbind": the reply code, -8888 when the request failed.
  static int Unbind();
  static void ReportPartnerBehavior(const CString& userId, const CString& behavior);
  static void SendPolicyUploadInfo();

  // ---- display and per-account settings (client/server/user_account.cpp) --------------------
  // The active account's Name, or "无名同学".
  static CString GetDisplayName();
  // The trimmed phone with its middle hidden ("138****0021"); "" below 11 characters.
  static CString MaskPhone(const CString& phone);
  static void SetCurrentBook(int bookId);
  static int GetCurrentBook();
  static void SetCurrentUnit(int bookId, int unitId);
  static int GetCurrentUnit(int bookId);
  static void SetMnksGradeMapRes(const CString& value);
  static CString GetMnksGradeMapRes();
  static void SetZxxlGradeMapRes(const CString& value);
  static CString GetZxxlGradeMapRes();
  static void SetZxxlLastColumn(const CString& key, const CString& value);
  static CString GetZxxlLastColumn(const CString& key);
};
