/*
 * Puts the login window on one of its pages with sample content, so the page can be looked at
 * without an account or a service. A scene name is checked against the list, the window is created
 * hidden, the matching branch brings up a page and fills it, and only then is the window centred,
 * shown and handed to the caller. The collaborators it is built with are function statics, so
 * repeated calls in one run share them.
 */
#include "tools/scenes/login_scenes.h"

#include <algorithm>

#include "client/account/login_frame.h"
#include "client/core/client_settings.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

const std::vector<std::string>& LoginSceneNames() {
  // A name added here also needs a branch in ShowLoginScene: without one the window comes up as
  // Create left it and the call still returns true.
  static const std::vector<std::string> names = {"login",      "login-register", "login-reset", "login-risk",
                                                 "login-rebind", "login-limit",  "login-email", "login-edu",
                                                 "login-edu-phone"};
  return names;
}

bool ShowLoginScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  const auto& names = LoginSceneNames();
  if (std::find(names.begin(), names.end(), scene) == names.end()) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  // The window outlives this call, so what it is built on is static instead of local.
  static const JobServices noServices;
  static RunState run;
  static SignedInSessionRecord& session = *new SignedInSessionRecord;  // the scene signs nobody in
  static const MachineFactsRecord facts;
  static const ProgramConfigRecord config;
  static SignInReturnOrigins& signInOrigins = *new SignInReturnOrigins;
  // The scene opens no other window and talks to no service: its start-up job is dropped.
  auto* frame = new CLoginFrame(noServices, run, session, WindowOpeners(), facts, config, signInOrigins,
                                [](std::function<void()>) {});
  // Only "login" passes 1; the other scenes pass 0 with the same text.
  frame->SetStartMessage(scene == "login" ? 1 : 0, "登录已过期, 请重新登录");
  // The style is 0, without WS_VISIBLE, so nothing appears until ShowWindow below, after the page
  // is set up.
  HWND hwnd = frame->Create(nullptr, "Vek scene: login", 0, 0, 0, 0, 0, 0);
  CPaintManagerUI& pm = frame->PaintManager();
  // Looks the control up inside the given page, because names such as "phone" occur in both
  // login_frame and reg_frame. A control that is not found is skipped silently.
  auto fill = [&pm](const char* page, const char* name, const char* text) {
    if (CControlUI* c = pm.FindSubControlByName(pm.FindControl(page), name)) c->SetText(text);
  };
  const char* rebind = "{f 141}<p 5>当前电脑为新设备,为了您的账号安全一个账号最多能在<c #FA4F4F>3</c>台常用设备上使用</p>{/f}";
  const char* limit =
      "<p 5><f 141>当前电脑为新设备,为了您的账号安全，一个账号最多能在<c #FA4F4F>3</c>台常用设备上使用。"
      "请使用已验证的设备登录。</f></p>";
  if (scene == "login") {
    fill("login_frame", "phone", "13800001111");
    fill("login_frame", "password", "secret1");
  } else if (scene == "login-register") {
    // As the register header brings it up.
    if (auto* header = static_cast<COptionUI*>(pm.FindControl("OpRegister"))) header->Selected(true, false);
    // The header's look is set by hand here, and ShowRegisterPage then switches the page itself.
    if (CControlUI* login = pm.FindControl("OpLogin")) login->SetAttribute("font", "261");
    if (CControlUI* reg = pm.FindControl("OpRegister")) reg->SetAttribute("font", "262");
    frame->ShowRegisterPage();
    fill("reg_frame", "phone", "13800001111");
    fill("reg_frame", "info", "该手机已被注册, 请更换手机号或{a jump_to_login}{c #1eb2ff}去登录{/c}{/a}");
  } else if (scene == "login-reset") {
    // The reset page uses reg_frame too, hence the same page name as in the register scene.
    frame->ShowResetPage();
    fill("reg_frame", "phone", "kid@example.cn");
    // A still picture of the wait after a code was sent: "42s" is plain text, and no countdown is
    // started here.
    if (CControlUI* button = pm.FindSubControlByName(pm.FindControl("reg_frame"), "get_code")) {
      button->SetText("42s");
      button->SetEnabled(false);
      button->SetAttribute("bordercolor", "#FFC1C1C1");
    }
    fill("reg_frame", "info", "{c #333333}邮件已发送， {/c}{a show_email_tip}没收到邮件？{/a}");
  } else if (scene == "login-risk") {
    frame->ShowRiskPage();
  } else if (scene == "login-rebind") {
    frame->ShowDeviceRebindPage();
    fill("device_rebind_frame", "remind_content", rebind);
  } else if (scene == "login-limit") {
    frame->ShowDeviceLimitPage();
    fill("device_exceed_frame", "remind_content", limit);
  } else if (scene == "login-email") {
    // The address is set before the tip is toggled. As config is static, it stays set for later
    // scenes of the same run.
    config.clientSettings.Update([](ClientSettingValues& v) { v.company_mail = "service@norvanevek.cn"; });
    frame->ShowResetPage();
    frame->ToggleEmailTip();
  } else if (scene == "login-edu") {
    frame->ShowEduChoicePage();
  } else if (scene == "login-edu-phone") {
    frame->ShowEduInvalidPhonePage("139****0000");
  }
  frame->CenterWindow();
  frame->ShowWindow(true, true);
  whenShown(hwnd);
  return true;
}
