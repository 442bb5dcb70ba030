#pragma once
// CPaperV2Acquire: makes the packages of one version-2 paper present and intact. A package is
// named after its MD5; a missing or damaged one is downloaded (one retry on the file host),
// checked and unpacked into a folder emptied of what it held. The run's paper state cache
// (PaperStateCache, handed to the acquisition) remembers which papers need a download (1) and which are complete (0); complete holds only for
// the structure it was found for (the folders are named by place: a structure of the set in
// another order or with fewer items, as a wrongbook names it, is checked again).
#include <functional>
#include <memory>

#include "client/core/paper_state_cache.h"
#include "client/paper/paper_v2.h"
#include "platform/http/http_client.h"

class CPaperV2Acquire {
 public:
  using Progress = std::function<void(bool fromNetwork, float percent)>;

  // states: the run's paper state cache, which a whole download notes the paper complete in (none:
  // not noted).
  explicit CPaperV2Acquire(PaperStateCache* states = nullptr) : states_(states) {}

  void SetPaperStruct(std::shared_ptr<PaperV2::PaperStruct> paper) { paper_ = std::move(paper); }
  void SetProgress(Progress progress) { progress_ = std::move(progress); }
  void Reset() { downloader_.Reset(); }
  void Cancel() { downloader_.Abort(); }

  // 1 when a package is missing or damaged or its folder is missing, else 0.
  int CheckAll() const;
  // Every package in order with the progress of the whole paper; 0 goes into the state cache
  // handed for the paper's set id at the end.
  bool DownloadAll();
  bool DownloadTemplate(const PaperV2::Template& tpl, const Progress& progress);
  bool DownloadContent(const PaperV2::Content& content, const Progress& contentProgress,
                       const Progress& pprProgress);
  bool DownloadPackage(const CString& url, const CString& md5, const CString& zipPath, const CString& unzipDir,
                       const Progress& progress);
  // The file's MD5 equals md5 (any letter case); a missing file fails.
  static bool CheckMd5(const CString& md5, const CString& path);

  // The paper's state from the cache given (1: a download is needed, 0: complete); its packages
  // are checked (and the state stored) when the cache knows none, when force is set or when it
  // found the paper complete under another layout. Its packages unpack under the data folder
  // handed.
  static int CheckPaper(PaperStateCache& states, const CString& dataFolder, const CString& paperId, bool force);
  // Reads the paper's set description from its resource row into a fresh structure (its packages
  // under the data folder handed); throws PaperV2::FormatError (also for an empty description).
  static void ReadDescription(const struct ResourceDetailRow& row, const CString& dataFolder,
                              PaperV2::PaperStruct& out);

 private:
  PaperStateCache* states_ = nullptr;
  std::shared_ptr<PaperV2::PaperStruct> paper_;
  Progress progress_;
  HttpClient downloader_;
};
