#include "client/popups/score_rank_data.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <map>

#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/string_util.h"
#include "client/db/homework_list.h"
#include "client/server/curl_ex.h"
#include "client/server/srv_interface.h"

namespace {

std::string TextOf(const cJSON* item) {
  if (cJSON_IsString(item) && item->valuestring != nullptr) return item->valuestring;
  if (cJSON_IsNumber(item)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", item->valuedouble);
    return buf;
  }
  return {};
}

double NumberOf(const cJSON* item) {
  if (cJSON_IsNumber(item)) return item->valuedouble;
  if (cJSON_IsString(item) && item->valuestring != nullptr) return std::atof(item->valuestring);
  return 0;
}

}  // namespace

bool ParseRankReply(const std::string& body, const std::string& currentAccount, float threshold,
                    std::vector<RankEntry>& list, RankEntry& own, float totalPoint) {
  cJSON* root = cJSON_ParseWithLength(body.data(), body.size());
  if (root == nullptr) return false;
  const cJSON* data = cJSON_GetObjectItemCaseSensitive(root, "data");
  if (!cJSON_IsArray(data)) {
    cJSON_Delete(root);
    return false;
  }
  const cJSON* student = nullptr;
  cJSON_ArrayForEach(student, data) {
    if (!cJSON_IsObject(student)) continue;
    RankEntry e;
    e.name = TextOf(cJSON_GetObjectItemCaseSensitive(student, "name"));
    e.portrait = TextOf(cJSON_GetObjectItemCaseSensitive(student, "portrait_cache"));
    e.score = NumberOf(cJSON_GetObjectItemCaseSensitive(student, "score"));
    // A rank outside the int range (or not a number) counts as none.
    const double rank = NumberOf(cJSON_GetObjectItemCaseSensitive(student, "rank"));
    e.rank = rank >= 0.0 && rank <= 1e9 ? static_cast<int>(rank) : 0;
    e.userId = TextOf(cJSON_GetObjectItemCaseSensitive(student, "user_id"));
    e.accountId = TextOf(cJSON_GetObjectItemCaseSensitive(student, "account_id"));
    // A homework scored in points is ranked by its score rate; a percent-scored one (or one
    // without a total, which would divide by zero) by the score itself.
    e.rate = totalPoint > 0 ? e.score * 100 / totalPoint : e.score;
    if (!(e.rate > threshold - 0.00001)) continue;
    if (!currentAccount.empty() && e.accountId == currentAccount) own = e;
    else list.push_back(e);
  }
  cJSON_Delete(root);
  return true;
}

int HomeworkList::GetRankList(const CString& homeworkId, std::vector<RankEntry>& list, RankEntry& own,
                              const UserRow& account, const ProgramConfigRecord* config) {
  const CString base = CSrvInterface::RequestBase(config);
  const std::string token = account.Token.str();
  CString url;
  url.Format("%s/%s?homework_id=%s&token=%s", base.GetString(), "point-service/homework/rank/list",
             CStringUtil::UrlEncode(homeworkId, false).GetString(), CStringUtil::UrlEncode(CString(token.c_str()), false).GetString());
  CString body;
  int code = 0;
  CCurlEx curl;
  if (!curl.Get_curl(url, body, code)) return -1;
  const float threshold = ProgramConfigRecord::ClientSettings(config).homework_rank_rate;
  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(homeworkId, homework);
  const float totalPoint =
      HomeworkList::UsesPercentScore(homework.FirstColumnID) ? 0.0f : static_cast<float>(homework.TotalPoint);
  if (!ParseRankReply(body.GetString(), account.Account.str(), threshold, list, own, totalPoint)) {
    VEK_LOG(LOG_ERROR, "rank list reply unreadable");
    return -1;
  }
  return 0;
}

int HomeworkList::SubmitRank(const CString& homeworkId, RankEntry& own, const UserRow& account,
                             const ProgramConfigRecord* config) {
  tag_HomeworkItem homework;
  HomeworkList::LoadHomework(homeworkId, homework);
  const double point = HomeworkList::UsesPercentScore(homework.FirstColumnID) ? homework.AvgPoint : homework.Point;
  const CString base = CSrvInterface::RequestBase(config);
  CString address;
  address.Format("%s/%s?homework_id=%s&point=%.2lf", base.GetString(), "point-service/homework/rank",
                 CStringUtil::UrlEncode(homeworkId, false).GetString(), point);
  // The address is logged before the token joins it.
  VEK_LOG(LOG_INFO, "SubmitRank url:%s", address.GetString());
  const CString url =
      address + "&token=" + CStringUtil::UrlEncode(account.Token, false);
  CString body;
  int code = 0;
  CCurlEx curl;
  if (!curl.Get_curl(url, body, code)) return code;
  cJSON* root = cJSON_ParseWithLength(body.GetString(), body.GetLength());
  const cJSON* data = cJSON_GetObjectItemCaseSensitive(root, "data");
  const cJSON* replyCode = cJSON_GetObjectItemCaseSensitive(root, "code");
  if (cJSON_IsNumber(replyCode) && replyCode->valuedouble == 0 && cJSON_IsObject(data)) {
    const cJSON* rank = cJSON_GetObjectItemCaseSensitive(data, "rank");
    if (rank != nullptr) {
      const double value = NumberOf(rank);
      own.rank = value >= 0.0 && value <= 1e9 ? static_cast<int>(value) : 0;
    }
    own.score = point;
    own.portrait = account.Cover.GetString();
  }
  cJSON_Delete(root);
  return code;
}
