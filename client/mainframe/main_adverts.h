#pragma once
// MainAdverts: the main window's adverts: the rotating text advert ("TextAD", timer 1010, which
// waits while recordings are uploading: the label then shows the upload status), the jump, icon
// and logo advert jobs (timers 1011-1013, made by the program's advert feature), the icon advert
// ("Advertising") and the logo ("LogoAD") once their pictures are ready (1163, 1164), their
// clicks, and the click report of 1302.
#include <string>

#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/core/timer_config_record.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

struct MainFrameFeeds;
class CAdvertInfo;
class ResourceRows;

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

class MainAdverts {
 public:
  // The main window's paint manager, the run's feeds (the advert jobs' maker), its timer periods
  // (the rotations' steps), its configuration (the logo page's test switch) and its signed-in
  // session (the logo page's token, the click report's account) and its resource rows (the click
  // report's resource); all outlive the part. The advert pages open through the window openers'
  // opener of outside pages (kept as a copy).
  MainAdverts(DuiLib::CPaintManagerUI& pm, const MainFrameFeeds& feeds, const TimerConfigRecord& timers,
              const ProgramConfigRecord& config, const SignedInSessionRecord& session, const ResourceRows& rows,
              const WindowOpeners& openers)
      : pm_(pm), feeds_(feeds), timers_(timers), config_(config), session_(session), rows_(rows), openers_(openers) {}

  // The advert controls of the main layout (window initialisation).
  void Bind();
  // One of the advert timers (1010-1013); false for any other timer. The rotation waits while
  // pendingUploads is at least 1.
  bool OnTimer(UINT_PTR timer, int pendingUploads);
  // 1163 and 1164: the icon advert's text, the logo's picture.
  void OnIconReady();
  void OnLogoReady();
  // A click of "TextAD", "Advertising" or "LogoAD" (its page in the browser); false for any other
  // control.
  bool OnClick(const CString& name);
  // 1302: the click of the advert id reported to the log collector, with the program's version.
  void ReportClick(const CString& advertId, const std::string& version) const;

 private:
  HWND Main() const;
  // 1010: the next text advert.
  void RotateText();
  // 1011: the jump advert's job, marked shown today.
  void RunJump();
  void PostJob(UINT_PTR timer, const char* postedLine, const char* failedLine);
  void OpenText();
  void OpenIcon();
  // The web site's client log-in page with the client token.
  void OpenLogo();
  // The run's recommended adverts made so far (the feeds' store), or null.
  CAdvertInfo* Existing() const;

  DuiLib::CPaintManagerUI& pm_;
  const MainFrameFeeds& feeds_;
  const TimerConfigRecord& timers_;
  const ProgramConfigRecord& config_;
  const SignedInSessionRecord& session_;
  const ResourceRows& rows_;
  const WindowOpeners openers_;
  DuiLib::CControlUI* text_ = nullptr;
  DuiLib::CControlUI* logo_ = nullptr;
  DuiLib::CControlUI* icon_ = nullptr;
};
