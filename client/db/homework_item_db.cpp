// HomeworkItemDb: the item text and score display helpers that read the local database: fill-in
// answers, the homework checks, the homework sequence id and the zoom factor of embedded pages.
#include "client/core/item_text.h"
#include "client/core/request_credentials.h"
#include "client/db/homework_item_db.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "client/core/window_openers_front.h"
#include "client/core/json_value.h"
#include "client/core/program_config.h"
#include "client/db/homework_list.h"
#include "client/db/resource_util.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"

namespace {

const char kZoomSection[] = "UIConfig";
const char kZoomEntry[] = "WebViewFontSize";

}  // namespace

// The list is JSON text held in a string member, so it is parsed twice on the way in and printed
// twice on the way out: first the new array into text, then the whole configuration with that text
// as a string value. configJson is assigned only at the end, so every early return leaves it as it
// came.
void HomeworkItemDb::ApplyFillAnswers(const CString& paperPubNo, const CString& homeworkId, CString& configJson) {
  cJSON* config = cJSON_Parse(configJson.GetString());
  // A failed parse gives null, which the type check rejects and cJSON_Delete accepts, so one
  // branch serves both bad text and JSON that is no object.
  if (!cJSON_IsObject(config)) {
    cJSON_Delete(config);
    return;
  }
  const cJSON* member = cJSON_GetObjectItemCaseSensitive(config, "content_fill_answer_enable");
  cJSON* blanks = member ? cJSON_Parse(jsonvalue::ToString(member).GetString()) : nullptr;
  if (!cJSON_IsArray(blanks)) {
    cJSON_Delete(blanks);
    cJSON_Delete(config);
    return;
  }
  cJSON* answers = cJSON_CreateArray();
  const cJSON* blank = nullptr;
  cJSON_ArrayForEach(blank, blanks) {
    CString stid = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(blank, "stid"));
    CString xth = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(blank, "xth"));
    CString th = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(blank, "th"));
    // The stored answer is looked up by stid and xth within the paper and homework; th takes no
    // part and is only carried over to the new entry.
    CString answer = CScoreForChoose::getChoose(paperPubNo, homeworkId, stid, xth);
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "stid", stid.GetString());
    cJSON_AddStringToObject(entry, "xth", xth.GetString());
    cJSON_AddStringToObject(entry, "answer", answer.GetString());
    cJSON_AddStringToObject(entry, "th", th.GetString());
    // The array takes ownership of the entry, so deleting answers later frees the entries too.
    cJSON_AddItemToArray(answers, entry);
  }
  cJSON_Delete(blanks);

  // One "show_topic_blank" member, even when the configuration already had one.
  if (cJSON_GetObjectItemCaseSensitive(config, "show_topic_blank"))
    cJSON_ReplaceItemInObjectCaseSensitive(config, "show_topic_blank", cJSON_CreateString("1"));
  else
    cJSON_AddStringToObject(config, "show_topic_blank", "1");
  char* answersText = cJSON_PrintUnformatted(answers);
  cJSON_Delete(answers);
  // Replacing frees the old item, so member must not be used from here on. If the array could not
  // be printed, the list becomes the text of an empty array.
  cJSON_ReplaceItemInObjectCaseSensitive(config, "content_fill_answer_enable",
                                         cJSON_CreateString(answersText ? answersText : "[]"));
  cJSON_free(answersText);
  if (char* text = cJSON_PrintUnformatted(config)) {
    configJson = text;
    cJSON_free(text);
  }
  cJSON_Delete(config);
}

// The three module ids pass on their own, without the Type or resource check. Another module needs
// both: with Type 2 it is refused even when CheckResource accepts it.
bool HomeworkItemDb::IsResourceTypeOpenable(const CString& homeworkId) {
  tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId);
  const CString& module = homework.FirstColumnID;
  if (module.CompareNoCase("1") == 0 || module.CompareNoCase("88") == 0 || module.CompareNoCase("92") == 0)
    return true;
  return CResourceUtil::CheckResource(module) && homework.Type == 1;
}

// The account matters only for a new serial. The stored id is looked up by the homework's SetID,
// not by the homework id itself.
CString HomeworkItemDb::GetHomeworkSeqId(const CString& homeworkId, bool makeNew, const std::string& account) {
  if (makeNew) return RequestCredentials::MakeRequestSerial(homeworkId, account);
  return CTblOpr::getHomeworkSeqId(HomeworkList::GetHomework(homeworkId).SetID);
}

bool HomeworkItemDb::CheckHomeworkReadCount(const WindowOpeners& openers, const CString& homeworkId, double score,
                                            double bestScore, HWND parent, int tipValue) {
  if (!IsNonZeroText(homeworkId)) return true;
  tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId);
  // The limit sits just under 100 so that a completion stored as a floating point value slightly
  // below 100 still counts as complete. With a PractiseCount of 3, a CompleteCount of 2 returns
  // here without a tip, and 3 goes on to the score comparison.
  if (homework.Complete < 99.99999 || homework.CompleteCount < homework.PractiseCount) return true;
  // A score equal to the best is not better, so a tie shows the tip and answers false. Both scores
  // are compared unscaled; only the tip gets the score times 20, for example 4.5 as 90.
  bool better = score > bestScore;
  openers.ShowScoreBestTips(parent, tipValue, score * 20, better);
  return better;
}

double HomeworkItemDb::WebViewZoom(const ProgramConfigRecord* config) {
  return config != nullptr ? config->webViewZoom.load() : 1.0;
}

double HomeworkItemDb::LoadWebViewZoom(const ProgramConfigRecord* config) {
  CString value;
  CConfigTable::GetValue(kZoomSection, kZoomEntry, value);
  const double factor = value.IsEmpty() ? 1.0 : std::atof(value.GetString());
  // The memo can be stored through a pointer to const, so holders of a read-only configuration
  // also update what WebViewZoom returns.
  if (config != nullptr) config->webViewZoom.store(factor);
  return factor;
}

double HomeworkItemDb::StoreWebViewZoom(const ProgramConfigRecord* config, int mode) {
  double factor = mode == 1 ? ProgramConfigRecord::ClientSettings(config).webview_font_size_factor : 1.0;
  if (config != nullptr) config->webViewZoom.store(factor);
  CString text;
  // Only the stored text is rounded. A factor of 1.333 stays 1.333 in the memo and in the result,
  // but is stored as 1.33, which is what LoadWebViewZoom reads later.
  text.Format("%.2lf", factor);
  CConfigTable::SetValueNow(kZoomSection, kZoomEntry, text);
  return factor;
}
