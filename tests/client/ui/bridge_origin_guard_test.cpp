// Which pages may call the sign-in bridge function and which may call the others.
#include "client/ui/bridge_origin_guard.h"
#include "client/ui/sign_in_return_origins.h"

#include <gtest/gtest.h>

namespace {

TEST(BridgeOriginGuard, OriginsKeepSchemeHostAndPortOnly) {
  struct Case {
    const char* address;
    const char* origin;
  } cases[] = {{"https://Web.Example.cn/edu/ext-login.html?region=vz", "https://web.example.cn"},
               {"http://127.0.0.1:8080/a#b", "http://127.0.0.1:8080"},
               {"https://user:pw@web.example.cn/x", "https://web.example.cn"},
               {"about:blank", ""},
               {"", ""},
               {"https:///nohost", ""}};
  for (const Case& c : cases) EXPECT_EQ(bridge_guard::OriginOf(c.address), c.origin) << c.address;
}

// Two conditions must hold together for EduExtLogin: the page's origin is in the set, and the
// window's name is CEduExtLoginFrame. Origins are compared whole, so a host that merely begins
// with web.example.cn, or the same host over http, does not match.
TEST(BridgeOriginGuard, SignInIsTakenOnlyFromTheReturnOriginInTheWebLoginWindow) {
  SignInReturnOrigins origins;
  // The address is given with its path and query, yet the first case passes with ?x=1 instead of
  // ?region=vz, because only the origin part takes part in the match.
  origins.Set({"https://web.example.cn/edu/ext-login.html?region=vz"});
  struct Case {
    const char* function;
    const char* page;
    const char* window;
    bool allowed;
  } cases[] = {
      {"EduExtLogin", "https://web.example.cn/edu/ext-login.html?x=1", "CEduExtLoginFrame", true},
      {"EduExtLogin", "https://web.example.cn/other", "NorvMainFrameWnd", false},      // another window
      {"EduExtLogin", "https://evil.example.cn/edu/ext-login.html", "CEduExtLoginFrame", false},
      {"EduExtLogin", "http://web.example.cn/edu/ext-login.html", "CEduExtLoginFrame", false},  // scheme
      {"EduExtLogin", "https://web.example.cn.evil.cn/", "CEduExtLoginFrame", false},
      {"EduExtLogin", "", "CEduExtLoginFrame", false},
      {"PcReg", "https://web.example.cn/edu/ext-login.html", "CEduExtLoginFrame", false},  // no other function
      {"PcReg", "https://pages.example.cn/reg", "NorvMainFrameWnd", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge_guard::Allow(&origins, c.function, c.page, c.window), c.allowed) << c.function << " " << c.page;
  }
  // Setting an empty list withdraws the origin accepted above, so the same object now refuses the
  // sign-in.
  origins.Set({});
  EXPECT_FALSE(bridge_guard::Allow(&origins, "EduExtLogin", "https://web.example.cn/", "CEduExtLoginFrame"));
  // A browser handed no origins takes a sign-in from no page and every other call from any.
  EXPECT_FALSE(bridge_guard::Allow(nullptr, "EduExtLogin", "https://web.example.cn/", "CEduExtLoginFrame"));
  EXPECT_TRUE(bridge_guard::Allow(nullptr, "PcReg", "https://web.example.cn/", "CEduExtLoginFrame"));
}

}  // namespace
