// Bannerly: the advert window the client starts and hands an advert record.
#include "advert/bannerly/advert_form.h"
#include "advert/bannerly/bannerly_log.h"
#include "platform/cef/cef_app.h"
#include "platform/win/display.h"
#include "platform/win/module.h"

int main(int argc, char** argv) {
  daily_log::SetLogFolder(win::ProgramFolder() + "\\Log\\Bannerly");
  BANNERLY_INFO("************Bannerly_APP Start***************** ");
  win::StartDisplay();
  InstallAdvertPageSide();
  if (!CefInitialize(CefMainArgs(argc, argv), CefSettings(), nullptr, nullptr)) {
    BANNERLY_ERROR("the browser layer did not start");
    return 1;
  }
  int code = 0;
  {
    CAdvertForm form;
    if (form.Create()) {
      DuiLib::CPaintManagerUI::MessageLoop();
    } else {
      code = 1;
    }
  }
  CefShutdown();
  return code;
}
