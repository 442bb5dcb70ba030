// Text, typed lists and script values of the browser layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/cef/cef_v8.h"

namespace {

TEST(CefStringText, RoundTripsUtf8ThroughUtf16AndReplacesBrokenInput) {
  struct Case {
    std::string in;
    std::u16string utf16;
    // Differs from in just for the broken inputs, where each malformed run comes back as the three
    // UTF-8 bytes of U+FFFD.
    std::string back;
  } cases[] = {
      {"", u"", ""},
      {"abc", u"abc", "abc"},
      {"听说", u"听说", "听说"},
      {"\xF0\x9F\x8E\xA4", u"\U0001F3A4", "\xF0\x9F\x8E\xA4"},           // outside the basic plane
      {"a\xFF" "b", u"a\uFFFDb", "a\xEF\xBF\xBD" "b"},                     // stray byte
      {"\xE5\x90", u"\uFFFD", "\xEF\xBF\xBD"},                             // truncated sequence
      {"\xC0\xAF", u"\uFFFD", "\xEF\xBF\xBD"},                             // overlong form
      {"\xED\xA0\x80", u"\uFFFD", "\xEF\xBF\xBD"},                         // encoded surrogate
  };
  for (const auto& c : cases) {
    CefString s(c.in);
    EXPECT_EQ(s.ToString16(), c.utf16) << c.in;
    EXPECT_EQ(s.ToString(), c.back) << c.in;
  }
  // This value enters as UTF-16, so the UTF-8 decoding above cannot have replaced it; the
  // replacement has to happen on the way out.
  EXPECT_EQ(CefString(std::u16string(1, u'\xD800')).ToString(), "\xEF\xBF\xBD") << "lone surrogate";
}

TEST(CefListValueTyped, ReadingAnotherKindOrPastTheEndGivesTheEmptyValue) {
  CefRefPtr<CefListValue> l = CefListValue::Create();
  l->SetSize(4);
  l->SetString(0, "x");
  l->SetInt(1, 7);
  l->SetDouble(2, 2.5);
  l->SetBool(3, true);
  EXPECT_EQ(l->GetType(0), VTYPE_STRING);
  EXPECT_EQ(l->GetInt(0), 0);
  EXPECT_EQ(l->GetString(1).ToString(), "");
  // An integer slot widens to double, so 7 reads as 7.0. The reverse does not hold: the 2.5 in
  // slot 2 reads as the integer 0 and is not truncated to 2.
  EXPECT_EQ(l->GetDouble(1), 7.0);
  EXPECT_EQ(l->GetInt(2), 0);
  EXPECT_EQ(l->GetString(3).ToString(), "");
  EXPECT_EQ(l->GetType(9), VTYPE_INVALID);
  EXPECT_EQ(l->GetString(9).ToString(), "");
  // Writing at index 6 of a four-slot list grows it to seven. The skipped slots 4 and 5 become
  // null, which differs from the invalid type reported past the end.
  l->SetString(6, "grows");
  EXPECT_EQ(l->GetSize(), 7u);
  EXPECT_EQ(l->GetType(5), VTYPE_NULL);

  CefRefPtr<CefListValue> copy = l->Copy();
  // Written after the copy was taken, so a copy that shared its slots with the source would show
  // the new text.
  l->SetString(0, "changed");
  EXPECT_EQ(copy->GetString(0).ToString(), "x");
}

TEST(CefV8ValueNumbers, WholeNumbersThatFit32BitsAreIntegers) {
  struct Case {
    double v;
    bool isInt;
    int asInt;
  } cases[] = {
      {0, true, 0},
      {-0.0, false, 0},
      {2147483647.0, true, 2147483647},
      {2147483648.0, false, 0},
      {-2147483648.0, true, -2147483647 - 1},
      {1.25, false, 0},
      {std::numeric_limits<double>::quiet_NaN(), false, 0},
      {std::numeric_limits<double>::infinity(), false, 0},
  };
  // Negative zero is no integer because an int would lose its sign, and 2147483648 is one past the
  // largest 32-bit value. Each value that fails IsInt reads as 0 through GetIntValue.
  for (const auto& c : cases) {
    CefRefPtr<CefV8Value> v = CefV8Value::CreateDouble(c.v);
    EXPECT_EQ(v->IsInt(), c.isInt) << c.v;
    // Holds for the integer cases too, so code that tells the two kinds apart must ask IsInt
    // before IsDouble.
    EXPECT_TRUE(v->IsDouble());
    EXPECT_EQ(v->GetIntValue(), c.asInt) << c.v;
    EXPECT_FALSE(v->IsString());
    EXPECT_EQ(v->GetStringValue().ToString(), "");
  }
}

TEST(CefV8ValueObjects, ReadOnlyPropertiesKeepTheirValueAndOnlyObjectsTakeProperties) {
  CefRefPtr<CefV8Value> o = CefV8Value::CreateObject();
  EXPECT_TRUE(o->SetValue("a", CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_READONLY));
  // The attribute stored by the first write decides: the second one asks for no restriction and is
  // still refused.
  EXPECT_FALSE(o->SetValue("a", CefV8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(o->GetValue("a")->GetIntValue(), 1);
  EXPECT_EQ(o->GetValue("missing"), nullptr);
  EXPECT_FALSE(CefV8Value::CreateString("s")->SetValue("a", CefV8Value::CreateNull(), V8_PROPERTY_ATTRIBUTE_NONE));
}

}  // namespace
