#pragma once
// The client's reference lists: school periods with their grades, provinces with their cities.
// Read once at start-up from the program folder's "config" files (ReferenceLists::GetPeriodInfo,
// ReferenceLists::GetAreaInfo) and only read afterwards.
#include <vector>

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

namespace ReferenceLists {

// Appends the periods of "<program folder>\config\grade_period_id.json" in file order; false
// when the file is missing, does not parse or an element lacks a member (the periods read
// before the fault stay).
bool GetPeriodInfo();

// Every period of that name writes its id; its first grade of that name writes the grade id.
// True when a grade was found.
bool FindPeriodGradeIds(const CString& periodName, const CString& gradeName, int& periodId, int& gradeId);

// The same walk keyed by the ids, writing the names.
bool FindNameById(int periodId, int gradeId, CString& periodName, CString& gradeName);

// Rebuilds the province list from "province_city_id.json" and "province_city_name.json";
// false when either is missing or does not parse. "市辖区" or "县" in a province's cities
// stands for the province itself and ends its cities.
bool GetAreaInfo();

// Ids compared as decimal integers (an empty id reads as 0). True when a city was found.
bool FindAreaNames(int provinceId, int cityId, CString& provinceName, CString& cityName);

// "高考" for "高一", "高二" and "高三"; "中考" for any other text.
CString GetExamKindByGrade(const CString& gradeName);

// Copies of the lists as read.
std::vector<PeriodInfo> GetPeriodList();

std::vector<AreaInfo> GetAreaList();

// Removes every period of that name (the list a user of another school period chooses from).
void RemovePeriod(const CString& periodName);

// Empties both lists (at exit).
void ClearReferenceLists();

// Test hook: empties both lists.
void ClearReferenceListsForTest();

}  // namespace ReferenceLists
