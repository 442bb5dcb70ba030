// ServiceTextsRecord: the run's tips table and announcement texts behind one lock.
#include "client/core/service_texts_record.h"

#include <utility>

#include "client/core/string_util.h"

void ServiceTextsRecord::SetTips(TipsTable tips) {
  vek::MutexLock lock(lock_);
  // The old table goes as a whole, so a code missing from the new one has no tip any more.
  tips_ = std::move(tips);
}

CString ServiceTextsRecord::TipText(const CString& route, int code) const {
  // The message is copied out under the lock and converted after it is released, so the conversion
  // does not hold up other threads.
  CString utf8;
  {
    vek::MutexLock lock(lock_);
    auto byRoute = tips_.find(route);
    if (byRoute == tips_.end()) return "";
    auto byCode = byRoute->second.find(code);
    if (byCode == byRoute->second.end()) return "";
    utf8 = byCode->second;
  }
  return CStringUtil::Utf8ToAnsiString(utf8.GetString());
}

void ServiceTextsRecord::GetAnnouncementTexts(bool urgent, CString& title, CString& detail) const {
  // Title and detail are read under one lock, so they come from the same update.
  vek::MutexLock lock(lock_);
  const Texts& texts = urgent ? urgent_ : announcement_;
  title = texts.title;
  detail = texts.detail;
}

void ServiceTextsRecord::SetAnnouncementTexts(bool urgent, const CString& title, const CString& detail) {
  vek::MutexLock lock(lock_);
  Texts& texts = urgent ? urgent_ : announcement_;
  texts.title = title;
  texts.detail = detail;
}

bool ServiceTextsRecord::TakeAnnouncementTexts(bool urgent, const CString* title, const CString* detail) {
  vek::MutexLock lock(lock_);
  Texts& texts = urgent ? urgent_ : announcement_;
  if (title != nullptr) texts.title = *title;
  if (detail != nullptr) texts.detail = *detail;
  // Tests the stored texts, not the arguments: given only a title, the result is true if a detail
  // was already there. An empty string, unlike null, clears its text.
  return !texts.title.IsEmpty() && !texts.detail.IsEmpty();
}
