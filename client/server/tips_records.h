#pragma once
// Tips, announcements and user records from the service: the TipsRecords helpers of
// tips_records.cpp. The requests go through the request services their callers hand them, with
// the token of the services' session; the tips and announcements they fetch go into the run's
// texts those services carry (JobServices::Requests::texts, ServiceTextsRecord,
// client/core/service_texts_record.h), kept nowhere when the services carry none.
#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

namespace TipsRecords {

struct UserRecord {
  CString content;
  CString time;
};
// Refills the tips table (route -> reply code -> message) of the requests' texts from
// "system/tips-config"; a failed request or an unreadable reply leaves the table as it is. Always 0.
int GetTipsFromServer(const JobServices::Requests& requests, const CString& language);
// "announcement/list": false only for a non-zero reply code; members present replace the
// title and detail of the requests' texts' normal announcement.
bool GetAnnouncement(const JobServices::Requests& requests);
// The urgent announcement file (member "4": "title", "detail") from the host of the test switch
// given (the run's ProgramConfig::testVersion): the test storage host for a test version, the
// content-delivery host otherwise, both of the hosts of the configuration the requests carry
// (ServiceHosts; the built-in ones without one); its members present replace the urgent texts of
// the requests' texts; true when both urgent texts are non-empty.
bool GetUrgentAnnouncement(const JobServices::Requests& requests, bool testVersion);
bool SetRecentResource(const JobServices::Requests& requests, const CString& accountId);
// "user/get-record": on success the record of that type (when the reply has one) replaces
// the record's texts. Returns the reply code (0 success).
int GetUserRecord(const JobServices::Requests& requests, UserRecord& record, const CString& type, bool recordSystem,
                  const CString& resourceId);
// "user/set-record": the reply code.
int SetUserRecord(const JobServices::Requests& requests, const CString& content, const CString& type,
                  bool recordSystem, const CString& resourceId);

}  // namespace TipsRecords
