#pragma once
// CPaperUtil: the job that unpacks an older paper package (an outer archive holding an inner
// one, each opened with the password of its trailer) into the paper's folder and imports the
// paper's description files; the trailer and password routine every package archive uses; the
// import of follow-reading papers; two fetch flows with a retry box; and the parsers of scoring
// results (paper_result.cpp).
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "client/paper/package_job.h"
#include "client/paper/score_result.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct JobServices;
class WindowOpeners;

// The job (PostRequest, Execute of CPackageJob): unpacks both stages, imports the paper and
// closes the loading window with the result (0, the failing unzip code, or -1).
class CPaperUtil : public CPackageJob {
 public:
  // The job's failures go to the event reports given (none: not reported); the papers' answer
  // files are read from the data folder given (the run's configuration's).
  CPaperUtil(const EventReports* reports, CString dataFolder)
      : CPackageJob(reports), dataFolder_(std::move(dataFolder)) {}

  // The trailer of a package archive: the last 336 bytes carry "KOVARTEC" at 0 or "QUPAN" and
  // a zero byte at 144, and the password seed from 16 up to its zero byte (at most 128 bytes).
  // The password is the upper-case hex MD5 of the seed followed by the upper-case hex MD5 of
  // that text. 0: recognised, password written (also for a file of at most 336 bytes: empty
  // password); 1: the file cannot be opened; 2: no marker. On 1 and 2 the password is kept.
  static int CheckTrailer(const CString& archivePath, CString& password);

  // Imports the unpacked files of the folder in one transaction; 0, or -1 when "paper.res"
  // fails (rolled back). With deleteEarlier, the earlier rows of the publish number are
  // deleted inside that transaction, so a failed import keeps them. The choice answers are read
  // from the data folder handed.
  static int ImportAPaper(const CString& dataFolder, const CString& folder, const CString& paperName,
                          const CString& moduleName, const CString& column, const CString& paperPubNo,
                          bool deleteEarlier = false);
  // Unpacks the two archives of a follow-reading paper into its folder of the data folder handed
  // and imports it; posts
  // WM_RELOAD_PAGE to the window. 0, or -2 when an archive does not unpack or the paper does
  // not import (the download window's unpack failure); a failed import is reported to the event
  // reports given (none: not reported).
  static int ImportFollowPaper(HWND window, const CString& dataFolder, const CString& paperPubNo,
                               const EventReports* reports);
  // Runs the download window for the paper until it succeeds or the user gives up; with
  // syncScores the paper's scores are synchronised after the download (paper_fetch.cpp). Its
  // windows open through the openers.
  static bool AskRetryOnFailure(HWND owner, const CString& paperPubNo, bool syncScores, const JobServices& services,
                                const WindowOpeners& openers);
  // Makes the paper of a homework ready before the homework opens; its windows open through the
  // openers.
  static bool PrepareHomeworkPaper(HWND owner, const CString& homeworkId, const JobServices& services,
                                   const WindowOpeners& openers);

  // ---- scoring results (paper_result.cpp) ------------------------------------------------
  // The path wins over the text. -1 for a result shorter than 5 characters; an XML result of
  // another category leaves the record untouched and gives 0; JSON goes to ParseJsonResult.
  // The sentence and chapter results' word score list goes through the adjustment (the run's
  // JobServices::adjustWordScores); without one it stays as the engine wrote it.
  using WordScoreAdjust = std::function<CString(const CString& engineVersion, const CString& wordScores)>;
  static int ParseResult(const CString& path, CString text, const CString& category, ScoreResultDetail& out,
                         const CString& word, const std::u16string& syllables, const WordScoreAdjust& adjust);
  static int ParseSentenceResult(const CString& xml, ScoreResultDetail& out, const WordScoreAdjust& adjust);
  static int ParseChapterResult(const CString& xml, ScoreResultDetail& out, const WordScoreAdjust& adjust);
  static int ParseWordResult(const CString& word, const std::u16string& syllables, const CString& xml,
                             ScoreResultDetail& out);
  static int ParseJsonResult(const CString& json, const CString& category, ScoreResultDetail& out,
                             const CString& word, const std::u16string& syllables);

 protected:
  const char* Name() const override { return "CPaperUtil"; }
  int Unpack(const CString& pubNo, const CString& folder) override;

 private:
  const CString dataFolder_;
};
