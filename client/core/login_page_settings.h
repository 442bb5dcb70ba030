#pragma once
// The addresses and names of the login window's outside pages: the education clouds' sign-in
// pages and the product web site's phone help page. The defaults are the shipped ones; a member
// of the run's configuration (ProgramConfig::loginPages), read as a copy by the login window it
// is handed to; tests and the scene program point them at their local pages.
#include <string>

#include "client/core/service_hosts.h"

struct LoginPageSettings {
  // Sign-in page of the education platform (region 0: production and test host; region 1 uses
  // the production page with its own parameters, and in the test environment a login proxy of
  // its own that takes "source" and "destAppId").
  std::string eduLoginProduction = "https://sso.eduyun-platform.cn/sso/login";
  std::string eduLoginTest = "https://sso-test.eduyun-platform.cn/sso/login";
  std::string eduRegion1Proxy = "https://login-proxy-test.kq-edu.cn/proxy";
  std::string eduProxyAppId = "vekstudyPC";
  // The page the education platform returns to, and its view configuration (both sent base64).
  std::string eduNextPage[2] = {"https://web.norvanevek.cn/edu/ext-login.html?region=vz",
                                "https://web.norvanevek.cn/edu/ext-login.html?region=kq"};
  std::string eduCustomConfig = R"({"hideRegister":1,"hideForget":1,"hideQrCode":1,"needTicket":1})";
  std::string regionName[2] = {"智慧教育云平台", "区域教育云平台"};
  // The phone help page "home/Erephone.html" of the product web site.
  std::string webHostProduction = kDefaultWebSiteHost;
  std::string webHostTest = kDefaultWebSiteTestHost;
};
