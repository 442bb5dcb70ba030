/*
 * Brings the client's stored paper scores in line with the service's records and fetches the
 * scoring resources of entities and materials. A paper sync first chooses the score tables, then
 * gets the entries of the homework or set, stores them item by item and, if asked, refreshes the
 * items' resources. For "Follow" papers each stored entry also has its result XML downloaded,
 * parsed into word and sub-scores and removed. The table choice is passed down as a flag, so that
 * one sync writes to one set of tables.
 */
#include <cjson/cJSON.h>

#include <ctime>

#include "client/core/item_text.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/homework_list.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"
#include "client/paper/paper_util.h"
#include "client/server/ali_oss.h"
#include "client/server/download_file.h"
#include "client/score_sync/score_utils.h"
#include "platform/win/file.h"

namespace {

const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItem(object, name); }

// Decides where an entry is stored: these categories go to the choice table and reach the history
// through a later sync, while the others are written to the history directly.
bool IsChoiceCategory(const CString& category) {
  return category == "choose" || category == "Fill_in_the_blanks" || category == "Listening_lyrics" ||
         category == "Listen_judge" || category == "check_answers";
}

CString EntityKey(const ScoreDetailEntry& e) {
  CString key;
  // Entity "e12" with order 3 gives "e12_3". The same key finds the item by publish id and begins
  // the name of its downloaded XML file.
  key.Format("%s_%d", e.entity_id.GetString(), e.order);
  return key;
}

// A JSON array text of one object per row, made by fill.
template <typename Fill>
CString BatchText(const std::vector<SixFieldRow>& rows, Fill fill) {
  cJSON* batch = cJSON_CreateArray();
  for (const SixFieldRow& row : rows) {
    cJSON* item = cJSON_CreateObject();
    fill(item, row);
    cJSON_AddItemToArray(batch, item);
  }
  char* text = cJSON_PrintUnformatted(batch);
  // A failed print falls back to an empty array, so the request parameter is valid JSON in either
  // case. No rows also give "[]".
  CString out = text != nullptr ? text : "[]";
  cJSON_free(text);
  cJSON_Delete(batch);
  return out;
}

// The body of a code-0 reply as a JSON object (null otherwise); the caller deletes it.
cJSON* ObjectBody(bool replied, int code, const CString& body) {
  // A refused or missing reply is turned away before its body is parsed. The static readers pass
  // true and 0 to use only the parsing half.
  if (!replied || code != 0) return nullptr;
  cJSON* root = cJSON_Parse(body.GetString());
  if (cJSON_IsObject(root)) return root;
  cJSON_Delete(root);
  return nullptr;
}

// Fetches a "Follow" entry's result XML and stores its word list and sub-scores; the file is
// deleted afterwards. A key that is not a plain name fetches nothing. The download goes with the
// transfer inputs given.
void FetchFollowXml(const ItemRow& item, const CString& key, const CString& url,
                    const std::function<CString(const CString&, const CString&)>& adjustWordScores,
                    bool homeworkTables, const TransferInputs& transfer) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  CString name;
  // The local time is zero-padded to a fixed width: key "e12_3" on 5 January 2024 at 09:30:07
  // gives e12_3_20240105093007.xml.
  name.Format("%s_%.4d%.2d%.2d%.2d%.2d%.2d.xml", key.GetString(), local.tm_year + 1900, local.tm_mon + 1,
              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // The key is built from an entity id in the service's reply and becomes part of a local file
  // name, so the test comes before any path is made or download started.
  if (!CAliOSS::IsPlainFileName(key) || key.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "SyncHistoryScore refused entity name %s", key.GetString());
    return;
  }
  // The one result XML folder of the program (the recorder's), whatever its letter case.
  CString path = CAliOSS::XmlFolderPath(name);
  // A failed download leaves before anything is recorded, so the item's stored word list and
  // sub-scores stay.
  if (!CDownLoadFile::DownloadFile(url, path, "", 0, false, transfer)) return;
  CTblOpr::setFileDownloaded(name, item.ItemID, "xml", homeworkTables);
  ScoreResultDetail result;
  // Zero means that the file was parsed. On any other result the word list and sub-scores are left
  // alone, but the file is still removed below.
  if (CPaperUtil::ParseResult(path, "", "read_sentence", result, "", std::u16string(), adjustWordScores) == 0) {
    CTblOpr::saveWordList(item.ItemID, result.wordScores, homeworkTables);
    CTblOpr::saveItemSubScores(item.ItemID, result.integrityScore, result.fluencyScore, result.accuracyScore,
                               result.totalScore, homeworkTables);
  }
  win::RemoveFile(win::ResolvePath(path.GetString()));
}

}  // namespace

// Reads score entries and appends them. It sets neither the rate, its flag nor the sequence id, so
// those keep the entry type's defaults.
void CScoreUtils::ReadScoreDetail(const CString& body, std::vector<ScoreDetailEntry>& entries) {
  cJSON* root = ObjectBody(true, 0, body);
  const cJSON* scores = Member(root, "score");
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, (cJSON_IsArray(scores) ? scores : nullptr)) {
    if (!cJSON_IsObject(element)) continue;
    ScoreDetailEntry e;
    e.entity_id = jsonvalue::ToString(Member(element, "entity_id"));
    e.order = jsonvalue::ToInt(Member(element, "order"));
    e.real_score = jsonvalue::ToDouble(Member(element, "real_score"));
    e.standard_score = jsonvalue::ToDouble(Member(element, "standard_score"));
    e.detail = jsonvalue::ToString(Member(element, "detail"));
    e.audio = jsonvalue::ToString(Member(element, "audio"));
    e.detail_file = jsonvalue::ToString(Member(element, "detail_file"));
    e.client_time = jsonvalue::ToInt64(Member(element, "client_time"));
    entries.push_back(e);
  }
  cJSON_Delete(root);
}

void CScoreUtils::ReadResourceRows(const CString& body, const CString& setId, bool materials,
                                   std::vector<SixFieldRow>& rows) {
  cJSON* root = ObjectBody(true, 0, body);
  const cJSON* received = Member(root, "batch");
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, (cJSON_IsArray(received) ? received : nullptr)) {
    SixFieldRow row;
    // The fields used differ by kind: a material is known by Text1, an entity by Text3 and the
    // order in Int, with the set in Text2. These are the same fields the request batches are built
    // from, and the resource id and mark type are common to both.
    if (materials) {
      row.Text1 = jsonvalue::ToString(Member(element, "material_id"));
    } else {
      row.Text2 = setId;
      row.Text3 = jsonvalue::ToString(Member(element, "entity_id"));
      row.Int = jsonvalue::ToInt(Member(element, "order"));
    }
    row.Text4 = jsonvalue::ToString(Member(element, "res_id"));
    row.Text5 = jsonvalue::ToString(Member(element, "mark_type"));
    rows.push_back(row);
  }
  cJSON_Delete(root);
}

int CScoreUtils::GetSetScoreDetail(std::vector<ScoreDetailEntry>& entries, const CString& setId) {
  // Only a set of this paper type passes the study context on; for others the resource id is
  // looked up without one.
  bool studyContext = CResourceDetailTable::getPaperType(setId) == "6";
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "resource_id",
                  CResourceUtil::GetResourceValue("", studyContext ? m_requests.study : nullptr,
                                                  ResourceRows::Of(m_requests)));
  AddRequestParam(params, "set_id", setId);
  AddRequestParam(params, "token", m_requests.Token());
  CString body, msg;
  int code = -8888;
  bool replied = m_requests.Send("m/set/get-score-detail", params, body, code, msg);
  if (!replied) return -8888;
  // A reply with a non-zero code adds no entries yet still returns 0, so SyncPaperScores carries
  // on with an empty list instead of failing.
  if (code == 0) ReadScoreDetail(body, entries);
  return 0;
}

int CScoreUtils::SyncPaperScores(const CString& setId, const CString& homeworkId, bool homeworkFlag,
                                 bool withResources, const std::function<CString(const CString&, const CString&)>& adjustWordScores,
                                 const JobServices::Tables& tables) {
  // Comes first because the later steps read the choice back through HomeworkTables(). It uses the
  // same test as the branch below, so the tables and the source of the entries agree; it also
  // stays in force when the fetch fails.
  tables.UseHomeworkTables(IsNonZeroText(homeworkId));
  std::vector<ScoreDetailEntry> entries;
  if (IsNonZeroText(homeworkId)) {
    // The records are fetched before anything is cleared, so a failed fetch leaves the stored
    // scores in place. A missing homeworkInfo callback counts as a failure too.
    if (!m_requests.homeworkInfo || m_requests.homeworkInfo(homeworkId, entries, homeworkFlag) != 0) return -1;
    // The service's record of the homework replaces the stored scores, unless answers of it are
    // still waiting to be sent: the service has not heard of those yet, and clearing would lose
    // them from the student's progress until they arrive. They stay, under what the service lists.
    const CString account = ResourceRows::Of(m_requests).GetCurrentUserInfo().Account;
    if (CRecDataForUpload::countPending(account, homeworkId, false) == 0) {
      CTblOpr::clearPaperScores(CPaperTable::getPaperIDByPubNo(setId), "", tables.HomeworkTables());
    } else {
      VEK_LOG(LOG_INFO, "sync score: homework %s has answers still to send, its stored scores stay",
              homeworkId.GetString());
    }
  } else if (GetSetScoreDetail(entries, setId) != 0) {
    return -1;
  }
  // A refused row is remembered rather than returned at once, so the resources are still refreshed
  // before the call reports -1.
  const bool refused = SyncHistoryScore(entries, setId, homeworkId, adjustWordScores, tables.HomeworkTables()) != 0;
  if (withResources) {
    std::vector<SixFieldRow> rows;
    CTblOpr::getPaperItemPubNos(setId, rows);
    // The rows go in as the items to ask about and come back holding only what the service sent.
    // The code is not checked: after a failed request the list is empty and the save below has no
    // rows to write.
    GetPprRes(setId, rows);
    CTblOpr::savePprRes(rows);
  }
  return refused ? -1 : 0;
}

// Matches each entry to an item of the paper, overlays the service's values on the stored row and
// saves it. One bad entry does not stop the others: an unknown item is logged and skipped, and a
// refused history save is counted and reported at the end.
int CScoreUtils::SyncHistoryScore(const std::vector<ScoreDetailEntry>& entries, const CString& setId,
                                  const CString& homeworkId,
                                  const std::function<CString(const CString&, const CString&)>& adjustWordScores,
                                  bool homeworkTables) {
  const int paperId = CPaperTable::getPaperIDByPubNo(setId);
  const CString level = CPaperTable::getLev1NameByID(paperId);
  int count = 0;
  int refused = 0;
  for (const ScoreDetailEntry& e : entries) {
    const CString key = EntityKey(e);
    ItemRow item;
    // The item is looked for by entity and order first, and only if that finds nothing by the bare
    // entity id as a subitem. An entry that matches neither is left out of both counts, so it does
    // not make the call fail.
    if (CItemTable::getItemRowByPublishID(paperId, key, item) == 0 &&
        CItemTable::getSubitemRowByPubNo(paperId, e.entity_id, item) == 0) {
      VEK_LOG(LOG_ERROR, "SyncHistoryScore cannot load item detail, PaperID=%d, Entity_Id=%s", paperId,
              e.entity_id.GetString());
      continue;
    }
    VEK_LOG(LOG_DEBUG, "SyncHistoryScore - PaperID=%d, Entity_Id=%s, score=%.2lf", paperId, e.entity_id.GetString(),
            e.real_score);
    ++count;
    HistoryScoreRow stored;
    CHistoryScoreTable::getItemRow(item.PaperID, item.SecID, item.ItemID, stored, homeworkTables);

    // Starting from the stored row keeps the columns the entry says nothing about, such as the
    // sub-scores when its detail is not a JSON object.
    HistoryScoreRow row = stored;
    row.PaperID = item.PaperID;
    row.SecID = item.SecID;
    row.ItemID = item.ItemID;
    // With the rate flag set, the score is a percentage of the item's full score: a maximum of 5
    // at rate 80 gives 4. Otherwise the service's own score is taken.
    row.Score = e.rate_flag == 1 ? item.Score_max * e.rate / 100 : e.real_score;
    row.EngineScore = e.standard_score;
    cJSON* detail = cJSON_Parse(e.detail.GetString());
    if (cJSON_IsObject(detail)) {
      row.Integrity = jsonvalue::ToDouble(Member(detail, "integrity_score"));
      row.Fluency = jsonvalue::ToDouble(Member(detail, "fluency_score"));
      row.Accuracy = jsonvalue::ToDouble(Member(detail, "accuracy_score"));
      row.StandardScore = jsonvalue::ToDouble(Member(detail, "standard_score"));
      // Replaced only when the service sends it, so an earlier value is not overwritten with 0 by
      // a detail that lacks the member.
      if (Member(detail, "stress_pronunciation_score") != nullptr) {
        row.SyllAccentScore = jsonvalue::ToDouble(Member(detail, "stress_pronunciation_score"));
      }
    }
    row.MaxScore = item.Score_max;
    row.RecordTime = CTimeUtil::TimeText(e.client_time);
    row.RecordFileUrl = e.audio;
    row.XMLFileUrl = e.detail_file;
    // The URLs were just replaced, so download marks carried over from the stored row are cleared
    // with them.
    row.IsRecordDownload = 0;
    row.IsXmlDownload = 0;
    row.HomeworkID = homeworkId;
    row.SeqID = e.seq_id;

    if (IsChoiceCategory(item.Category)) {
      ChooseScoreRow choice;
      choice.PaperID = item.PaperID;
      choice.SecID = item.SecID;
      choice.ItemID = item.ItemID;
      choice.EntityID = e.entity_id;
      choice.Order.Format("%d", e.order);
      if (e.rate_flag == 1) {
        // Without a stored row there is no full score to take the rate of: the entry scores 0.
        ChooseScoreRow storedChoice;
        CScoreForChoose::getRow(setId, e.entity_id, choice.Order, &storedChoice, homeworkTables);
        // Here the rate applies to the stored choice row's full score, not to the item's: a stored
        // maximum of 2 at rate 50 gives 1.
        choice.Score = storedChoice.MaxScore * e.rate / 100;
      } else {
        choice.Score = e.standard_score;
      }
      CString choose = cJSON_IsObject(detail) ? jsonvalue::ToString(Member(detail, "choose")) : CString();
      choose.Trim();
      // A lone "." is stored as an empty choice. Trimming comes first, so " . " is treated the
      // same way.
      choice.Choose = choose == "." ? CString() : choose;
      choice.RecordTime = row.RecordTime;
      CScoreForChoose::updateChoose(choice, homeworkTables);
    } else if (CTblOpr::saveItemScore(row, level, false, homeworkTables) == CBaseOpr::kFailed) {
      ++refused;
    }
    // Deleted only now because the choice is still read from it above, after the sub-scores.
    cJSON_Delete(detail);
    if (level == "Follow")
      FetchFollowXml(item, key, row.XMLFileUrl, adjustWordScores, homeworkTables, m_requests.Transfer());
  }
  // Runs once after the loop, when the choice rows of all entries are in place, and copies them to
  // the history that the loop skipped for these items.
  CTblOpr::syncChooseToHistory(homeworkId, homeworkTables);
  VEK_LOG(LOG_INFO, "sync score count=%d", count);
  if (refused > 0) VEK_LOG(LOG_ERROR, "sync score: %d scores not stored", refused);
  return refused > 0 ? CBaseOpr::kFailed : 0;
}

// Asks the service to reset the scores of a set or homework. Success is only logged: the local
// score tables are not touched here, so a caller must clear or resync them itself if they are to
// match.
int CScoreUtils::ResetScore(const CString& setId, const CString& homeworkId) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "resource_id", CResourceUtil::GetResourceValue(homeworkId, m_requests));
  AddRequestParam(params, "homework_id", homeworkId);
  AddRequestParam(params, "set_id", setId);
  AddRequestParam(params, "token", m_requests.Token());
  AddRequestParam(params, "version", 2);
  CString body, msg;
  int code = -9999;
  bool replied = m_requests.Send("m/set/reset-score-v2", params, body, code, msg, true);
  if (replied && code == 0) {
    VEK_LOG(LOG_INFO, "Reset score success for SetID=%s, homeworkid=%s", setId.GetString(), homeworkId.GetString());
  }
  return code;
}

int CScoreUtils::GetPprRes(const CString& setId, std::vector<SixFieldRow>& rows) {
  CString batch = BatchText(rows, [](cJSON* item, const SixFieldRow& row) {
    cJSON_AddStringToObject(item, "entity_id", row.Text3.GetString());
    cJSON_AddNumberToObject(item, "order", row.Int);
  });
  std::vector<CString> params;
  AddRequestParam(params, "token", m_requests.Token());
  AddRequestParam(params, "sn", "test");
  // The kind digits are a separate literal so that the hex escape before them ends after 01.
  params.push_back(CString("batch\x01") + batch + "\x01" "32");
  // The batch text was built from these rows, so they can be cleared only after it. Clearing
  // before the request also means that a failure, or a throw of 91007, leaves the list empty
  // rather than still holding the questions.
  rows.clear();
  CString body, msg;
  int code = -9999;
  bool replied = m_requests.Send("g/set/ppr-res", params, body, code, msg, true);
  if (replied && code == 0) ReadResourceRows(body, setId, false, rows);
  return code;
}

int CScoreUtils::GetMaterialRes(std::vector<SixFieldRow>& rows) {
  CString batch = BatchText(rows, [](cJSON* item, const SixFieldRow& row) {
    cJSON_AddStringToObject(item, "material_id", row.Text1.GetString());
  });
  std::vector<CString> params;
  AddRequestParam(params, "token", m_requests.Token());
  AddRequestParam(params, "sn", "test");
  params.push_back(CString("batch\x01") + batch + "\x01" "32");
  CString body, msg;
  int code = -9999;
  bool replied = m_requests.Send("g/set/material-res", params, body, code, msg, true);
  // The list is not cleared as in GetPprRes: two rows sent and two received leave four, with the
  // received ones last. The set id is empty because material rows do not use it.
  if (replied && code == 0) ReadResourceRows(body, "", true, rows);
  return code;
}
