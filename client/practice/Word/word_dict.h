#pragma once
// The word dictionary import: the program folder's "\Load\dict.json" (a JSON array of
// {"word", "en_mp3", "us_mp3"}) written once per installation into table WordDict, keeping the
// spellings and translations the table holds. The Config value "DictData"/"IsLoad" = "1" marks it
// done; cached word audio under "\userdata\WordDict" goes afterwards, so it is fetched again from
// the new addresses.
#include <vector>

#include "platform/mfc/cstring.h"

struct WordDictEntry {
  CString word;
  CString enMp3;
  CString usMp3;
};

class CWordDict_XST {
 public:
  // Holds nothing: the start-up makes one where it loads the dictionary.
  // Runs on the start-up worker before the word windows can open. Nothing is reported to the
  // user: an unreadable or unparsable file leaves the table and IsLoad as they were.
  void LoadData();

  // The dictionary text: false when it is not a JSON array (entries untouched). A missing or
  // non-text member reads as "".
  static bool ReadEntries(const CString& text, std::vector<WordDictEntry>& entries);
};
