/*
 * Gathers the home page's data on a worker thread and keeps it, with the page control itself, for
 * the UI thread. Load queues a task that makes the requests, fills a Result and posts it back,
 * where Install copies it into the members before the callback runs. The members the page shows
 * are thus written on the UI thread alone. SetPage takes the page out of its container's automatic
 * destruction, Detach removes it from the tree but keeps it, and the destructor deletes it.
 */
#include "client/mainframe/homepage_handler.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "client/core/app_paths.h"
#include "client/core/cc_paper_items.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/request_param.h"
#include "client/core/vek_global.h"
#include "client/db/resource_util.h"
#include "client/db/resource_rows.h"
#include "client/server/set_list.h"
#include "platform/http/http_client.h"
#include "platform/win/file.h"

using namespace DuiLib;

// Filled by the worker and read by the UI thread after the post. The two never use it at the same
// time, so it has no lock.
struct CHomepageHandler::Result {
  bool homeRead = false;  // the home request succeeded: columns, adverts and flag are new
  std::vector<SetColumnRow> columns;
  std::vector<std::shared_ptr<HomepageAdvert>> adverts;
  bool predict = false;
  std::vector<std::shared_ptr<ResourceDetailRow>> papers;
  std::shared_ptr<StudyInfoGroup> studyInfo = std::make_shared<StudyInfoGroup>();
};

CHomepageHandler::CHomepageHandler(const JobServices::Requests& requests, const ResourceRows& rows)
    : requests_(requests), rows_(rows) {
  CMessageWindow::Instance();  // results come back through the task window of this (the UI) thread
  worker_.Start();
}

CHomepageHandler::~CHomepageHandler() {
  // The worker is stopped first, before the members its tasks use are torn down.
  worker_.Stop();
  // The main window lets go of the handler before its control tree goes, so a page still shown
  // leaves its container first.
  if (attached_ && page_ != nullptr && page_->GetParent() != nullptr) {
    if (auto* parent = static_cast<CContainerUI*>(page_->GetParent()->GetInterface("Container"))) {
      // The true tells Remove not to destroy the control, because page_ is deleted below; letting
      // the container destroy it as well would free it twice.
      parent->Remove(page_, true);
      parent->SetAutoDestroy(true);
    }
  }
  delete page_;
}

void CHomepageHandler::SetPage(CControlUI* page) {
  if (page == nullptr || page->GetParent() == nullptr) return;
  auto* parent = static_cast<CContainerUI*>(page->GetParent()->GetInterface("Container"));
  if (parent == nullptr) return;
  page_ = page;
  attached_ = true;
  // From here the handler owns the page: the container must not delete its children when it goes,
  // or page_ would dangle.
  parent->SetAutoDestroy(false);
}

void CHomepageHandler::Detach(const void* owner) {
  // Only the owner given to the latest Load may detach. A page that closes after another has
  // loaded would otherwise remove the newer one's callback.
  if (owner != callbackOwner_) return;
  callbackOwner_ = nullptr;
  if (attached_ && page_ != nullptr && page_->GetParent() != nullptr) {
    if (auto* parent = static_cast<CContainerUI*>(page_->GetParent()->GetInterface("Container"))) {
      parent->SetAutoDestroy(false);
      page_->SetVisible(false);
      parent->Remove(page_, true);
      // With the page out, the container may again destroy the children left in it.
      parent->SetAutoDestroy(true);
    }
  }
  attached_ = false;
  callback_ = nullptr;
}

// An empty or repeated resId skips the home request, but the study information and papers are
// still refreshed. The callback gets (loaded, unchanged): (true, false) when a new resource was
// read, (false, false) when its request failed, (true, true) when the home data was already held.
void CHomepageHandler::Load(const CString& resId, Callback callback, bool retry, const void* owner) {
  bool loaded = true;
  bool unchanged = true;
  if (!resId.IsEmpty() && resId != resId_) {
    resId_ = resId;
    loaded = false;
    unchanged = false;
  }
  callback_ = std::move(callback);
  callbackOwner_ = owner;
  // The task works on this copy, since resId_ may be changed by the UI thread while it runs.
  const CString id = resId_;
  HWND guard = GetWindow();
  worker_.PostTask([this, guard, id, loaded, unchanged, retry]() mutable {
    auto result = std::make_shared<Result>();
    if (!loaded) {
      if (retry) {
        // Counts 0 to 3 pass, so four delayed retries may fail in a row; the fifth returns here
        // without posting a result, and the callback is not called. A successful home request sets
        // the count back to 0.
        if (retryCount_.load() > 3) return;  // gives up silently
        ++retryCount_;
        std::this_thread::sleep_for(std::chrono::milliseconds(retryDelayMs_.load()));
      }
      HomeReply reply;
      if (RequestHome(id, reply)) {
        retryCount_ = 0;
        loaded = true;
        result->homeRead = true;
        result->adverts = std::move(reply.adverts);
        // Covers are fetched here because the download blocks; each address is replaced by a local
        // path where that succeeds.
        for (auto& advert : result->adverts) advert->cover = DownloadCover(advert->cover);
        result->columns = CSetColumnTable::getByLevel2List(reply.columnIds, id);
        result->predict = reply.predict;
      }
    }
    RequestStudyInfoList(requests_, result->studyInfo, 10, 0);
    const CString active = rows_.GetCurrentUserInfo().ResID;
    CResourceUtil::GetSetListFromServer(requests_, active, "1", 0, 0, 1);
    if (CcPaperItemList::Of(requests_.ccPaper).Columns().empty()) CResourceDetailTable::getHomeRows(active, "1", 8, result->papers);
    CMessageWindow::Post(guard, [this, result, loaded, unchanged]() {
      Install(*result);
      if (!loaded) resId_.Empty();  // the next load asks for the home data again
      if (callback_) {
        Callback call = callback_;  // the callback may replace itself by loading again
        call(loaded, unchanged);
      }
    });
  });
}

void CHomepageHandler::Install(const Result& result) {
  // When the home request was skipped or failed, the earlier adverts, columns and flag stay on
  // show; papers and study information are replaced by every result.
  if (result.homeRead) {
    adverts_ = result.adverts;
    columns_ = result.columns;
    predict_ = result.predict;
  }
  papers_ = result.papers;
  studyInfo_ = result.studyInfo;
}

bool CHomepageHandler::ReadHomeReply(const CString& body, HomeReply& reply) {
  cJSON* root = cJSON_Parse(body.GetString());
  if (!cJSON_IsObject(root)) {
    // cJSON_Delete accepts null, so this serves both text that did not parse and a root of another
    // type.
    cJSON_Delete(root);
    return false;
  }
  const cJSON* e = nullptr;
  const cJSON* adverts = cJSON_GetObjectItemCaseSensitive(root, "advertisement");
  if (cJSON_IsArray(adverts)) {
    cJSON_ArrayForEach(e, adverts) {
      if (!cJSON_IsObject(e)) continue;
      const int jump = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(e, "jump_type"));
      if (jump != 1 && jump != 2) continue;
      auto advert = std::make_shared<HomepageAdvert>();
      advert->id = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(e, "id"));
      advert->cover = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(e, "cover"));
      // For other types the link keeps its default and the advert is still listed.
      if (jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(e, "type")) == "1") {
        advert->link = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(e, "url"));
      }
      reply.adverts.push_back(std::move(advert));
    }
  }
  const cJSON* columns = cJSON_GetObjectItemCaseSensitive(root, "recommend_column");
  if (cJSON_IsArray(columns)) {
    cJSON_ArrayForEach(e, columns) {
      if (cJSON_IsObject(e)) reply.columnIds.push_back(jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(e, "id")));
    }
  }
  const cJSON* predict = cJSON_GetObjectItemCaseSensitive(root, "predict_available");
  // Accepts the JSON value true as well as a non-zero number; a missing member leaves the flag as
  // it was.
  if (predict != nullptr) reply.predict = cJSON_IsTrue(predict) || jsonvalue::ToInt(predict) != 0;
  cJSON_Delete(root);
  return true;
}

bool CHomepageHandler::RequestHome(const CString& resId, HomeReply& reply) const {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "resource_id", resId);
  AddRequestParam(params, "token", requests_.Token());
  AddRequestParam(params, "combine_text", 1);
  CString body, msg;
  // Starts as a non-zero value so that a reply which sets no code is not taken for success.
  int code = -9999;
  if (!requests_.Send("m/resource/home", params, body, code, msg) || code != 0) return false;
  return ReadHomeReply(body, reply);
}

// The name becomes part of a local path, so separators and colons are refused, and exactly one dot
// is allowed, neither first nor last: "ab12.png" passes, while ".png", "ab12." and "a.b.png" do
// not.
bool CHomepageHandler::IsPlainCoverName(const std::string& name) {
  const auto dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size() || name.find('.', dot + 1) != std::string::npos) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.';
  });
}

// Returns the local path of the cover, or the given address when the name is not plain or the
// download fails. From "img/AB12.png?v=3" the query is cut off first, giving the name "AB12.png"
// and the digest "AB12".
CString CHomepageHandler::DownloadCover(const CString& url) {
  std::string address = url.GetString();
  std::string path = address.substr(0, address.find_first_of("?#"));
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!IsPlainCoverName(name)) return url;
  const std::string digest = name.substr(0, name.rfind('.'));
  std::string folder = std::string(AppPaths::GetAppDirectory().GetString()) + "/load/image";
  std::replace(folder.begin(), folder.end(), '\\', '/');
  win::CreateDirectories(folder);
  const std::string local = folder + "/" + name;
  std::string bytes;
  // The name without its extension is compared, in lower case, with the MD5 of the stored bytes; a
  // match saves the download, and a cut or altered file does not match.
  if (win::ReadFileBytes(local, &bytes)) {
    Md5Digest md5;
    md5.update(bytes);
    std::string have = md5.toString();
    std::string want = digest;
    std::transform(want.begin(), want.end(), want.begin(), [](unsigned char c) { return std::tolower(c); });
    if (have == want) return local.c_str();
  }
  // Fetched beside the target first, so that a failed download leaves no broken cover.
  const std::string partial = local + ".part";
  HttpClient downloader;
  if (downloader.DownloadFile(url.str(), partial, false) && std::rename(partial.c_str(), local.c_str()) == 0) {
    return local.c_str();
  }
  // Reached when either the download or the rename failed, so a partial file may be left to clear
  // away.
  std::remove(partial.c_str());
  return url;
}
