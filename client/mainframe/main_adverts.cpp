// The main window's adverts.
#include "client/mainframe/main_adverts.h"

#include <vector>

#include "client/core/app_paths.h"
#include "client/core/client_config.h"
#include "client/core/log.h"
#include "client/core/main_window_timers.h"
#include "client/core/service_hosts.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/web_links.h"
#include "client/db/db_util.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/main_frame_feeds.h"
#include "client/server/advert_info.h"
#include "client/server/log_collector.h"
#include "platform/dui/controls.h"
#include "platform/dui/paint_manager.h"
#include "platform/win/window.h"

using namespace DuiLib;
using namespace main_timers;

HWND MainAdverts::Main() const { return pm_.GetPaintWindow(); }

// A control missing from the layout stays null, so each use of these pointers checks first.
void MainAdverts::Bind() {
  text_ = pm_.FindControl("TextAD");
  logo_ = pm_.FindControl("LogoAD");
  icon_ = pm_.FindControl("Advertising");
}

// The result says whether the timer is an advert timer, not whether an advert was shown. The icon
// and logo timers are killed on their first tick, so each runs once per setting.
bool MainAdverts::OnTimer(UINT_PTR timer, int pendingUploads) {
  switch (timer) {
    case kTextAdvert:
      // The label shows the upload status while uploads are pending: the rotation waits.
      if (pendingUploads < 1) RotateText();
      // The timer isn't killed while waiting: it keeps ticking at its current period, and the
      // rotation resumes on the first tick without pending uploads.
      return true;
    case kJumpAdvert: RunJump(); return true;
    case kIconAdvert:
      ::KillTimer(Main(), kIconAdvert);
      if (CAdvertInfo* info = Existing(); info != nullptr && !info->IconAd().empty()) {
        // Drops the cached picture, so the name is loaded afresh when it is next drawn.
        pm_.RemoveImage("Icon_Top_Tab_Mobile.png");
        PostJob(kIconAdvert, "PostRequest(CIconADThread)", "OnTimer() IconADThread PostRequest failed");
      } else {
        if (icon_ != nullptr) icon_->SetVisible(false);
        VEK_LOG(LOG_WARNING, "OnTimer() IconAd.size() <= 0");
      }
      return true;
    case kLogoAdvert:
      ::KillTimer(Main(), kLogoAdvert);
      if (CAdvertInfo* info = Existing(); info != nullptr && !info->LogoAd().empty()) {
        PostJob(kLogoAdvert, "PostRequest(CLogoADThread)", "OnTimer() LogoADThread PostRequest failed");
      } else {
        VEK_LOG(LOG_WARNING, "OnTimer() LogoAd.size() <= 0");
      }
      return true;
    default: return false;
  }
}

CAdvertInfo* MainAdverts::Existing() const { return feeds_.adverts.Existing(); }

// Stops the timer, shows the advert at TextAdPos, moves the position on and sets the timer again.
// The early returns leave the timer stopped, so the rotation then rests until the timer is set
// elsewhere.
void MainAdverts::RotateText() {
  ::KillTimer(Main(), kTextAdvert);
  CAdvertInfo* info = Existing();
  if (info == nullptr) return;
  const std::vector<RecommendAdRow> adverts = info->TextAd();
  if (text_ != nullptr) {
    if (adverts.empty()) {
      text_->SetText("");
      text_->SetVisible(false);
      VEK_LOG(LOG_WARNING, "OnTimer() TextAd.size() <= 0");
      return;
    }
    text_->SetMouseEnabled(true);
    text_->SetVisible(true);
    // With a count of 3, positions 0, 1 and 2 are shown; the next tick finds 3 and starts over at
    // 0.
    if (info->TextAdPos.load() >= info->TextAdCount.load() || info->TextAdPos.load() < 0) info->TextAdPos.store(0);
    const int index = info->TextAdPos.load();
    // The count is kept apart from the rows, so the index is checked against the list as well;
    // past its end the label keeps its text.
    if (index < static_cast<int>(adverts.size())) text_->SetText(adverts[static_cast<size_t>(index)].text);
  }
  // From here the position is one past the advert on show, which OpenText relies on.
  info->TextAdPos.fetch_add(1);
  // Read at each step, so a changed setting applies from the next one. A textAdStep of 5 with an
  // appInterval of 1000 gives 5000 milliseconds.
  const TimerConfig timers = timers_.Get();
  ::SetTimer(Main(), kTextAdvert, static_cast<UINT>(timers.textAdStep * timers.appInterval), nullptr);
}

void MainAdverts::PostJob(UINT_PTR timer, const char* postedLine, const char* failedLine) {
  const auto make = feeds_.advertJob;
  // Without a maker, or when it makes nothing for this timer, the failure is logged and nothing is
  // queued.
  ThreadRequest* job = make ? make(timer) : nullptr;
  if (job == nullptr) {
    VEK_LOG(LOG_ERROR, "%s", failedLine);
    return;
  }
  VEK_LOG(LOG_INFO, "%s", postedLine);
  // The pool takes the job over only when it accepts it; otherwise it is deleted here.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "%s", failedLine);
    delete job;
  }
}

void MainAdverts::RunJump() {
  ::KillTimer(Main(), kJumpAdvert);
  CAdvertInfo* info = Existing();
  const std::vector<RecommendAdRow> adverts = info != nullptr ? info->JumpAd() : std::vector<RecommendAdRow>();
  if (adverts.empty()) {
    VEK_LOG(LOG_WARNING, "OnTimer() JumpAd.size() <= 0");
    return;
  }
  // The pointer can't be null here: without it the list would be empty and the method would have
  // returned.
  const int index = info->JumpAdPos.load();
  // The position is only read here, never advanced. With a count of 2, positions 0 and 1 run; at 2
  // the method leaves with the timer stopped, which ends the jump adverts.
  if (index >= info->JumpAdCount.load() || index < 0 || index >= static_cast<int>(adverts.size())) return;
  const RecommendAdRow advert = adverts[static_cast<size_t>(index)];
  PostJob(kJumpAdvert, "PostRequest(CJumpADThread)", "OnTimer() CJumpADThread PostRequest failed");
  CAdvertSettingTable::SetShown(advert.id, advert.type, true, dbutil::TodayText());
  const TimerConfig timers = timers_.Get();
  ::SetTimer(Main(), kJumpAdvert, static_cast<UINT>(timers.jumpAdOtherTime * timers.appInterval), nullptr);
}

// The rows are read again because the list may have changed since the job was posted. Only the
// first icon advert is used, as in OpenIcon.
void MainAdverts::OnIconReady() {
  if (icon_ == nullptr) return;
  std::vector<RecommendAdRow> icons;
  if (CAdvertInfo* info = Existing()) icons = info->IconAd();
  if (icons.empty()) {
    icon_->SetVisible(false);
    return;
  }
  icon_->SetVisible(true);
  icon_->SetText(icons.front().text.GetString());
}

void MainAdverts::OnLogoReady() {
  CString path;
  path.Format("%s\\%s", AppPaths::GetAppDirectory().GetString(), "Temp\\LogoAD.png");
  if (logo_ != nullptr) {
    // The logo keeps the same file name each time, so the cached picture has to go before the path
    // is set, or the old one would still be drawn.
    pm_.RemoveImage(path.GetString());
    logo_->SetBkImage(path.GetString());
  }
}

bool MainAdverts::OnClick(const CString& name) {
  if (name == "TextAD") {
    OpenText();
  } else if (name == "Advertising") {
    OpenIcon();
  } else if (name == "LogoAD") {
    OpenLogo();
  } else {
    return false;
  }
  return true;
}

void MainAdverts::OpenText() {
  CString url;
  if (CAdvertInfo* info = Existing()) {
    const int n = info->TextAdPos.load();
    const std::vector<RecommendAdRow> adverts = info->TextAd();
    // RotateText has already moved on, so the advert on show is n - 1: after the first one n is 1
    // and row 0 opens. An n equal to the count is valid, being the last advert before the wrap; 0
    // means none was shown yet, and no page opens.
    if (info->TextAdCount.load() >= n && n > 0 && n - 1 < static_cast<int>(adverts.size())) {
      url = adverts[static_cast<size_t>(n - 1)].url;
    }
  }
  if (!url.IsEmpty()) WebLinks::OpenWebLink(url, config_.Get(), openers_);
  VEK_LOG(LOG_DEBUG, "TextAD URL = %s ", url.GetString());
}

void MainAdverts::OpenIcon() {
  CString url;
  if (CAdvertInfo* info = Existing()) {
    const std::vector<RecommendAdRow> icons = info->IconAd();
    if (!icons.empty()) url = icons.front().url;
  }
  if (!url.IsEmpty()) WebLinks::OpenWebLink(url, config_.Get(), openers_);
  VEK_LOG(LOG_DEBUG, "IconAD URL = %s ", url.GetString());
}

void MainAdverts::OpenLogo() {
  // The web site's base address by the test switch: both are settings with the shipped hosts.
  const ProgramConfig config = config_.Get();
  const bool test = config.testVersion;
  CString fallback;
  // The joined host is a temporary that lives until the statement ends, so its pointer holds while
  // Format copies the text.
  fallback.Format("https://%s", test ? kServiceTestWebHost : (CString("web.") + kServiceDomain).GetString());
  const CString base =
      ClientConfig::ReadConfigIni(config.dataFolder, "Web", test ? "TestBaseUrl" : "BaseUrl", fallback);
  const CString login = base + "/user/client-login";
  CString url;
  // The token and the callback address are encoded because characters such as '&' or '/' in them
  // could be read as part of the link itself.
  url.Format("%s?client_token=%s&callback_url=%s", login.GetString(),
             CStringUtil::UrlEncode(session_.Token().c_str(), true).GetString(),
             CStringUtil::UrlEncode(base, true).GetString());
  WebLinks::OpenWebLink(url, config, openers_);
}

void MainAdverts::ReportClick(const CString& advertId, const std::string& version) const {
  auto enc = [](const CString& text) { return CStringUtil::UrlEncode(text, false); };
  CString query;
  // The account goes out with the letters "id" in front: account 123 is sent as id123. Each
  // inserted value is encoded, so an '&' or a space in it can't split the query.
  query.Format("type=Event_Click_AD&ad_id=%s&date_time=%s&location=4&version=%s&account_id=id%s&resourceid=%s",
               enc(advertId).GetString(), enc(CTimeUtil::Now()).GetString(),
               enc(CString(version.c_str())).GetString(), enc(session_.Account().Account).GetString(),
               enc(rows_.GetCurrentUserInfo().ResID).GetString());
  LogCollector::UploadLogCollectorAsync(query, config_.Get().testVersion);
}
