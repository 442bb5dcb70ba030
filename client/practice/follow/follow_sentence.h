#pragma once
// One sentence of a follow-reading text as the practice page and its scoring keep it: the item
// record every item window shares, plus what the text's Word row says about the sentence (its
// words, translation, role and place in the model recording).
#include <memory>
#include <vector>

#include "client/db/practice_item_info.h"
#include "platform/mfc/cstring.h"

struct WordRow;

struct FollowSentenceInfo : PracticeItemInfo {
  CString Module = "Follow";
  CString TextID;       // the text's publish number
  CString Publishid;    // the sentence's publish id (the recording's file name starts with it)
  CString Text;         // "</p><p>" became "\r"
  CString Key;          // "<SecID>_<ItemID>"
  CString AudioFile;    // the model recording in the text's material folder
  int Position = 0;     // 1-based
  CString Role;
  int RoleIndex = 0;    // by first appearance of the role in the text
  float BeginTime = 0;  // seconds into the model recording
  float EndTime = 0;
  CString Translation;
};

using FollowSentencePtr = std::shared_ptr<FollowSentenceInfo>;

// The sentences of a text's Word rows, in the rows' order, for the page's homework id; the role
// index counts roles in order of first appearance.
std::vector<FollowSentencePtr> BuildFollowSentences(const std::vector<WordRow>& rows, const CString& homeworkId);

// A package name that may become one path component: letters, digits, '-', '_' and '.', not
// empty, not "." or "..".
bool IsConfinedFileName(const CString& name);

// "<papers>\<text id>\material\<file>"; empty when the text id or the file name is not one
// confined component (so the path cannot leave the text's material folder).
CString FollowMaterialPath(const CString& textId, const CString& fileName);
// "<papers>\common\material\<file>" for the page's own sounds.
CString FollowCommonSoundPath(const CString& fileName);
