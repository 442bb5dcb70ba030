#include "client/ui/module_table.h"

#include <cjson/cJSON.h>

#include "client/core/log.h"
#include "client/core/string_util.h"

using ModuleList::ModuleEntry;

namespace {

// The text of a string member; any other kind of value gives the empty text.
CString StringOf(const cJSON* item) { return cJSON_IsString(item) ? CString(item->valuestring) : CString(); }

}  // namespace

void ModuleTable::Parse(const CString& json) {
  vek::MutexLock lock(lock_);
  modules_.clear();
  cJSON* root = cJSON_Parse(json.GetString());
  const cJSON* items = cJSON_GetObjectItemCaseSensitive(root, "items");
  if (!cJSON_IsArray(items)) {
    if (!json.IsEmpty()) VEK_LOG(LOG_WARNING, "module list without items");
    cJSON_Delete(root);
    return;
  }
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, items) {
    const cJSON* index = cJSON_GetObjectItemCaseSensitive(item, "index");
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
    const cJSON* type = cJSON_GetObjectItemCaseSensitive(item, "type");
    const cJSON* homepage = cJSON_GetObjectItemCaseSensitive(item, "show_in_homepage");
    const cJSON* shortname = cJSON_GetObjectItemCaseSensitive(item, "shortname");
    if (!index || !name || !type || !homepage || !shortname) continue;
    ModuleEntry entry;
    entry.name = CStringUtil::Utf8ToAnsiString(StringOf(name));
    entry.type = StringOf(type);
    entry.show_in_homepage = StringOf(homepage);
    entry.shortname = CStringUtil::Utf8ToAnsiString(StringOf(shortname));
    if (const cJSON* bar = cJSON_GetObjectItemCaseSensitive(item, "show_in_bar")) entry.show_in_bar = StringOf(bar);
    // an index that is not a number counts as 0
    modules_[cJSON_IsNumber(index) ? index->valueint : 0] = entry;
  }
  cJSON_Delete(root);
}

int ModuleTable::Count() const {
  vek::MutexLock lock(lock_);
  return static_cast<int>(modules_.size());
}

ModuleEntry ModuleTable::FindByType(const CString& type) const {
  vek::MutexLock lock(lock_);
  for (const auto& [index, entry] : modules_) {
    if (entry.type == type) return entry;
  }
  return ModuleEntry();
}

std::map<int, ModuleEntry> ModuleTable::Entries() const {
  vek::MutexLock lock(lock_);
  return modules_;
}
