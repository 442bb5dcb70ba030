/*
 * Keeps the advert lists by type and one shared CAdvertInfo that is made on first use. Each has
 * its own lock, so a slow first load of the recommended adverts does not block readers of the
 * lists.
 */
#include "client/server/advert_store.h"

#include <utility>
#include <vector>

#include "client/core/request_param.h"

AdvertStore::~AdvertStore() = default;

int AdvertStore::FetchList(const JobServices::Requests& requests, const CString& type) {
  std::vector<CString> params;
  if (!type.IsEmpty()) AddRequestParam(params, "type", type, 0);
  CString body, message;
  int code = -1;
  if (!requests.Send("m/advertisement/list", params, body, code, message) || code != 0) return code;
  std::vector<std::shared_ptr<AdRow>> rows;
  if (ParseAdvertisementList(body, rows)) {
    vek::MutexLock lock(listsLock_);
    // Replaces the whole list of the type. The request without a type is kept under the empty key,
    // and a body without the array leaves the former list in place.
    lists_[type] = std::move(rows);
  }
  return code;
}

AdvertisementLists AdvertStore::Lists() const {
  vek::MutexLock lock(listsLock_);
  // The map is copied but the rows are shared pointers, so a changed row is seen by all holders.
  return lists_;
}

void AdvertStore::ClearLists() {
  vek::MutexLock lock(listsLock_);
  lists_.clear();
}

void AdvertStore::UseSources(const RecommendSources& sources) {
  vek::MutexLock lock(infoLock_);
  sources_ = sources;
}

CAdvertInfo* AdvertStore::Recommended() {
  vek::MutexLock lock(infoLock_);
  // Made under the lock, so callers arriving together wait and get the same object. It copies
  // sources_, so a later UseSources takes effect only after ReleaseRecommended.
  if (info_ == nullptr) info_ = std::make_unique<CAdvertInfo>(sources_);
  return info_.get();
}

CAdvertInfo* AdvertStore::Existing() const {
  vek::MutexLock lock(infoLock_);
  return info_.get();
}

void AdvertStore::ReloadRecommended() {
  if (CAdvertInfo* info = Existing()) {
    info->Reload();
  } else {
    Recommended();  // made and loaded
  }
}

void AdvertStore::ReleaseRecommended() {
  vek::MutexLock lock(infoLock_);
  info_.reset();
}
