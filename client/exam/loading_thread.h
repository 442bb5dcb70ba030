#pragma once
// CLoadingThread: one pool job that fetches the stored recordings and result files of items
// whose files exist only on the server, while the item window shows its loading window.
//
// Each entry is four fields joined by the byte 0x01: item id, source URL, publish id of the item
// (the base of the local file name) and kind ("record" or "xml"). A file lands in
// "<program>\userdata\<kind>\<publish id>_YYYYMMDDhhmmss"; a downloaded result file is parsed for
// the item's word list and sub-scores and then deleted. At the end the loading window is closed
// with 0 when at least one download succeeded, else -1. The job frees itself after every run.
#include <functional>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"

class CLoadingThread : public ThreadRequest {
 public:
  // Keeps the run's word-score adjustment of the parsed result files, the window openers whose
  // loading window it closes, the window's job services' tables (the score tables in use the
  // fetched files are noted in) and the transfer inputs of the score services' requests (which the
  // downloads go with).
  CLoadingThread(const JobServices::Scores& scores, const WindowOpeners& openers, const JobServices::Tables& tables)
      : m_adjustWordScores(scores.adjustWordScores), m_transfer(scores.requests.Transfer()),
        m_openers(openers), m_tables(tables) {}
  // Takes the entries and hands the job to the process-wide pool (which then owns it).
  void Post(const std::vector<CString>& entries);
  // On a pool thread: 1 after all entries, -1 on a malformed one.
  int Execute() override;

  // The local file name of a download made now ("%s_%.4d%.2d%.2d%.2d%.2d%.2d").
  static CString LocalFileName(const CString& publishId);

 private:
  std::vector<CString> m_entries;
  std::function<CString(const CString& engineVersion, const CString& wordScores)> m_adjustWordScores;
  const TransferInputs m_transfer;  // copies: the job may run after the window is gone
  const WindowOpeners m_openers;
  const JobServices::Tables m_tables;
};
