#pragma once
// The client's reference lists: school periods with their grades, provinces with their cities.
// The run's application context owns the one record (AppContext::referenceLists); the start-up
// reads it from the program folder's "config" files (GetPeriodInfo, GetAreaInfo) and the windows
// and pages read it through the account services they are handed (JobServices::Accounts::
// referenceLists) or their makers. Read on the start-up's thread and the UI thread: the lists sit
// behind one lock and are read as copies.
#include <vector>

#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

struct GradeInfo {
  CString name;
  int id = 0;
};

struct PeriodInfo {
  CString name;
  int id = 0;
  std::vector<GradeInfo> grades;
};

struct CityInfo {
  CString name;
  CString id;
};

struct AreaInfo {
  CString name;
  CString id;
  std::vector<CityInfo> cities;
};

class ReferenceLists {
 public:
  ReferenceLists() = default;
  ReferenceLists(const ReferenceLists&) = delete;
  ReferenceLists& operator=(const ReferenceLists&) = delete;

  // Appends the periods of "<program folder>\config\grade_period_id.json" in file order; false
  // when the file is missing, does not parse or an element lacks a member (the periods read
  // before the fault stay).
  bool GetPeriodInfo();

  // Every period of that name writes its id; its first grade of that name writes the grade id.
  // True when a grade was found.
  bool FindPeriodGradeIds(const CString& periodName, const CString& gradeName, int& periodId, int& gradeId) const;

  // The same walk keyed by the ids, writing the names.
  bool FindNameById(int periodId, int gradeId, CString& periodName, CString& gradeName) const;

  // Rebuilds the province list from "province_city_id.json" and "province_city_name.json";
  // false when either is missing or does not parse. "市辖区" or "县" in a province's cities
  // stands for the province itself and ends its cities.
  bool GetAreaInfo();

  // Ids compared as decimal integers (an empty id reads as 0). True when a city was found.
  bool FindAreaNames(int provinceId, int cityId, CString& provinceName, CString& cityName) const;

  // "高考" for "高一", "高二" and "高三"; "中考" for any other text.
  static CString GetExamKindByGrade(const CString& gradeName);

  // Copies of the lists as read.
  std::vector<PeriodInfo> GetPeriodList() const;

  std::vector<AreaInfo> GetAreaList() const;

  // Removes every period of that name (the list a user of another school period chooses from).
  void RemovePeriod(const CString& periodName);

  // Empties both lists (at exit).
  void ClearReferenceLists();

 private:
  mutable vek::Mutex lock_;
  std::vector<PeriodInfo> periods_ GUARDED_BY(lock_);
  std::vector<AreaInfo> areas_ GUARDED_BY(lock_);
};
