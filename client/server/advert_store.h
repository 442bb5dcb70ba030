#pragma once
// AdvertStore: the run's adverts: the type-keyed advert lists of the study pages (type "1" the
// study centre's banner, "5" the skill advance's) and the recommended adverts (CAdvertInfo: jump,
// icon, text and logo) the main window's timers show. The run's application context owns the one
// store (AppContext::adverts): the start-up's steps fetch the lists, make or reload the
// recommended adverts and release them at the end; the main window's adverts and the jobs their
// timers post, and the study centre's and skill advance's banners are handed it.
//
// Shared by pool jobs, the start-up's steps and the UI thread: the lists are read as copies and
// replaced under one lock; the recommended adverts are made, read and released under another.
#include <memory>

#include "client/core/job_services.h"
#include "client/server/advert_info.h"
#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

class AdvertStore {
 public:
  AdvertStore() = default;
  ~AdvertStore();
  AdvertStore(const AdvertStore&) = delete;
  AdvertStore& operator=(const AdvertStore&) = delete;

  // ---- the type-keyed lists -----------------------------------------------------------------
  // "m/advertisement/list" with the type ("type" left out when empty) through the request
  // services; only a reply with code 0 and an "advertisement" array replaces that type's list.
  // The reply code (-1 when none came back).
  int FetchList(const JobServices::Requests& requests, const CString& type);
  // A copy of the lists (the rows are shared).
  AdvertisementLists Lists() const;
  void ClearLists();

  // ---- the recommended adverts ----------------------------------------------------------------
  // What they are made with (the run's request services, configuration and machine's facts; the
  // start-up sets them before any use). Not set: they are made with none, and so stay empty.
  void UseSources(const RecommendSources& sources);
  // Made (and loaded from the service) on first use; Release deletes them, and the next use makes
  // new ones.
  CAdvertInfo* Recommended();
  // The recommended adverts made so far, or null (none is made).
  CAdvertInfo* Existing() const;
  // Those made so far reloaded from the service, else made (and so loaded): the start-up's step
  // and each activation of a resource item.
  void ReloadRecommended();
  void ReleaseRecommended();

 private:
  mutable vek::Mutex listsLock_;
  AdvertisementLists lists_ GUARDED_BY(listsLock_);
  mutable vek::Mutex infoLock_;
  RecommendSources sources_ GUARDED_BY(infoLock_);
  std::unique_ptr<CAdvertInfo> info_ GUARDED_BY(infoLock_);
};
