#include "client/app/advert_jobs.h"

#include <optional>

#include "client/core/app_paths.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/web_links.h"
#include "client/db/resource_rows.h"
#include "client/core/window_messages.h"
#include "client/server/advert_info.h"
#include "client/server/download_file.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

namespace {

constexpr DWORD kBannerlyWaitMs = 500;
constexpr int kBannerlyRetries = 10;

// Downloads the first entry's image to the path under the program folder and tells the main
// window; the warnings name the advert kind.
void FetchFirstImage(const std::vector<RecommendAdRow>& list, const char* kind, const char* relative, UINT message,
                     HWND main, const TransferInputs& transfer) {
  if (list.empty()) {
    VEK_LOG(LOG_WARNING, "%s NULL no ad to show", kind);
    return;
  }
  const CString url = list.front().img;
  CString path;
  path.Format("%s\\%s", AppPaths::GetAppDirectory().GetString(), relative);
  if (url.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "%s URL NULL", kind);
    return;
  }
  if (path.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "%s Save FilePath NULL", kind);
    return;
  }
  CDownLoadFile::DownloadFile(url, path, "", 0, 0, transfer);
  ::PostMessage(main, message, 0, 0);
}

}  // namespace

bool BuildAdvertRecord(const RecommendAdRow* entry, const ResourceRow& current, const CString& version,
                       CString& record) {
  CString url = entry != nullptr ? entry->url : CString();
  CString link = entry != nullptr ? entry->link : CString();
  const CString id = entry != nullptr ? entry->id : CString("0");
  url.Replace(";", "%3B");
  link.Replace(";", "%3B");
  for (const CString& field : {id, current.ResID, version, current.Grade, current.Year}) {
    if (field.Find(';') >= 0) {
      VEK_LOG(LOG_WARNING, "advert %s not sent: a field holds ';'", id.GetString());
      return false;
    }
  }
  record.Format("%s;%s;%s;1;1;%s;%s;1;1;%s;%s;1;1;1;1;1;1;1;1;1;1", url.GetString(), link.GetString(),
                id.GetString(), current.ResID.GetString(), version.GetString(), current.Grade.GetString(),
                current.Year.GetString());
  return true;
}

int CIconADThread::Execute() {
  FetchFirstImage(adverts_.Recommended()->IconAd(), "IconAD", "Skin\\Icon_Top_Tab_Mobile.png",
                  WM_ICON_IMAGE_READY, mainWindow_, transfer_);
  delete this;
  return 0;
}

int CLogoADThread::Execute() {
  FetchFirstImage(adverts_.Recommended()->LogoAd(), "LogoAD", "Temp\\LogoAD.png", WM_LOGO_IMAGE_READY,
                  mainWindow_, transfer_);
  delete this;
  return 0;
}

int CJumpADThread::Execute() {
  CAdvertInfo* info = adverts_.Recommended();
  const int pos = info->JumpAdPos.load();
  const int count = info->JumpAdCount.load();
  HWND window = FindWndByTitle(nullptr, "VEKBannerly");
  if (window == nullptr) {
    CString program;
    program.Format("%s\\%s", AppPaths::GetAppDirectory().GetString(), "Bannerly.exe");
    WebLinks::ShellOpen(nullptr, "open", program, "", "", 1, config_);
    Sleep(kBannerlyWaitMs);
  }
  for (int retries = 0; (window = FindWndByTitle(nullptr, "VEKBannerly")) == nullptr; ++retries) {
    if (retries >= kBannerlyRetries) {
      delete this;
      return 0;
    }
    Sleep(kBannerlyWaitMs);
  }
  std::optional<RecommendAdRow> entry;
  if (pos < count) {
    const std::vector<RecommendAdRow> jump = info->JumpAd();
    if (pos < 0 || static_cast<size_t>(pos) >= jump.size()) {
      VEK_LOG(LOG_ERROR, "VekGlobal::GetAdvertInfo()->JumpAd.size() err");
      delete this;
      return 0;
    }
    entry = jump[static_cast<size_t>(pos)];
  }
  CString record;
  if (BuildAdvertRecord(entry ? &*entry : nullptr, rows_.GetCurrentUserInfo(), config_.version.c_str(),
                        record)) {
    VEK_LOG(LOG_INFO, "AD link -> %s", record.GetString());
    std::u16string wide = CStringUtil::AnsiToWideString(record.GetString());
    COPYDATASTRUCT data;
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(2 * wide.size() + 2);  // with the closing zero
    data.lpData = wide.data();
    ::SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    VEK_LOG(LOG_DEBUG, "%s", record.GetString());
  }
  // A refused record is skipped like a sent one, so the next timer period shows the next advert.
  info->JumpAdPos.fetch_add(1);
  delete this;
  return 0;
}
