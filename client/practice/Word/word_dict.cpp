#include "client/practice/Word/word_dict.h"

#include <cjson/cJSON.h>

#include <filesystem>
#include <system_error>

#include "client/core/app_paths.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "platform/win/file.h"

namespace {

CString TextMember(const cJSON* object, const char* name) {
  const cJSON* member = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(member) ? CString(member->valuestring) : CString();
}

// Deletes "<program>\userdata\WordDict" and nothing else: a link in its place is removed
// itself, its target is never entered (nor is any link inside the folder).
void DeleteWordAudioCache() {
  const std::filesystem::path userdata = win::ResolvePath((AppPaths::GetAppDirectory() + "\\userdata").GetString());
  std::error_code ec;
  if (std::filesystem::is_symlink(userdata, ec)) {
    VEK_LOG(LOG_ERROR, "userdata is a link, word audio cache left alone");
    return;
  }
  const std::filesystem::path cache = userdata / "WordDict";
  const std::filesystem::path found = win::ResolvePath(cache.string());
  if (found.parent_path() != userdata) return;
  if (std::filesystem::is_symlink(found, ec)) {
    std::filesystem::remove(found, ec);
    return;
  }
  if (std::filesystem::is_directory(found, ec)) CPathUtil::DeleteDirectory(CString(found.string().c_str()));
}

}  // namespace

bool CWordDict_XST::ReadEntries(const CString& text, std::vector<WordDictEntry>& entries) {
  cJSON* root = cJSON_Parse(text.GetString());
  if (!cJSON_IsArray(root)) {
    cJSON_Delete(root);
    return false;
  }
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root) {
    entries.push_back({TextMember(element, "word"), TextMember(element, "en_mp3"), TextMember(element, "us_mp3")});
  }
  cJSON_Delete(root);
  return true;
}

void CWordDict_XST::LoadData() {
  CString isLoad;
  CConfigTable::GetValue("DictData", "IsLoad", isLoad);
  if (isLoad == "1") return;
  // An installation without the dictionary file (none shipped) has nothing to load: no error,
  // and the next start looks again.
  const CString path = AppPaths::GetAppDirectory() + "\\Load\\dict.json";
  if (!LocalFiles::FileExists(path)) return;
  const CString text = LocalFiles::ReadFileText(path);
  std::vector<WordDictEntry> entries;
  if (!ReadEntries(text, entries)) return;

  VEK_LOG(LOG_INFO, "CWordDict_XST LoadData() begin");
  CWordDictTable::ClearAudioUrls();
  CBaseOpr::beginTrans();
  for (const WordDictEntry& entry : entries) {
    CString word = entry.word;
    WordDictRow row;
    CWordDictTable::GetWordInfo(word, row);  // lower-cases word; empty spellings for a new one
    row.Word = word;
    row.AudioUrl_EN = entry.enMp3;
    row.AudioUrl_US = entry.usMp3;
    CWordDictTable::SaveWord(row);
  }
  if (!CBaseOpr::commitTrans()) {
    // Not marked loaded: the next start loads the dictionary again.
    VEK_LOG(LOG_ERROR, "CWordDict_XST LoadData(): the dictionary was not stored");
    return;
  }
  VEK_LOG(LOG_INFO, "CWordDict_XST LoadData() end");
  CConfigTable::SetValueNow("DictData", "IsLoad", "1");
  DeleteWordAudioCache();
}
