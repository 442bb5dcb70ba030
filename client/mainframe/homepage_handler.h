#pragma once
// CHomepageHandler: the data of the home page, kept for the main window's whole life so that
// returning to the home page does not rebuild it, and the page control itself.
//
// Load runs on the handler's own worker: the home request ("m/resource/home": adverts with their
// covers fetched into the program folder's "load/image", the recommended columns, the prediction
// flag) when the resource changed or the last load failed, then always the study information, the
// exam papers of the active resource and the recommended papers. The worker fills a fresh result;
// a task on the UI thread installs it and then calls the callback (loaded, unchanged), so the lists
// the controller reads are written only on the UI thread. A retried load waits first (3000 ms)
// and gives up silently after the fourth retry in a row.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/core/thread_worker.h"
#include "client/db/resource_tables.h"
#include "client/db/set_column_table.h"
#include "client/mainframe/study_info.h"
#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

class ResourceRows;

struct HomepageAdvert {
  CString id;
  CString cover;  // a local file, or the cover's own address when it could not be stored
  CString link;   // only for adverts of type "1"
};

// What one home request read.
struct HomeReply {
  std::vector<CString> columnIds;
  std::vector<std::shared_ptr<HomepageAdvert>> adverts;  // cover = the address as sent
  bool predict = false;
};

class CHomepageHandler : public CTaskVirtualWin {
 public:
  using Callback = std::function<void(bool loaded, bool unchanged)>;

  // The request services its loads send through (the main window's; a copy): the home request with
  // the token of their session (not filled: it is not sent and the home data is not read); the
  // run's resource rows (which outlive the handler) give the active item's resource.
  CHomepageHandler(const JobServices::Requests& requests, const ResourceRows& rows);
  // Deletes the page; one still in its container is taken out first, so the handler must go
  // before the window's control tree (the main window releases it in its destructor).
  ~CHomepageHandler() override;

  // Keeps the control as the page when it sits in a container, and stops that container from
  // deleting it when it is emptied.
  void SetPage(DuiLib::CControlUI* page);
  DuiLib::CControlUI* GetPage() const { return page_; }
  // owner names the controller the callback belongs to.
  void Load(const CString& resId, Callback callback, bool retry, const void* owner = nullptr);
  // For a leaving controller: takes the page out of its container (kept) and forgets the callback;
  // nothing when a newer controller has already loaded (the owner differs).
  void Detach(const void* owner = nullptr);

  // The readers, on the UI thread inside the callback.
  const std::vector<std::shared_ptr<HomepageAdvert>>& Adverts() const { return adverts_; }
  const std::vector<SetColumnRow>& Columns() const { return columns_; }
  const std::vector<std::shared_ptr<ResourceDetailRow>>& Papers() const { return papers_; }
  std::shared_ptr<StudyInfoGroup> StudyInfo() const { return studyInfo_; }
  bool Predict() const { return predict_; }

  // The home request for a resource; false when it failed or its code was not 0.
  bool RequestHome(const CString& resId, HomeReply& reply) const;
  // Reads the body of a home reply (adverts whose "jump_type" is 1 or 2 only).
  static bool ReadHomeReply(const CString& body, HomeReply& reply);
  // The local file of an advert cover, fetched when missing or its digest does not match; the
  // address itself when the name is not a plain file name or the download failed.
  static CString DownloadCover(const CString& url);
  // A plain cover file name: letters, digits, '-' and '_' with one '.' before an extension.
  static bool IsPlainCoverName(const std::string& name);

  void SetRetryDelayForTest(int ms) { retryDelayMs_ = ms; }
  int RetryCount() const { return retryCount_.load(); }

 private:
  struct Result;
  void Install(const Result& result);

  DuiLib::CControlUI* page_ = nullptr;
  bool attached_ = false;  // the page sits in its container (SetPage until Detach)
  const JobServices::Requests requests_;
  const ResourceRows& rows_;
  CThreadWorker worker_{1024};
  std::atomic<int> retryCount_{0};
  std::atomic<int> retryDelayMs_{3000};
  Callback callback_;
  const void* callbackOwner_ = nullptr;
  CString resId_;  // the resource the kept home data belongs to
  std::vector<SetColumnRow> columns_;
  std::vector<std::shared_ptr<HomepageAdvert>> adverts_;
  std::vector<std::shared_ptr<ResourceDetailRow>> papers_;
  std::shared_ptr<StudyInfoGroup> studyInfo_ = std::make_shared<StudyInfoGroup>();
  bool predict_ = false;
};
