// The signed request's free form.
#include "client/server/signed_request.h"

#include "client/core/frame_util.h"
#include "client/core/main_window_record.h"
#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/core/vek_global.h"
#include "client/server/signed_requester.h"

bool SignedRequest::SendRequest(const CString& route, std::vector<CString> params, CString& body, int& code,
                                CString& msg, bool raiseOn91007) {
  // The free form's inputs are the process-wide copies (the version, the test switch, the token,
  // the main window's handle) and the installed factory's loading window, for the direct callers
  // scripts/one_place_check.py lists (SIGNED_REQUEST_CALLERS). Its main window's record outlives
  // every request (a UI-thread request's job may still post after its loading window closed), so
  // it is one record, noted at each request.
  // Interim: each listed caller sends through its request services, and this form goes (H3).
  static MainWindowRecord& mainWindow = *new MainWindowRecord;
  mainWindow.Set(VekGlobal::mainWindow.load());
  ProgramConfigRecord config;
  config.Update([](ProgramConfig& c) {
    c.version = VekGlobal::Version();
    c.testVersion = VekGlobal::testVersion.load();
  });
  SignedInSessionRecord session;
  session.SetToken(VekGlobal::Token());
  const SignedRequester requester({&session, &config, WindowOpeners(FrameUtil::Current(), &mainWindow)});
  return requester.Send(route, std::move(params), body, code, msg, raiseOn91007);
}
