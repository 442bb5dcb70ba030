#pragma once
// Content downloads with retries and the cdn-to-file host fallback, the flat download folder of
// the user-data folder, and the upload of one file to the object store.
#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class EventReports;
class PaperDownloads;
class ProgramConfigRecord;
struct TransferInputs;

class CDownLoadFile {
 public:
  // Up to four attempts; from the third on a host beginning with "cdn." begins with "file."
  // instead. A paper download stops with false when the download-cancel flag is set after an
  // attempt, even a successful one. A paper's percents go to the download window while it is
  // open, else to progressTarget (the caller's main window; none: nowhere); its success goes to
  // the event reports given (the run's; none: not reported) and its percents to the running
  // downloads given (the run's; none: kept nowhere). observeAttempt, when given, is called after
  // every attempt with its number (from 0) and whether it succeeded. Nothing is tried while the
  // post switch of the transfer inputs given is not "1" or without a network (their network
  // test, the run's); a host the resolver does not find is looked up through their look-ups.
  using AttemptObserver = std::function<void(int attempt, bool ok)>;
  static bool DownloadFile(CString url, CString localPath, CString paperNo, int reserved, bool paperDownload,
                           const TransferInputs& transfer, HWND progressTarget = nullptr,
                           const EventReports* reports = nullptr, PaperDownloads* downloads = nullptr,
                           const AttemptObserver& observeAttempt = {});
  // The URL with "cdn." at the start of its host replaced by "file." (other URLs unchanged).
  static CString FileHostUrl(const CString& url);
  // With an empty local path: nothing to do when the URL's file in the download folder exists
  // with some bytes; otherwise (and always for a given path) DownloadFile over the transfer inputs given.
  static bool EnsureLocalCopy(const CString& url, CString localPath, const TransferInputs& transfer);
  // "%s\download" of the user-data folder (created when missing) + the URL's file title; the
  // upper-case MD5 of the URL instead when the title is empty, "." or "..", or holds "?", "\"
  // or "/".
  static CString GetLocalPath(const CString& url, const CString& dataFolder);
  // Posts the file to the object store with the policy of the object store's configuration
  // address given (the run's ProgramConfig::ossName); the response is the store's callback reply.
  // False when the policy is incomplete or names a host outside the object-store domain (nothing
  // is posted then), or when the configuration's post switch is not "1" (none given: "1"). The
  // host check reads the service address of the run's configuration given.
  static bool UploadFile(const CString& localFile, CString& response, const CString& ossName,
                         const ProgramConfigRecord* config);
  // The common road of every object-store upload: the policy fetched from configUrl, checked
  // (complete, trusted host: CUploadPolicy::IsTrustedHost over the configuration given) and the
  // file posted under policy dir + objectName. False when requests are switched off (the post
  // switch of the configuration given is not "1"; none given: "1"), the policy
  // cannot be fetched or is refused, or the store does not answer 200.
  static bool PostByPolicy(const CString& configUrl, const CString& localFile, const CString& objectName,
                           CString& response, std::function<void(double)> progress,
                           const ProgramConfigRecord* config);
};
