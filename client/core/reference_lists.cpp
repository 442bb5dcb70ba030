// ReferenceLists: the period/grade and province/city reference lists and their lookups.
#include <cjson/cJSON.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/file_util.h"
#include "client/core/local_files.h"
#include "client/core/reference_lists.h"
#include "client/core/string_util.h"
#include "platform/base/mutex.h"

namespace {

// The parsed file, or null when it is missing or does not parse.
cJSON* ParseConfigFile(const char* name) {
  CString path;
  path.Format("%s\\config\\%s", AppPaths::GetAppDirectory(), name);
  if (!LocalFiles::FileExists(path)) return nullptr;
  char* text = CFileUtil::ReadWholeFile(path);
  cJSON* root = cJSON_Parse(text);
  free(text);
  return root;
}

int JsonInt(const cJSON* item) {
  if (cJSON_IsNumber(item)) return static_cast<int>(item->valuedouble);
  if (cJSON_IsString(item)) return atoi(item->valuestring);
  return 0;
}

CString JsonText(const cJSON* item) {
  return cJSON_IsString(item) ? CStringUtil::Utf8ToAnsiString(item->valuestring) : CString();
}

}  // namespace

bool ReferenceLists::GetPeriodInfo() {
  cJSON* root = ParseConfigFile("grade_period_id.json");
  if (root == nullptr) return false;
  bool complete = true;
  vek::MutexLock lock(lock_);
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root) {
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(element, "id");
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(element, "name");
    const cJSON* grades = cJSON_GetObjectItemCaseSensitive(element, "grade");
    if (id == nullptr || name == nullptr || grades == nullptr) {
      complete = false;
      break;
    }
    PeriodInfo period;
    period.id = JsonInt(id);
    period.name = JsonText(name);
    const cJSON* grade = nullptr;
    cJSON_ArrayForEach(grade, grades) {
      const cJSON* gradeId = cJSON_GetObjectItemCaseSensitive(grade, "id");
      const cJSON* gradeName = cJSON_GetObjectItemCaseSensitive(grade, "name");
      if (gradeId == nullptr || gradeName == nullptr) {
        complete = false;
        break;
      }
      period.grades.push_back(GradeInfo{JsonText(gradeName), JsonInt(gradeId)});
    }
    if (!complete) break;
    periods_.push_back(std::move(period));
  }
  cJSON_Delete(root);
  return complete;
}

bool ReferenceLists::FindPeriodGradeIds(const CString& periodName, const CString& gradeName, int& periodId,
                                        int& gradeId) const {
  vek::MutexLock lock(lock_);
  bool found = false;
  for (const auto& period : periods_) {
    if (period.name != periodName) continue;
    periodId = period.id;
    for (const auto& grade : period.grades) {
      if (grade.name == gradeName) {
        gradeId = grade.id;
        found = true;
        break;
      }
    }
  }
  return found;
}

bool ReferenceLists::FindNameById(int periodId, int gradeId, CString& periodName, CString& gradeName) const {
  vek::MutexLock lock(lock_);
  bool found = false;
  for (const auto& period : periods_) {
    if (period.id != periodId) continue;
    periodName = period.name;
    for (const auto& grade : period.grades) {
      if (grade.id == gradeId) {
        gradeName = grade.name;
        found = true;
        break;
      }
    }
  }
  return found;
}

bool ReferenceLists::GetAreaInfo() {
  vek::MutexLock lock(lock_);
  areas_.clear();
  cJSON* ids = ParseConfigFile("province_city_id.json");
  if (ids == nullptr) return false;
  std::map<CString, CString> idTable;
  const cJSON* member = nullptr;
  cJSON_ArrayForEach(member, ids) {
    if (member->string != nullptr) idTable[CStringUtil::Utf8ToAnsiString(member->string)] = JsonText(member);
  }
  cJSON_Delete(ids);

  cJSON* names = ParseConfigFile("province_city_name.json");
  if (names == nullptr) return false;
  auto idOf = [&idTable](const CString& name) {
    auto it = idTable.find(name);
    return it == idTable.end() ? CString() : it->second;
  };
  cJSON_ArrayForEach(member, names) {
    if (member->string == nullptr) continue;
    AreaInfo area;
    area.name = CStringUtil::Utf8ToAnsiString(member->string);
    area.id = idOf(area.name);
    const cJSON* city = nullptr;
    cJSON_ArrayForEach(city, member) {
      CString cityName = JsonText(city);
      // A municipality ("市辖区") or county-level entry ("县") stands for the province itself.
      if (cityName == CStringUtil::Utf8ToAnsiString("市辖区") || cityName == CStringUtil::Utf8ToAnsiString("县")) {
        area.cities.push_back(CityInfo{area.name, area.id});
        break;
      }
      area.cities.push_back(CityInfo{cityName, idOf(cityName)});
    }
    areas_.push_back(std::move(area));
  }
  cJSON_Delete(names);
  return true;
}

bool ReferenceLists::FindAreaNames(int provinceId, int cityId, CString& provinceName, CString& cityName) const {
  vek::MutexLock lock(lock_);
  bool found = false;
  for (const auto& area : areas_) {
    if (atoi(area.id) != provinceId) continue;
    provinceName = area.name;
    for (const auto& city : area.cities) {
      if (atoi(city.id) == cityId) {
        cityName = city.name;
        found = true;
        break;
      }
    }
  }
  return found;
}

CString ReferenceLists::GetExamKindByGrade(const CString& gradeName) {
  for (const char* senior : {"高一", "高二", "高三"}) {
    if (gradeName == CStringUtil::Utf8ToAnsiString(senior)) return CStringUtil::Utf8ToAnsiString("高考");
  }
  return CStringUtil::Utf8ToAnsiString("中考");
}

std::vector<PeriodInfo> ReferenceLists::GetPeriodList() const {
  vek::MutexLock lock(lock_);
  return periods_;
}

std::vector<AreaInfo> ReferenceLists::GetAreaList() const {
  vek::MutexLock lock(lock_);
  return areas_;
}

void ReferenceLists::RemovePeriod(const CString& periodName) {
  vek::MutexLock lock(lock_);
  std::erase_if(periods_, [&](const PeriodInfo& period) { return period.name == periodName; });
}

void ReferenceLists::ClearReferenceLists() {
  vek::MutexLock lock(lock_);
  periods_.clear();
  areas_.clear();
}
