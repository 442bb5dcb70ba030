#pragma once
// One sentence of a follow-reading text as the practice page and its scoring keep it: the item
// record every item window shares, plus what the text's Word row says about the sentence (its
// words, translation, role and place in the model recording).
#include <cstddef>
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

// One scored word of a sentence: its place in the sentence's text in UTF-16 units (as the essay
// handler counts) and in bytes, and the colour of its score's share of 5 (below 59.999 % red,
// below 79.999 % orange, else green; 0xRRGGBB).
struct MarkedWord {
  long from = 0;  // UTF-16 units
  long to = 0;
  std::size_t byteFrom = 0;
  std::size_t byteTo = 0;
  unsigned colour = 0;
};
// The words of a result's word list ("word" 0x01 "score" of 0 to 5, joined by 0x02), found in the text in
// order (ASCII case ignored); a word that is not found is skipped.
std::vector<MarkedWord> MarkWords(const CString& text, const CString& wordList);
// The text with every marked word in the kit's colour markup ("{c #RRGGBB}" .. "{/c}"), the rest
// escaped for the markup.
CString MarkedText(const CString& text, const std::vector<MarkedWord>& words);

// A package name that may become one path component: letters, digits, '-', '_' and '.', not
// empty, not "." or "..".
bool IsConfinedFileName(const CString& name);

// "<data folder>\<text id>\material\<file>" (the data folder handed); empty when the text id or the file name is not
// one confined component (so the path cannot leave the text's material folder).
CString FollowMaterialPath(const CString& dataFolder, const CString& textId, const CString& fileName);
// "<data folder>\common\material\<file>" for the page's own sounds.
CString FollowCommonSoundPath(const CString& dataFolder, const CString& fileName);
