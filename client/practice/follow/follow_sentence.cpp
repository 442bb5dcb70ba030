/*
 * Turns a text's Word rows into the sentence records of the practice page, builds the paths of its
 * sound files and colours the scored words of a result. Marking takes two passes: MarkWords finds
 * the words and returns their byte ranges in ascending order, and MarkedText relies on that order
 * when it splices the colour tags in. Both path builders pass their names through
 * IsConfinedFileName first and answer a refused name with an empty string, which the caller has to
 * test for. Nothing is kept between calls.
 */
#include "client/practice/follow/follow_sentence.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "client/core/program_config.h"
#include "client/db/word_table.h"
#include "platform/dui/text.h"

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
    // Only the adjoining pair becomes a break; a lone opening or closing tag stays in the text.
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
      // The size is read before the insertion, so indexes start at 0 without gaps: rows with roles
      // A, B, A get 0, 1, 0.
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
  // The two dot names need their own test, because the loop below lets the dot through for file
  // extensions.
  if (name.IsEmpty() || name == "." || name == "..") return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char c = name[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

CString FollowMaterialPath(const CString& dataFolder, const CString& textId, const CString& fileName) {
  if (!IsConfinedFileName(textId) || !IsConfinedFileName(fileName)) return CString();
  CString path;
  path.Format("%s\\%s\\material\\%s", dataFolder.GetString(), textId.GetString(), fileName.GetString());
  return path;
}

CString FollowCommonSoundPath(const CString& dataFolder, const CString& fileName) {
  if (!IsConfinedFileName(fileName)) return CString();
  CString path;
  path.Format("%s\\common\\material\\%s", dataFolder.GetString(), fileName.GetString());
  return path;
}

namespace {

// Counts by lead bytes, so the text must be UTF-8 and the byte count must end on a character
// boundary. The three bytes of "aé" give 2 units, one four-byte character gives 2.
long Utf16Units(const std::string& text, std::size_t bytes) {
  long units = 0;
  for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four-byte forms are surrogate pairs
  }
  return units;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t FindFrom(const std::string& text, const std::string& word, std::size_t start) {
  if (word.empty() || word.size() > text.size()) return std::string::npos;
  for (std::size_t i = start; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && Lower(text[i + k]) == Lower(word[k])) ++k;
    if (k == word.size()) return i;
  }
  return std::string::npos;
}

}  // namespace

// The search goes on behind the last hit, so a repeated word marks its next occurrence: in "the
// cat the dog" the list the, cat, the hits bytes 0, 4 and 8.
std::vector<MarkedWord> MarkWords(const CString& text, const CString& wordList) {
  std::vector<MarkedWord> out;
  const std::string t = text.str();
  const std::string list = wordList.str();
  std::size_t cursor = 0;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\x02', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    start = end + 1;
    const std::size_t sep = entry.find('\x01');
    if (sep == std::string::npos) continue;
    const std::string word = entry.substr(0, sep);
    // The engine's word score, 0 to 5; coloured by its share of 5.
    const double percent = std::atof(entry.c_str() + sep + 1) * 20;
    const std::size_t at = FindFrom(t, word, cursor);
    // The cursor stays where it was, so one missing word does not stop the later ones from being
    // found.
    if (at == std::string::npos) continue;
    MarkedWord m;
    m.byteFrom = at;
    m.byteTo = at + word.size();
    m.from = Utf16Units(t, at);
    m.to = Utf16Units(t, m.byteTo);
    // The limits lie just under 60 and 80, so rounding in the product cannot cost a word its
    // colour: 3 gives 60 and orange, 4 gives 80 and green.
    m.colour = percent < 59.999 ? 0xF2517E : (percent < 79.999 ? 0xFF8A00 : 0x00B860);
    out.push_back(m);
    cursor = m.byteTo;
  }
  return out;
}

CString MarkedText(const CString& text, const std::vector<MarkedWord>& words) {
  const std::string t = text.str();
  std::string out;
  std::size_t done = 0;
  for (const MarkedWord& m : words) {
    // A range that overlaps the last one or runs past the text is left out, which keeps the substr
    // calls below in bounds.
    if (m.byteFrom < done || m.byteTo > t.size()) continue;
    out += DuiLib::CTextUI::EscapeMarkup(t.substr(done, m.byteFrom - done));
    char colour[16];
    std::snprintf(colour, sizeof(colour), "{c #%06X}", m.colour & 0xFFFFFF);
    // The tags are added outside the escaping, so they work as markup while the word's own
    // characters do not.
    out += colour + DuiLib::CTextUI::EscapeMarkup(t.substr(m.byteFrom, m.byteTo - m.byteFrom)) + "{/c}";
    done = m.byteTo;
  }
  out += DuiLib::CTextUI::EscapeMarkup(t.substr(std::min(done, t.size())));
  return CString(out.c_str());
}
