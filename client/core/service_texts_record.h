#pragma once
// The run's texts from the service: the tips table ("system/tips-config": route -> reply code ->
// message) and the two announcements, the normal one ("announcement/list") and the urgent one
// (the announcement file). The run's application context owns the one record
// (AppContext::serviceTexts); the tips and announcement requests (TipsRecords,
// client/server/tips_records.h) fill it through the request services they are handed
// (JobServices::Requests::texts), the login window shows its tips, and the login and main windows
// show and empty its announcements, reading it through their request services too.
//
// Filled on the start-up's pool thread and the login window's, read on the UI thread: the texts sit
// behind one lock and are read as copies.
#include <map>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

class ServiceTextsRecord {
 public:
  // Route -> reply code -> message, the messages in UTF-8 as the service sends them.
  using TipsTable = std::map<CString, std::map<int, CString>>;

  ServiceTextsRecord() = default;
  ServiceTextsRecord(const ServiceTextsRecord&) = delete;
  ServiceTextsRecord& operator=(const ServiceTextsRecord&) = delete;

  // Replaces the whole tips table (empty until the first good reply).
  void SetTips(TipsTable tips);
  // The tip for the route and reply code in the client's code page; empty when there is none.
  CString TipText(const CString& route, int code) const;

  // The announcement texts (urgent or normal) as the windows show and empty them.
  void GetAnnouncementTexts(bool urgent, CString& title, CString& detail) const;
  void SetAnnouncementTexts(bool urgent, const CString& title, const CString& detail);
  // Replaces the texts given (a null one stays as it is), under the one lock; true when both
  // texts are non-empty afterwards.
  bool TakeAnnouncementTexts(bool urgent, const CString* title, const CString* detail);

 private:
  struct Texts {
    CString title;
    CString detail;
  };

  mutable vek::Mutex lock_;
  TipsTable tips_ GUARDED_BY(lock_);
  Texts announcement_ GUARDED_BY(lock_);
  Texts urgent_ GUARDED_BY(lock_);
};
