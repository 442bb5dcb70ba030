#pragma once
// The client's reference lists: school periods with their grades, provinces with their cities.
// Read once at start-up from the program folder's "config" files (CCommonUtil::GetPeriodInfo,
// CCommonUtil::GetAreaInfo) and only read afterwards.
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
