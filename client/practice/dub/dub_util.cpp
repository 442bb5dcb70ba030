/*
 * Fetches dub lists and dub structures from the service, puts them into the run's dubbing data and
 * opens the practice of a dub. OpenDub queues a pool job and shows the loading window; the job
 * fetches the structure, makes it the current dub, gets its material resources, closes the loading
 * window and posts the page request to the main window. Structures inside a homework reach the
 * same ParseDubStruct through the installed feed. The fetch functions return the request's code,
 * while a reply that cannot be read is logged.
 */
#include "client/practice/dub/dub_util.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>

#include "client/core/item_text.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/practice/dub/dub_struct.h"
#include "client/server/homework_struct.h"
#include "client/score_sync/score_utils.h"

namespace {

// A parameter is one text, its name and value split by the byte 1.
CString TextParam(const char* name, const CString& value) {
  CString item;
  item.Format("%s\x01%s", name, value.GetString());
  return item;
}

CString IntParam(const char* name, int value) {
  CString item;
  // The literal is split before the 8 because a hex escape takes every hex digit that follows:
  // written together, the byte 1 and the 8 would be read as one character.
  item.Format("%s\x01%d\x01" "8", name, value);
  return item;
}

int IntOf(const cJSON* object, const char* name) {
  return jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(object, name));
}

CString TextOf(const cJSON* object, const char* name) {
  return jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(object, name));
}

std::shared_ptr<DubScore_2> ReadScore(const cJSON* score) {
  auto out = std::make_shared<DubScore_2>();
  out->complete_rate = IntOf(score, "complete_rate");
  out->avg_point = IntOf(score, "avg_point");
  out->pass = IntOf(score, "pass");
  out->use_time = IntOf(score, "use_time");
  out->star_count = IntOf(score, "star_count");
  out->video_size = IntOf(score, "video_size");
  out->video_url = TextOf(score, "video_url");
  out->update_time = TextOf(score, "update_time");
  out->score_id = IntOf(score, "score_id");
  return out;
}

}  // namespace

bool DubUtil::ParseDubList(const std::string& body, DubGroup& group) {
  cJSON* root = cJSON_ParseWithLength(body.data(), body.size());
  // A failed parse gives a null root, which is no object, so it ends in the same refusal as a
  // missing or wrong "dub" member; cJSON_Delete accepts null.
  const cJSON* works = cJSON_IsObject(root) ? cJSON_GetObjectItemCaseSensitive(root, "dub") : nullptr;
  if (!cJSON_IsArray(works)) {
    cJSON_Delete(root);
    return false;
  }
  // Filled apart from the caller's group, which therefore stays as it was when the reply is
  // refused.
  DubGroup read;
  read.total_count = IntOf(root, "total_count");
  const cJSON* work = nullptr;
  cJSON_ArrayForEach(work, works) {
    if (!cJSON_IsObject(work)) continue;
    auto item = std::make_shared<DubListItem>();
    item->id = IntOf(work, "id");
    item->name = TextOf(work, "name");
    item->experience = IntOf(work, "experience");
    item->cover = TextOf(work, "cover");
    item->duration = IntOf(work, "duration");
    const cJSON* score = cJSON_GetObjectItemCaseSensitive(work, "score");
    // Without a score object the pointer stays null, which tells a dub with no score from one
    // whose score is 0.
    if (cJSON_IsObject(score)) item->score = ReadScore(score);
    // Ids are kept unique: a later entry replaces the earlier one in its place. The ids 5, 7, 5
    // give two items, the third entry first and then 7. The total count remains the service's
    // figure and need not equal the number of items.
    bool replaced = false;
    for (auto& kept : read.items) {
      if (kept->id == item->id) {
        kept = item;
        replaced = true;
        break;
      }
    }
    if (!replaced) read.items.push_back(std::move(item));
  }
  // The tree can go now: the items hold their own values, and works and work must not be used
  // after this.
  cJSON_Delete(root);
  group = std::move(read);
  return true;
}

int DubUtil::FetchDubList(const CString& parentResourceId, int module, int dubId, int limit, int offset,
                          std::shared_ptr<const DubGroup>& page, const JobServices::Requests& requests) {
  // Cleared first, so each early return leaves the page null. A code of 0 with a null page means
  // that the service answered but the list could not be read.
  page.reset();
  std::vector<CString> params = {TextParam("token", requests.Token().c_str()),
                                 TextParam("parent_resource_id", parentResourceId),
                                 TextParam("resource_id", ResourceRows::Of(requests).GetCurrentUserInfo().ResID),
                                 IntParam("module", module), IntParam("sort_by", 1)};
  // A zero in any of these three leaves the parameter out of the request.
  if (dubId != 0) params.push_back(IntParam("dub_id", dubId));
  if (limit != 0) params.push_back(IntParam("limit", limit));
  if (offset != 0) params.push_back(IntParam("offset", offset));
  CString body, msg;
  // Returned as it is when Send fails without writing a code.
  int code = -9999;
  if (!requests.Send("m/dub/list", params, body, code, msg)) return code;
  if (code != 0) return code;
  auto group = std::make_shared<DubGroup>();
  if (ParseDubList(body.GetString(), *group)) {
    page = std::move(group);
  } else {
    VEK_LOG(LOG_ERROR, "dub list of module %d unreadable", module);
  }
  return code;
}

void DubUtil::StoreDubList(DubData& dubs, int module, std::shared_ptr<const DubGroup> page) {
  if (!page) {
    dubs.GetDubGroup(module, true);
    return;
  }
  dubs.SetDubGroup(module, std::move(page));
}

int DubUtil::ParseDubStruct(DubData& dubs, const cJSON* value, const CString& dubId) {
  DubStruct dub;
  if (!DubStructReader::Read(value, dubId, dub)) {
    VEK_LOG(LOG_ERROR, "dub %s: structure unreadable, current dub kept", dubId.GetString());
    return -1;
  }
  // CollectMaterialRows is handed no dub, so it has to follow SetCurrentDub to work from the new
  // one.
  dubs.SetCurrentDub(dub);
  dubs.CollectMaterialRows();
  return 0;
}

int DubUtil::FetchDubStruct(DubData& dubs, const CString& resourceId, const CString& dubId,
                            const JobServices::Requests& requests) {
  std::vector<CString> params = {TextParam("token", requests.Token().c_str()), TextParam("resource_id", resourceId),
                                 TextParam("dub_id", dubId)};
  CString body, msg;
  int code = -9999;
  if (!requests.Send("m/dub/struct", params, body, code, msg)) return code;
  if (code != 0) return code;
  cJSON* root = cJSON_ParseWithLength(body.GetString(), body.GetLength());
  // The code returned below tells of the request, not of the parsing. A reply without "struct"
  // passes null on, which ParseDubStruct refuses, keeping the current dub.
  if (cJSON_IsObject(root)) {
    ParseDubStruct(dubs, cJSON_GetObjectItemCaseSensitive(root, "struct"), dubId);
  } else {
    VEK_LOG(LOG_ERROR, "dub %s: structure reply unreadable", dubId.GetString());
  }
  cJSON_Delete(root);
  return code;
}

std::vector<SixFieldRow> DubUtil::MaterialRows(const DubData& dubs) {
  std::vector<SixFieldRow> rows;
  for (const CString& id : dubs.GetMaterialIds()) {
    // Only the material id is filled in; the request for the resources completes the same rows.
    SixFieldRow row;
    row.Text1 = id;
    rows.push_back(std::move(row));
  }
  return rows;
}

void DubUtil::InstallHomeworkFeed(DubData& dubs, HomeworkStructFeeds& feeds) {
  // The feed keeps a reference, so the dubbing data must outlive it. The empty id makes the reader
  // take the id from the object itself.
  feeds.dubStruct = [&dubs](const CString& homeworkId, const cJSON* dub) {
    if (ParseDubStruct(dubs, dub, "") != 0) {
      VEK_LOG(LOG_WARNING, "homework %s: dubbing structure refused", homeworkId.GetString());
    }
  };
}

namespace {

// The pool job of DubUtil::OpenDub: structure, resources, loading window, 1295.
class CDubOpenJob : public ThreadRequest {
 public:
  CDubOpenJob(DubData& dubs, CString dubId, CString caller, int module, const WindowOpeners& openers,
              const JobServices::Requests& requests)
      : m_dubs(dubs),
        m_dubId(std::move(dubId)),
        m_caller(std::move(caller)),
        m_module(module),
        m_openers(openers),
        m_requests(requests) {}

  // Runs on a pool thread. A failed request is logged and the job carries on, so that it still
  // closes the loading window that OpenDub showed.
  int Execute() override {
    const CString resId = ResourceRows::Of(m_requests).GetCurrentUserInfo().ResID;
    const int code = DubUtil::FetchDubStruct(m_dubs, resId, m_dubId, m_requests);
    if (code != 0) VEK_LOG(LOG_ERROR, "dub %s: structure request failed, code=%d", m_dubId.GetString(), code);
    std::vector<SixFieldRow> rows = DubUtil::MaterialRows(m_dubs);
    if (!rows.empty()) {
      // The request works on rows in place and can throw an int; caught here, it does not skip the
      // closing of the loading window and the delete at the end.
      try {
        const int resCode = CScoreUtils(m_requests).GetMaterialRes(rows);
        // Only the rows the service answered are stored: the rows sent carry no resource and
        // would blank what an earlier opening stored.
        std::vector<SixFieldRow> received;
        for (const SixFieldRow& row : rows) {
          if (!row.Text4.IsEmpty()) received.push_back(row);
        }
        if (resCode != 0) VEK_LOG(LOG_ERROR, "dub %s: material resources failed, code=%d", m_dubId.GetString(), resCode);
        if (!received.empty()) CTblOpr::savePprResMtl(received);
      } catch (int thrown) {
        VEK_LOG(LOG_ERROR, "dub %s: material resources refused, code=%d", m_dubId.GetString(), thrown);
      }
    }
    m_openers.CloseLoading(0);
    auto request = std::make_unique<MainWndMsgParam>();
    request->id = m_caller;  // the name is the practice window's homework id: none here
    request->number5 = m_module;
    // The request is moved into the post, so it must not be used afterwards, whatever the answer.
    if (!PostPageRequest(m_openers.MainWindow(), WM_OPEN_DUB_PRACTICE, std::move(request))) {
      VEK_LOG(LOG_ERROR, "dub %s: no main window to open the practice", m_dubId.GetString());
    }
    // The job frees itself once it has run. The code returned next is a local, so no member is
    // read after the delete.
    delete this;
    return code;
  }

 private:
  // The one member held by reference: the run's dubbing data must outlive the job, while
  // everything else is a copy.
  DubData& m_dubs;
  CString m_dubId;
  CString m_caller;
  int m_module;
  const WindowOpeners m_openers;  // the caller's, copied: the job may outlive its window
  const JobServices::Requests m_requests;  // the caller's, copied
};

}  // namespace

void DubUtil::OpenDub(DubData& dubs, HWND window, const CString& caller, const CString& dubId, int module,
                      const WindowOpeners& openers, const JobServices::Requests& requests) {
  dubs.NoteOpenCall(DubOpenCall{window, caller, dubId, module});
  VEK_LOG(LOG_INFO, "OpenDub from %s, dub_id=%s, module=%d", caller.GetString(), dubId.GetString(), module);
  auto* job = new CDubOpenJob(dubs, dubId, caller, module, openers, requests);
  // A job that was not queued is still owned here and is deleted. Once queued it deletes itself,
  // perhaps before this function returns, so the pointer is not used again.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "dub %s: open job not queued", dubId.GetString());
    delete job;
    return;
  }
  // Reached only when the job was queued, because the job is what closes the loading window.
  openers.ShowLoading(window, 0, 0);
}

// Takes items split by the byte 2, each a word and its score split by the byte 1, and returns the
// words in the markup of the text controls, with the given font and a colour for each score.
CString DubUtil::ColouredWords(const CString& wordScores, int font, const CString& sentence) {
  // The scorer's words are lower case without marks: merged with the sentence, each takes the
  // sentence's writing (a sentence word without a score of its own counts as 4, as the item
  // windows show it). Without scores there is nothing to colour.
  CString merged = wordScores;
  if (!sentence.IsEmpty() && !wordScores.IsEmpty()) {
    int paragraphs = 0;
    merged = ItemText::ConvertRoleText(wordScores, sentence, paragraphs);
  }
  CString out;
  const std::string text = merged.GetString();
  std::size_t start = 0;
  // The last item has no separator after it, so its end is the text's length and the next start
  // lies one past that, which ends the loop. An empty text gets one pass over an empty item, which
  // adds nothing.
  while (start <= text.size()) {
    std::size_t end = text.find('\x02', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const std::size_t cut = item.find('\x01');
    // Exactly two parts: a word and its score.
    if (cut != std::string::npos && item.find('\x01', cut + 1) == std::string::npos) {
      const double score = std::atof(item.substr(cut + 1).c_str());
      // The limits lie just under 4 and 3 so that a slightly rounded score keeps its step: 4 gets
      // the first colour, 3.5 the second and 2.9 the third. A score that is no number reads as 0
      // and takes the third.
      const char* colour = score >= 3.9999 ? "#00CF6B" : score >= 2.9999 ? "#FFA70E" : "#FA4F4F";
      CString word;
      word.Format("{f %d}{c %s}%s{/c}{/f}", font, colour, item.substr(0, cut).c_str());
      out += word + " ";
    }
    start = end + 1;
  }
  // Removes the space left behind the last word.
  out.Trim();
  return out;
}

// False means that the job will not run and its request has been freed. After a successful post
// the request is no longer touched here; the name serves only the log.
bool DubUtil::RunJob(const char* what, std::function<void()> job) {
  auto* request = new FunctionRequest(std::move(job));
  if (!VekGlobal::GetThreadPool().PostRequest(request)) {
    VEK_LOG(LOG_ERROR, "dub job %s not queued", what);
    delete request;
    return false;
  }
  return true;
}
