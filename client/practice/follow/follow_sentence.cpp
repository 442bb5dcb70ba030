#include "client/practice/follow/follow_sentence.h"

#include <map>
#include <string>

#include "client/core/common_util.h"
#include "client/db/word_table.h"

std::vector<FollowSentencePtr> BuildFollowSentences(const std::vector<WordRow>& rows, const CString& homeworkId) {
  std::vector<FollowSentencePtr> out;
  std::map<std::string, int> roles;
  int position = 0;
  for (const WordRow& row : rows) {
    auto s = std::make_shared<FollowSentenceInfo>();
    s->TextID = row.PaperPublishNo;
    s->Publishid = row.Publishid;
    s->ItemPubID = row.Publishid;
    s->Text = row.Content;
    s->Text.Replace("</p><p>", "\r");
    s->Key.Format("%d_%d", row.SecID, row.ItemID);
    s->AudioFile = row.AudioFilename;
    s->Category = "read_sentence";
    s->PaperID = row.PaperID;
    s->SecID = row.SecID;
    s->ItemID = row.ItemID;
    s->Position = ++position;
    s->Number = s->Position;
    s->FullScore = row.Score_max;
    s->Role = row.Role;
    const auto found = roles.find(row.Role.GetString());
    if (found == roles.end()) {
      const int index = static_cast<int>(roles.size());
      roles.emplace(row.Role.GetString(), index);
      s->RoleIndex = index;
    } else {
      s->RoleIndex = found->second;
    }
    s->BeginTime = static_cast<float>(row.BeginTime);
    s->EndTime = static_cast<float>(row.EndTime);
    s->HomeworkID = homeworkId;
    s->Translation = row.Translate;
    out.push_back(std::move(s));
  }
  return out;
}

bool IsConfinedFileName(const CString& name) {
  if (name.IsEmpty() || name == "." || name == "..") return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char c = name[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

CString FollowMaterialPath(const CString& textId, const CString& fileName) {
  if (!IsConfinedFileName(textId) || !IsConfinedFileName(fileName)) return CString();
  CString path;
  path.Format("%s\\%s\\material\\%s", CCommonUtil::GetDataFolder().GetString(), textId.GetString(),
              fileName.GetString());
  return path;
}

CString FollowCommonSoundPath(const CString& fileName) {
  if (!IsConfinedFileName(fileName)) return CString();
  CString path;
  path.Format("%s\\common\\material\\%s", CCommonUtil::GetDataFolder().GetString(), fileName.GetString());
  return path;
}
