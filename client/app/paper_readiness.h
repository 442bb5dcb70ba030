#pragma once
// Whether a paper can be opened without the download window: its package is present and
// matches its checksum, and it is unpacked. The paper package feature fills the checks of the
// run's record (the application context's, handed to the window factory); until then every
// paper counts as missing both, so the download window fetches and unpacks it.
#include <functional>
#include <string>

class PaperReadiness {
 public:
  using Check = std::function<bool(const std::string& paperId)>;
  // Empty checks (as until they are filled): missing.
  Check packageMissing;
  Check folderMissing;
  bool PackageMissing(const std::string& paperId) const { return packageMissing ? packageMissing(paperId) : true; }
  bool FolderMissing(const std::string& paperId) const { return folderMissing ? folderMissing(paperId) : true; }

  // The completion percentage of a paper within a homework (answered items over all items).
  // Until the homework module fills its count, the completion rate of the score tables in use
  // serves (homeworkTables: the homework's).
  using Rate = std::function<double(const std::string& paperId, const std::string& homeworkId)>;
  Rate rate;
  double AnsweredRate(const std::string& paperId, const std::string& homeworkId, bool homeworkTables) const;
};
