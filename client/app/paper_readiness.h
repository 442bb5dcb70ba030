#pragma once
// Whether a paper can be opened without the download window: its package is present and
// matches its checksum, and it is unpacked. The paper package feature installs the checks;
// until then every paper counts as missing both, so the download window fetches and unpacks it.
#include <functional>
#include <string>

class PaperReadiness {
 public:
  using Check = std::function<bool(const std::string& paperId)>;
  // Null restores the default (missing).
  static void Install(Check packageMissing, Check folderMissing);
  static bool PackageMissing(const std::string& paperId);
  static bool FolderMissing(const std::string& paperId);

  // The completion percentage of a paper within a homework (answered items over all items).
  // Until the homework module installs its count, the completion rate of the score tables in use
  // serves (homeworkTables: the homework's).
  using Rate = std::function<double(const std::string& paperId, const std::string& homeworkId)>;
  static void InstallRate(Rate rate);  // null restores the default
  static double AnsweredRate(const std::string& paperId, const std::string& homeworkId, bool homeworkTables);
};
