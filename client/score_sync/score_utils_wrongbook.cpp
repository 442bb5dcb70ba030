// The wrongbook's scoring references: the entities of a listed page asked for their scoring
// resources and stored (with the scoring requests, which it calls).
#include "client/score_sync/score_utils_wrongbook.h"

#include "client/core/log.h"
#include "client/db/tbl_opr.h"
#include "client/score_sync/score_utils.h"
#include "client/server/wrongbook_util.h"

int WrongbookUtil::FetchPprRes(const std::shared_ptr<Wrongbook_Group>& group, const JobServices::Requests& requests) {
  if (!group) return 1;
  std::vector<SixFieldRow> rows;
  for (const std::shared_ptr<Wrongbook_Detail>& detail : group->details) {
    if (!detail) continue;
    for (const ScoreDetailEntry& entry : detail->score_details) {
      SixFieldRow row;
      row.Text2 = detail->set_id;
      row.Text3 = entry.entity_id;
      row.Int = entry.order;
      rows.push_back(row);
    }
  }
  if (rows.empty()) return 1;
  try {
    const int code = CScoreUtils(requests).GetPprRes("", rows);
    if (code == 0) {
      CTblOpr::savePprRes(rows);
    } else {
      VEK_LOG(LOG_WARNING, "wrongbook scoring references not fetched: %d", code);
    }
  } catch (int code) {
    VEK_LOG(LOG_WARNING, "wrongbook scoring references not fetched: %d", code);
  }
  return 1;
}
