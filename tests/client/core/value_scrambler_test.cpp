/*
 * These tests pin down a stored text format: a fixed eight-character marker followed by the base64
 * of the value XORed with a repeating key. They take the format apart with the XOR and base64
 * helpers, then run values through scrambling and unscrambling, and finally feed in texts that
 * carry no marker or a broken tail. The key is state shared by all the static calls, so the test
 * that replaces it has to put the first key back before it ends.
 */
#include "client/core/base64_text.h"
#include "client/core/value_scrambler.h"
// The stored-value scrambler: round trips, the marker rules and malformed stored values.
#include <gtest/gtest.h>

#include <string>


namespace {

CString Bytes(const std::string& s) { return CString(s); }

// The key 01 03 repeats over five bytes: 01^01=00, 02^03=01, 03^01=02, 04^03=07, 05^01=04. An
// empty key leaves the data as it is. The explicit lengths are needed because a literal holding a
// zero byte would otherwise be cut there.
TEST(ScramblerTest, XorKeepsLengthRepeatsKeyAndKeepsZeroBytes) {
  struct Case {
    std::string data, key, expected;
  } cases[] = {
      {"", "k", ""},
      {"abc", "", ""},
      {std::string("\x01\x02\x03\x04\x05", 5), std::string("\x01\x03", 2), std::string("\x00\x01\x02\x07\x04", 5)},
      {"AAAA", "A", std::string(4, '\0')},
  };
  for (const auto& c : cases) {
    CString out = ValueScrambler::XorWithKey(Bytes(c.data), Bytes(c.key));
    EXPECT_EQ(out.str(), c.expected) << "data length " << c.data.size() << " key " << c.key;
  }
}

TEST(ScramblerTest, ScrambledFormIsMarkerThenBase64OfXor) {
  const CString key = ValueScrambler::GetScrambleKey();
  // The round-trip test below counts on this length when it picks position 65 to reach the key's
  // second pass.
  ASSERT_EQ(key.GetLength(), 60);
  CString scrambled = ValueScrambler::ScrambleValue("13800000000");
  ASSERT_EQ(scrambled.Left(8), CString("YFgES393"));
  int count = 0;
  CString raw = Base64Text::Base64DecodeToString(scrambled.Mid(8), count);
  // Eleven characters give eleven raw bytes, since XOR keeps the length; applying the same key
  // again restores the text.
  EXPECT_EQ(count, 11);
  EXPECT_EQ(ValueScrambler::XorWithKey(raw, key), CString("13800000000"));
}

TEST(ScramblerTest, RoundTrips) {
  const std::string key = ValueScrambler::GetScrambleKey().str();
  std::string seventy, oneThirty;
  // With a 60-byte key, 70 characters wrap the key once and 130 wrap it twice.
  for (int i = 0; i < 70; ++i) seventy += static_cast<char>('a' + i % 26);
  for (int i = 0; i < 130; ++i) oneThirty += static_cast<char>('0' + i % 10);
  // Characters equal to the key at their positions (0, 5 and past the key's length) XOR to 0.
  std::string zeroBytes = "x" + std::string(70, 'z');
  zeroBytes[0] = key[0];
  zeroBytes[5] = key[5];
  // Position 65 is XORed with key[65 % 60], which is key[5].
  zeroBytes[65] = key[5];
  // The last two come close to the marker: one is a character short, the other differs in case.
  // Taken for scrambled text, they would come back unchanged and fail the inequality check.
  const std::string values[] = {"1", "user_42", "张三 李四", seventy, oneThirty, zeroBytes, "YFgES39", "yfges393abc"};
  for (const auto& v : values) {
    CString scrambled = ValueScrambler::ScrambleValue(Bytes(v));
    EXPECT_NE(scrambled.str(), v);
    EXPECT_EQ(ValueScrambler::UnscrambleValue(scrambled).str(), v) << v;
  }
}

TEST(ScramblerTest, MarkerRules) {
  // Already scrambled: unchanged.
  CString once = ValueScrambler::ScrambleValue("secret-ish");
  EXPECT_EQ(ValueScrambler::ScrambleValue(once), once);
  // The marker alone is not longer than the marker: it is scrambled like any text.
  CString marker = ValueScrambler::ScrambleValue("YFgES393");
  EXPECT_NE(marker, CString("YFgES393"));
  EXPECT_EQ(ValueScrambler::UnscrambleValue(marker), CString("YFgES393"));
  // Plain values (older versions) come back unchanged.
  for (const char* plain : {"", "plain value", "YFgES393", "yFgES393QUJD"}) {
    EXPECT_EQ(ValueScrambler::UnscrambleValue(plain), CString(plain)) << plain;
  }
}

TEST(ScramblerTest, MalformedScrambledValueIsReturnedUnchanged) {
  // In turn: characters outside the base64 alphabet, a tail of three characters where groups have
  // four, and padding with no data. The marker stays on the returned text.
  for (const char* bad : {"YFgES393!!not base64!!", "YFgES393abc", "YFgES393===="}) {
    EXPECT_EQ(ValueScrambler::UnscrambleValue(bad), CString(bad)) << bad;
  }
}

TEST(ScramblerTest, IsScrambledStripsOnlyWhenAsked) {
  CString value = "YFgES393QUJD";
  EXPECT_TRUE(ValueScrambler::IsScrambled(value, false));
  EXPECT_EQ(value, CString("YFgES393QUJD"));
  // With true, the marker is cut from the caller's own variable, so the text left is bare base64.
  EXPECT_TRUE(ValueScrambler::IsScrambled(value, true));
  EXPECT_EQ(value, CString("QUJD"));
  CString shortValue = "YFgES393";
  EXPECT_FALSE(ValueScrambler::IsScrambled(shortValue, true));
  EXPECT_EQ(shortValue, CString("YFgES393"));
  CString otherCase = "yfges393QUJD";
  EXPECT_FALSE(ValueScrambler::IsScrambled(otherCase, true));
}

TEST(ScramblerTest, KeySettingReplacesTheKeyAndRefusesEmpty) {
  const CString original = ValueScrambler::GetScrambleKey();
  // An empty key would make the XOR a no-op, so the call is ignored and the former key stays.
  ValueScrambler::SetScrambleKey("");
  EXPECT_EQ(ValueScrambler::GetScrambleKey(), original);
  ValueScrambler::SetScrambleKey("K");
  // "A" ^ "K" = 0x0A -> base64 "Cg==".
  EXPECT_EQ(ValueScrambler::ScrambleValue("A"), CString("YFgES393Cg=="));
  // Later tests in the same process would otherwise run with the one-letter key.
  ValueScrambler::SetScrambleKey(original);
  EXPECT_EQ(ValueScrambler::UnscrambleValue(ValueScrambler::ScrambleValue("A")), CString("A"));
}

}  // namespace
