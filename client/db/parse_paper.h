#pragma once
// Import of an older paper package into the database: the structure ("paper.res"), the
// reference answers of the choice items, the words and sentences ("paper.Jason") and the play
// steps ("paper.ctrl" and the items' step files). CPaperUtil::ImportAPaper runs it in one
// transaction of its own thread (client/paper).
#include <cjson/cJSON.h>

#include "client/db/resource_util.h"
#include "platform/mfc/cstring.h"

class CParsePaper {
 public:
  // 0, or -1 for a missing or failed answer file or a PublishID that is not a plain name (the
  // import is then rolled back by the caller). The choice items' answer files are read from the
  // paper folders of the data folder handed.
  int ParseResFile(const CString& dataFolder, int paperId, const CString& path, const CString& paperName,
                   const CString& lev1Name, const CString& lev2Name, const CString& publishNo);
  int ParseContentFile(const CString& path, const CString& publishNo);
  int ParseCtrlFile(const CString& path, const CString& publishNo);
  int ParseItemCtrlSet(int paperId, const CString& publishId, const CString& path);
  int ParseItemJson(int paperId, const CString& publishId, const CString& path);
  int ParseChooseAnswers(const CString& path, int paperId, int secId, int itemId, const CString& category);

  // Member lookups (case-insensitive): 1 and the output untouched when the member is missing.
  static int GetJsonText(const cJSON* object, const char* name, CString& out, const char* encoding = "");
  static int GetJsonRawText(const cJSON* object, const char* name, CString& out);
  static int GetJsonInt(const cJSON* object, const char* name, int& out);
  // The folder of a path with its trailing separator.
  static CString GetFileFolder(const CString& path);
  // The part between the end of the n-th separator (start for n = 0, nothing for n = -1) and the
  // start of the m-th (end of text for m < 0 or fewer separators).
  static CString GetSubstringBetween(const CString& text, const CString& separator, int n, int m);
  // True for a name that can stand as one path component (no separator, not "." or "..").
  static bool IsPlainName(const CString& name);
  // The categories whose items have reference answers in the choice tables: "choose",
  // "Fill_in_the_blanks", "Listen_judge", "Listening_lyrics", "check_answers".
  static bool IsChoiceCategory(const CString& category);
};
