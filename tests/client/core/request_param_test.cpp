// Request parameter items by the value's kind, the JSON form of any value, the lenient JSON member
// readers and the window lookup by title.
#include "client/core/request_param.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <string>

#include "platform/win/window.h"

namespace {

TEST(RequestParamTest, ItemsByKindOfValue) {
  std::vector<CString> p;
  AddRequestParam(p, "n", 7);
  AddRequestParam(p, "n", 0.5);
  AddRequestParam(p, "n", 2.25f);
  AddRequestParam(p, "n", CString("文本"));
  AddRequestParam(p, "n", "lit");
  AddRequestParam(p, "n", std::string("std"));
  AddRequestParam(p, "n", -3L);
  // The JSON form whatever the value's kind; another type number gives the value's own form.
  AddRequestParam(p, "j", CString("{\"a\":1}"), kParamJson);
  AddRequestParam(p, "j", 5, kParamJson);
  AddRequestParam(p, "j", 1.5, 64);
  AddRequestParam(p, "t", 9, 16);
  const std::vector<std::string> expected = {
      std::string("n\x01" "7\x01" "8"),        std::string("n\x01" "0.5000\x01" "8"),
      std::string("n\x01" "2.2500\x01" "8"),   std::string("n\x01" "文本"),
      std::string("n\x01" "lit"),              std::string("n\x01" "std"),
      std::string("n\x01" "-3\x01" "8"),       std::string("j\x01{\"a\":1}\x01" "64"),
      std::string("j\x01" "5\x01" "64"),       std::string("j\x01" "1.5000\x01" "64"),
      std::string("t\x01" "9\x01" "8"),
  };
  ASSERT_EQ(p.size(), expected.size());
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].str(), expected[i]) << i;
}

TEST(RequestParamTest, JsonMembersAreReadLeniently) {
  cJSON* o = cJSON_Parse(R"({"Num":12.9,"s":"42","arr":[1],"neg":"-7x","t":true,"n":null})");
  ASSERT_NE(o, nullptr);
  struct Case {
    const char* name;
    const char* text;
    int number;
  } cases[] = {
      {"num", "12", 12},      // found ignoring case; a number's integer part
      {"s", "42", 42},        // a string as it is, its decimal value
      {"arr", "", 0},         // other kinds give nothing
      {"neg", "-7x", -7},
      {"t", "", 0},
      {"n", "", 0},
      {"missing", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonGetString(o, c.name), c.text) << c.name;
    EXPECT_EQ(JsonGetInt(o, c.name), c.number) << c.name;
  }
  EXPECT_EQ(JsonGetString(nullptr, "s"), "");
  EXPECT_EQ(JsonGetInt(nullptr, "s"), 0);
  cJSON_Delete(o);
}

TEST(RequestParamTest, WindowLookupByTitle) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "RequestParamTestWnd";
  ::RegisterClass(&wc);
  HWND w = ::CreateWindowEx(0, "RequestParamTestWnd", "VEKBannerly-test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindWndByTitle(nullptr, "VEKBannerly-test"), w);
  EXPECT_EQ(FindWndByTitle("RequestParamTestWnd", "VEKBannerly-test"), w);
  EXPECT_EQ(FindWndByTitle("OtherClass", "VEKBannerly-test"), nullptr);
  ::DestroyWindow(w);
  EXPECT_EQ(FindWndByTitle(nullptr, "VEKBannerly-test"), nullptr);
}

}  // namespace
