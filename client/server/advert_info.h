#pragma once
// Adverts of the main client: the rows of the advert lists by type for the study pages, and the
// recommended adverts (jump, icon, text, logo) that the main window's timers show through the jobs
// of advert_jobs.h. The run's AdvertStore (client/server/advert_store.h) holds both.
//
// CAdvertInfo is shared by pool jobs, reloads and the UI thread's timers: its four lists are
// read (as copies) and replaced under one lock, and the positions and counts are atomic.
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "client/core/job_services.h"
#include "client/core/machine_facts.h"
#include "client/core/program_config.h"
#include "client/core/vek_global.h"

struct cJSON;

// One advert of the type-keyed lists.
struct AdRow {
  CString id;
  CString url;
  CString type;
  CString cover;
  int order = 0;
  int jump_type = 0;
  CString share_cover_url;
  CString share_url;
  CString introduction;
  CString name;
};

using AdvertisementLists = std::map<CString, std::vector<std::shared_ptr<AdRow>>>;

// The rows of a list reply's "advertisement" array ("m/advertisement/list", fetched by the run's
// AdvertStore, client/server/advert_store.h); false when the body has none.
bool ParseAdvertisementList(const CString& body, std::vector<std::shared_ptr<AdRow>>& rows);

// One entry of the recommended-advert configuration.
struct RecommendAdRow {
  CString id, type, status, img, text, url, link, rate;
};

// What the recommended adverts' request is made with: the request services it is sent through,
// the run's configuration (its version, "c_version") and the machine's facts (the device id,
// "m_code"). Not filled: the request fails, the version and the device id are empty.
struct RecommendSources {
  JobServices::Requests requests;
  const ProgramConfigRecord* config = nullptr;
  const MachineFactsRecord* facts = nullptr;
};

class CAdvertInfo {
 public:
  // Creates the four empty lists and reloads them from the sources (copied; the records they
  // point at outlive the adverts).
  explicit CAdvertInfo(const RecommendSources& sources);
  // Fetches the configuration and rebuilds the lists; positions back to 0, counts to the sizes.
  void Reload();
  // "m/recommend-v2/config" with the device id and the version given: the reply code, or -8888
  // when the request failed or the body has no "config" array.
  static int FetchRecommendConfig(const JobServices::Requests& requests, const std::string& deviceId,
                                  const std::string& version, std::vector<RecommendAdRow>& out);
  // The entries of a configuration body's "config" array (string members only, UTF-8 converted to
  // the client's code page); false when the body has no such array.
  static bool ParseRecommendConfig(const CString& body, std::vector<RecommendAdRow>& out);
  // The entries of one type in received order; for type "1" only those not shown today.
  static std::vector<RecommendAdRow> SelectByType(const std::vector<RecommendAdRow>& all, const CString& type);

  std::vector<RecommendAdRow> JumpAd() const;
  std::vector<RecommendAdRow> IconAd() const;
  std::vector<RecommendAdRow> TextAd() const;
  std::vector<RecommendAdRow> LogoAd() const;

  std::atomic<int> JumpAdPos{0}, IconAdPos{0}, TextAdPos{0}, LogoAdPos{0};
  std::atomic<int> JumpAdCount{0}, IconAdCount{0}, TextAdCount{0}, LogoAdCount{0};

 private:
  const RecommendSources sources_;
  mutable vek::Mutex lock_;
  std::vector<RecommendAdRow> jump_ GUARDED_BY(lock_), icon_ GUARDED_BY(lock_), text_ GUARDED_BY(lock_),
      logo_ GUARDED_BY(lock_);
};

// Today as "%Y-%m-%d" in local time (the shown-today marks).
CString AdvertToday();
