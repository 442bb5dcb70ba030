// The one base64 codec: encoding, the strict decoding of stored secrets and signatures, and the
// lenient decoding of what files and pages send (its trimming of blanks and line ends, the fill
// that ends it, and its refusals).
#include "platform/crypt/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64, EncodesAndStrictlyDecodes) {
  struct Case {
    const char* plain;
    const char* text;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
               {"Man", "TWFu"}};
  for (const Case& c : cases) {
    EXPECT_EQ(secret::Base64Encode(c.plain), c.text);
    std::string out;
    ASSERT_TRUE(secret::Base64Decode(c.text, &out)) << c.text;
    EXPECT_EQ(out, c.plain);
  }
  const std::string zeros(5, '\0');
  std::string out;
  ASSERT_TRUE(secret::Base64Decode(secret::Base64Encode(zeros), &out));
  EXPECT_EQ(out, zeros);
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "Z=g=", "Zm 9", "Zm9v\n", "===="}) {
    std::string stale = "stale";
    EXPECT_FALSE(secret::Base64Decode(bad, &stale)) << bad;
    EXPECT_TRUE(stale.empty());
  }
}

TEST(Base64, LenientDecodingTrimsAndRefuses) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"plain", "TWFu", true, "Man"},
      {"trailing line break", "TWFuTQ==\r\n", true, "ManM"},
      {"leading blanks, trailing dash", " \tTWE=-", true, "Ma"},
      {"empty", "", true, ""},
      {"five characters", "TWFuT", false, ""},
      {"blank inside", "TW u", false, ""},
      {"high byte", "TWF\xC3", false, ""},
      {"high byte first", "\xC3TWF", false, ""},
      {"fill after one character", "T===", false, ""},
      {"fill ends the decoding", "TQ==TWFu", true, "M"},
      {"fill in the third place", "TW=u", true, "M"},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(secret::Base64DecodeLenient(c.text, &out), c.ok) << c.name;
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

}  // namespace
