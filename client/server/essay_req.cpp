/*
 * Asks the marking service about essays and writes its answers to the essay tables. SubmitAndMark
 * is the full path: Recognize obtains a sequence id, Mark submits the text under it, CheckMark
 * polls the scoring address, and the row is updated last. GetEssayInfo and GetHistory are separate
 * single requests. These go through the caller's request services, while the poll uses its own
 * GET. The Read functions only turn reply bodies into structs and touch neither network nor
 * tables.
 */
#include "client/server/essay_req.h"

#include <cjson/cJSON.h>

#include <memory>

#include "client/core/client_config.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/service_hosts.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/db/essay_table.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/server/curl_ex.h"
#include "platform/win/clock.h"
#include "vek_paths.h"

// Log lines of the essay requests name their source unit.
#define ESSAY_LOG(level, ...)                                                                    \
  do {                                                                                           \
    if ((level) >= g_vekLogThreshold)                                                            \
      VekLogWrite((level), VEK_SOURCE_DIR "/Essay\\EssayReq", __LINE__, __VA_ARGS__);            \
  } while (0)

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;


// Measured from the start time the caller passes to CheckMark, not from the first poll.
constexpr std::int64_t kMarkWaitSeconds = 60;
constexpr DWORD kPollPauseMs = 1000;

// cJSON_IsObject accepts null, so a parse failure and a valid non-object such as an array both
// come back as an empty pointer. Items found in the tree belong to it, so the returned pointer
// must outlive every use of them.
Json ParseObject(const CString& body) {
  Json json(cJSON_Parse(body.GetString()), &cJSON_Delete);
  if (!cJSON_IsObject(json.get())) json.reset();
  return json;
}

// Letting null through allows a lookup in a reply that failed to parse without a check beforehand.
// A key holding JSON null still yields a non-null item.
const cJSON* Member(const cJSON* object, const char* name) {
  return object != nullptr ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}

// Only type 0 hands over its id; for the other types the empty id leaves the resource to be found
// from the request services.
CString ResourceFor(const JobServices::Requests& requests, int type, const CString& id) {
  return CResourceUtil::GetResourceValue(type == 0 ? id : CString(), requests);
}

// The parameter that names the homework, exam or mistake of a type (none for other types).
void AddOwnerParam(std::vector<CString>& params, int type, const CString& id, const CString& mistakeId) {
  if (type == 2) AddRequestParam(params, "mistake_id", mistakeId);
  if (type == 0) AddRequestParam(params, "homework_id", id);
  if (type == 1) AddRequestParam(params, "exam_id", id);
}

}  // namespace

// ---- readers ---------------------------------------------------------------------------------------

EssayInfoReply EssayReq::ReadEssayInfo(const CString& body) {
  EssayInfoReply out;
  Json reply = ParseObject(body);
  if (!reply) return out;
  const cJSON* children = Member(reply.get(), "children");
  if (cJSON_IsArray(children)) {
    for (const cJSON* e = children->child; e != nullptr; e = e->next) {
      if (!cJSON_IsObject(e)) continue;
      out.children.emplace_back(jsonvalue::ToString(Member(e, "id")), jsonvalue::ToString(Member(e, "description")));
    }
  }
  auto member = [&](const char* name) { return Member(reply.get(), name); };
  // Presence alone is tested, not the type of the values. GetEssayInfo updates the essay row only
  // when this is true, but stores the children either way.
  out.complete = member("name") != nullptr && member("description") != nullptr && member("total_point") != nullptr &&
                 member("instruction") != nullptr;
  out.name = jsonvalue::ToString(member("name"));
  out.description = jsonvalue::ToString(member("description"));
  out.instruction = jsonvalue::ToString(member("instruction"));
  out.totalPoint = static_cast<float>(jsonvalue::ToDouble(member("total_point")));
  return out;
}

std::vector<EssayHistoryItem> EssayReq::ReadHistory(const CString& body, const CString& seqIdFilter) {
  std::vector<EssayHistoryItem> out;
  Json reply = ParseObject(body);
  // No separate check for a failed parse is needed: Member passes the null on and cJSON_IsArray
  // rejects it.
  const cJSON* detail = Member(reply.get(), "detail");
  if (!cJSON_IsArray(detail)) return out;
  for (const cJSON* e = detail->child; e != nullptr; e = e->next) {
    if (!cJSON_IsObject(e)) continue;
    EssayHistoryItem item;
    // Only a JSON number replaces the -1 default, so a real score of 0 stays distinct from a
    // missing one, and a quoted number leaves -1.
    auto number = [&](const char* name, float& target) {
      const cJSON* v = Member(e, name);
      if (cJSON_IsNumber(v)) target = static_cast<float>(v->valuedouble);
    };
    number("avg_point", item.AvgPoint);
    number("point", item.Point);
    number("total_point", item.TotalPoint);
    if (const cJSON* v = Member(e, "seq_id"); v != nullptr) item.SeqID = jsonvalue::ToString(v);
    if (const cJSON* v = Member(e, "create"); v != nullptr) item.Create = jsonvalue::ToString(v);
    if (seqIdFilter.IsEmpty()) {
      out.push_back(item);
    } else if (item.SeqID == seqIdFilter) {
      out.push_back(item);
      break;
    }
  }
  return out;
}

EssayPollReply EssayReq::ReadPoll(const CString& body) {
  EssayPollReply out;
  Json reply = ParseObject(body);
  if (!reply) return out;
  const cJSON* code = Member(reply.get(), "code");
  // Without a numeric code hasCode stays false, which makes CheckMark poll again instead of taking
  // the default 0 for success.
  if (cJSON_IsNumber(code)) {
    out.hasCode = true;
    out.code = code->valueint;
  }
  if (const cJSON* data = Member(reply.get(), "data"); data != nullptr) {
    out.hasData = true;
    // A string is taken without its quotes, so that CheckMark can compare it with plain words; any
    // other value is kept as its JSON text.
    out.data = cJSON_IsString(data) ? CString(data->valuestring) : CStringUtil::JsonToString(data);
  }
  if (const cJSON* msg = Member(reply.get(), "msg"); cJSON_IsString(msg)) {
    out.hasMsg = true;
    out.msg = msg->valuestring;
  }
  if (const cJSON* score = Member(reply.get(), "score"); cJSON_IsNumber(score)) {
    out.hasScore = true;
    out.score = score->valuedouble;
  }
  return out;
}

// ---- requests --------------------------------------------------------------------------------------

int EssayReq::GetEssayInfo(const JobServices::Requests& requests, const CString& essayId, bool takeName) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "composition_id", essayId);
  CString body, msg;
  int code = -9999;
  // A failed Send must not reach the caller as 0, which means success, so a code of 0 is replaced
  // by -9999 here and other codes pass through.
  if (!requests.Send("m/composition/info", params, body, code, msg)) return code != 0 ? code : -9999;
  if (code != 0) {
    ESSAY_LOG(LOG_ERROR, "Get essay info fail, errCode=%d", code);
    return code;
  }
  const EssayInfoReply reply = ReadEssayInfo(body);
  CString childIds;
  bool first = true;
  for (const auto& [id, description] : reply.children) {
    EssayRow child;
    child.EssayID = id;
    child.Desc = description;
    EssayTbl::SaveEssayChild(child);
    // Ids are joined in reply order, so 7 and 9 become "7,9". The flag, unlike a test for an empty
    // childIds, keeps the separator even after an empty first id.
    if (!first) childIds += ",";
    childIds += id;
    first = false;
  }
  if (reply.complete) {
    EssayTbl::UpdateEssayInfo(reply.instruction, takeName ? reply.name : CString(), reply.description,
                              reply.totalPoint, essayId, childIds);
  }
  return 0;
}

CString EssayReq::Recognize(const JobServices::Requests& requests, int type, const CString& id) {
  std::vector<CString> params;
  AddRequestParam(params, "resource_id", ResourceFor(requests, type, id));
  AddRequestParam(params, "upload_file_id", "-2");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -9999;
  if (!requests.Send("m/composition/recognize", params, body, code, msg)) return CString();
  if (code != 0) {
    ESSAY_LOG(LOG_ERROR, "Request Mark fail, errCode=%d", code);
    return CString();
  }
  Json reply = ParseObject(body);
  const cJSON* seq = Member(reply.get(), "seq_id");
  // A reply without "seq_id" ends like a failed request, with an empty string, on which
  // SubmitAndMark stops.
  return seq != nullptr ? jsonvalue::ToString(seq) : CString();
}

int EssayReq::Mark(const JobServices::Requests& requests, int type, const CString& id, CString compositionId,
                   const CString& mistakeId, const CString& text, const CString& seqId, int needMark) {
  const CString resource = ResourceFor(requests, type, id);
  CString parentId;
  // This call can change compositionId, which is why it is a by-value parameter, and it fills
  // parentId. It therefore has to run before either is added to the parameters.
  EssayTbl::ResolveMarkTarget(type, id, compositionId, parentId);
  std::vector<CString> params;
  AddRequestParam(params, "resource_id", resource);
  AddOwnerParam(params, type, id, mistakeId);
  AddRequestParam(params, "version", "1");
  AddRequestParam(params, "composition_id", compositionId);
  AddRequestParam(params, "parent_composition_id", parentId);
  AddRequestParam(params, "sequence_id", seqId);
  AddRequestParam(params, "text", text);
  AddRequestParam(params, "token", requests.Token());
  CString need;
  need.Format("%d", needMark);
  AddRequestParam(params, "need_mark", need);
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -9999;
  // 91007 comes back as a thrown int: the caller's to catch.
  if (!requests.Send("m/composition/mark", params, body, code, msg, true)) return -1;
  if (code == 0) return 0;
  // Kept apart from the other failures and not logged as an error; SubmitAndMark passes the -2 on
  // unchanged.
  if (code == 91009) return -2;
  ESSAY_LOG(LOG_ERROR, "Request Mark fail, errCode=%d", code);
  return -1;
}

std::vector<EssayHistoryItem> EssayReq::GetHistory(const JobServices::Requests& requests, int type, const CString& id,
                                                   const CString& compositionId, const CString& seqIdFilter) {
  std::vector<CString> params;
  // Type 2 is turned into -1 so that no owner parameter is added, since this function receives no
  // mistake id. The resource lookup below still gets the real type.
  AddOwnerParam(params, type == 2 ? -1 : type, id, CString());
  AddRequestParam(params, "resource_id", ResourceFor(requests, type, id));
  AddRequestParam(params, "composition_id", compositionId);
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "sn", "test");
  CString body, msg;
  int code = -9999;
  // A failed request and an empty history both give an empty list, so the caller cannot tell them
  // apart by the result.
  if (!requests.Send("m/composition/history", params, body, code, msg)) return {};
  if (code != 0) {
    ESSAY_LOG(LOG_ERROR, "Request Mark fail, errCode=%d", code);
    return {};
  }
  return ReadHistory(body, seqIdFilter);
}

CString EssayReq::GetScoreUrl(const CString& seqId, const ProgramConfig& config) {
  const bool test = config.testVersion;
  // The host is settled in steps, each able to override the one before: the configured host, the
  // deployment's own service, then the config.ini entry with the host so far as its fallback.
  CString host = test ? config.hosts.essayScoreTestHost : config.hosts.essayScoreHost;
  // A deployment with its own service has the marking endpoint there in place of the built-in
  // host; it may name its marking host in config.ini [Web] "EssayScoreTestBaseUrl" (a test
  // version) or "EssayScoreBaseUrl".
  host = ClientConfig::DeploymentHostFor(host, test ? kDefaultEssayScoreTestHost : kDefaultEssayScoreHost,
                                         config.serverName);
  host = ClientConfig::ReadConfigHost(config.dataFolder, test ? "EssayScoreTestBaseUrl" : "EssayScoreBaseUrl", host);
  CString url;
  // Nothing is put between host and "score", so the host has to end with a slash.
  url.Format("%sscore?seq_id=%s", host.GetString(), CStringUtil::UrlEncode(seqId, false).GetString());
  return url;
}

int EssayReq::CheckMark(const CString& seqId, std::int64_t start, CString& data, CString& msg, double& score,
                        const ProgramConfig& config) {
  // Only msg is cleared on entry; data and score keep the caller's values until a reply supplies
  // new ones.
  msg.Empty();
  const CString url = GetScoreUrl(seqId, config);
  int result = -1;
  // Seconds since the epoch now, moved on by the platform clock from here (a manual clock in tests).
  const std::int64_t entrySeconds = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
  const std::uint64_t entryMs = win::CurrentClock().NowMs();
  // Whole elapsed seconds are added to the entry time: 2500 ms after an entry at 1000 this gives
  // 1002.
  auto nowSeconds = [&] {
    return entrySeconds + static_cast<std::int64_t>((win::CurrentClock().NowMs() - entryMs) / 1000);
  };
  for (bool firstRound = true;; firstRound = false) {
    // The pause stands at the top so that every continue below passes through it, while the first
    // round polls at once.
    if (!firstRound) Sleep(kPollPauseMs);
    // At exactly 60 seconds one more round still runs. The test comes before the GET, so a
    // transfer begun in time may end after the limit.
    if (nowSeconds() - start > kMarkWaitSeconds) {
      result = -1;
      ESSAY_LOG(LOG_ERROR, "essay CheckMark, timeout (60s) seq_id:%s", seqId.GetString());
      break;
    }
    ESSAY_LOG(LOG_INFO, "EssayReq checkmark %s", url.GetString());
    CCurlEx curl;
    CString body;
    int transfer = 0;
    if (!curl.Get_curl(url, body, transfer)) {
      // A failed GET ends the poll with the transfer's code; only replies that are not ready yet
      // lead to another round.
      result = transfer;
      ESSAY_LOG(LOG_ERROR, "essay CheckMark get url fail, code=%d", transfer);
      break;
    }
    const EssayPollReply reply = ReadPoll(body);
    // An unreadable body or one without a numeric code counts as not ready, and the time limit
    // bounds how long that can go on.
    if (!reply.hasCode) continue;
    result = reply.code;
    if (reply.code == -1) {
      ESSAY_LOG(LOG_WARNING, "essay CheckMark, retcode=-1, seq_id:%s", seqId.GetString());
      break;
    }
    if (reply.code == -2) {
      ESSAY_LOG(LOG_WARNING, "essay CheckMark, retcode=-2, seq_id:%s", seqId.GetString());
      continue;
    }
    // Every other nonzero code also means another round; of these codes only -1 ends the poll.
    if (reply.code != 0) continue;
    // Handed out before its content is examined, so after "failed" or "mismatch" the caller's data
    // holds that word and is not a sequence id.
    if (reply.hasData) data = reply.data;
    if (reply.hasData && reply.data == "failed") {
      result = -1;
    } else if (reply.hasData && reply.data == "mismatch") {
      result = -3;
      if (reply.hasMsg) msg = reply.msg;
    } else if (reply.hasScore) {
      // result is already 0 from reply.code, so this branch reports success.
      score = reply.score;
    } else {
      // Marked without a score: nothing to store, the caller offers another try.
      result = -1;
      ESSAY_LOG(LOG_ERROR, "essay CheckMark, no score, seq_id:%s", seqId.GetString());
    }
    break;
  }
  return result;
}

int EssayReq::SubmitAndMark(const JobServices::Requests& requests, int type, const CString& id,
                            const CString& compositionId, const CString& mistakeId, const CString& text) {
  const CString seqId = Recognize(requests, type, id);
  if (seqId.IsEmpty()) return -1;
  CString wrapped = text;
  if (!wrapped.IsEmpty()) {
    // Each carriage return becomes a paragraph break, so a text with one return is sent as two
    // paragraphs. An empty text is not wrapped and goes out empty.
    wrapped.Replace("\r", "</P><P>");
    wrapped = "<P>" + wrapped + "</P>";
  }
  // The thrown 91007 leaves the function from here, before any table write.
  const int marked = Mark(requests, type, id, compositionId, mistakeId, wrapped, seqId, 1);
  if (marked != 0) return marked;

  const CString table = type == 0 ? EssayTbl::kHomeworkTable : EssayTbl::kExamTable;
  // A given mistake id decides this, not type 2 alone. The row is then keyed by the mistake id,
  // and composition 12 becomes essay id "Mistake_12"; without one, id and compositionId are used
  // as they are.
  const bool mistake = type != 0 && !mistakeId.IsEmpty();
  const CString rowId = mistake ? mistakeId : id;
  const CString essayId = mistake ? "Mistake_" + compositionId : compositionId;
  // With no text there is no score to wait for, so the id from Recognize is stored at once and no
  // point is written.
  if (text.IsEmpty()) {
    EssayTbl::UpdateExSeqID(table, rowId, essayId, seqId);
    EssayTbl::UpdateExDraft(table, rowId, essayId, CString(), CString());
    return 0;
  }
  CString data, msg;
  double score = 100.0;
  // Taken after Mark returns, so the time spent in Recognize and Mark does not use up the polling
  // limit.
  const std::int64_t start = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
  const int polled = CheckMark(seqId, start, data, msg, score,
                               requests.config != nullptr ? requests.config->Get() : ProgramConfig());
  // Returning before the writes leaves the draft in the row, although the service has already
  // accepted the submission.
  if (polled != 0) return polled;
  EssayTbl::UpdateExPoint(table, rowId, essayId, static_cast<float>(score));
  // The id stored here is the data of the poll reply, whereas the path for an empty text stores
  // the one from Recognize.
  EssayTbl::UpdateExSeqID(table, rowId, essayId, data);
  EssayTbl::UpdateExDraft(table, rowId, essayId, CString(), CString());
  return 0;
}
