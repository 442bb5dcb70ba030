#pragma once
// The dubbing works the client knows: the results that score requests report for loaded dub
// entries, and the dub lists of the list pages, one per module (the exam list of module 4).
// The dubbing module installs its result handler; until then a result has nowhere to go and is
// dropped.
// Interim: the dubbing data store and requests (DB1) install the result handler.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/mfc/cstring.h"

// A list work's last result ("score" of an "m/dub/list" work).
struct DubScore_2 {
  int complete_rate = 0;  // percent
  int avg_point = 0;
  int pass = 0;
  int use_time = 0;
  int star_count = 0;
  int video_size = 0;
  CString video_url;
  CString update_time;
  int score_id = 0;
};

// One work of a dub list.
struct DubListItem {
  int id = 0;
  CString name;  // UTF-8 as the service sent it
  int experience = 0;
  CString cover;     // picture address
  int duration = 0;  // milliseconds
  int reserved = 0;
  // Empty when the work came without a score record (never dubbed).
  std::shared_ptr<DubScore_2> score;
};

// One module's dub list: the total count of works and the works of the fetched page.
struct DubGroup {
  int total_count = 0;
  std::vector<std::shared_ptr<DubListItem>> items;
};

class DubData {
 public:
  // The process's dubbing data, created on first use.
  static DubData& GetInstance();

  // Every loaded dub entry whose id is the integer value of dubId gets the completion rate and
  // the average point rounded half away from zero as its score; score is not used.
  static void SetDubResult(const CString& dubId, int completeRate, double avgPoint, double score);

  using ResultHandler = std::function<void(int dubId, int completeRate, int roundedScore)>;
  static void SetResultHandler(ResultHandler handler);

  // The module's list; with create, an empty list is stored first when the module has none.
  // Empty otherwise. A list handed out is never changed afterwards: a new fetch stores a new one.
  std::shared_ptr<const DubGroup> GetDubGroup(int module, bool create);
  // Replaces the module's list in one step.
  void SetDubGroup(int module, std::shared_ptr<const DubGroup> group);
  // Forgets every module's list (tests).
  void ClearGroups();

 private:
  DubData() = default;
  std::mutex m_lock;
  std::map<int, std::shared_ptr<const DubGroup>> m_groups;
};
