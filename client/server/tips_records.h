#pragma once
// Tips, announcements and user records from the service: the TipsRecords helpers of
// tips_records.cpp. The requests go through the request services their callers hand them, with
// the token of the services' session.
#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

namespace TipsRecords {

struct UserRecord {
  CString content;
  CString time;
};
// Refills the tips table (route -> reply code -> message) from "system/tips-config"; a failed
// request or an unreadable reply leaves the table as it is. Always 0.
int GetTipsFromServer(const JobServices::Requests& requests, const CString& language);
// The tip for the route and reply code in the client's code page; empty when there is none.
CString GetTipText(const CString& route, int code);
// "announcement/list": false only for a non-zero reply code; members present replace the
// announcement's title and detail.
bool GetAnnouncement(const JobServices::Requests& requests);
// The urgent announcement file (member "4": "title", "detail") from the host of the test switch
// given (the run's ProgramConfig::testVersion): the test storage host for a test version, the
// content-delivery host otherwise, both of the hosts of the configuration the requests carry
// (ServiceHosts; the built-in ones without one); true when both urgent texts are non-empty.
bool GetUrgentAnnouncement(const JobServices::Requests& requests, bool testVersion);
// The announcement texts (urgent or normal) as the windows show and empty them.
void GetAnnouncementTexts(bool urgent, CString& title, CString& detail);
void SetAnnouncementTexts(bool urgent, const CString& title, const CString& detail);
bool SetRecentResource(const JobServices::Requests& requests, const CString& accountId);
// "user/get-record": on success the record of that type (when the reply has one) replaces
// the record's texts. Returns the reply code (0 success).
int GetUserRecord(const JobServices::Requests& requests, UserRecord& record, const CString& type, bool recordSystem,
                  const CString& resourceId);
// "user/set-record": the reply code.
int SetUserRecord(const JobServices::Requests& requests, const CString& content, const CString& type,
                  bool recordSystem, const CString& resourceId);

}  // namespace TipsRecords
