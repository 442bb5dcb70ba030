// The base64 codec: measuring, padding, the trimming of blanks and line ends, and its errors.
#include <gtest/gtest.h>

#include <string>

#include "client/core/base64.h"

namespace {

// The counts cover each remainder of a division by three, and the empty input, which must still
// write the terminating zero.
TEST(Base64Test, EncodeOneTwoThreeBytesAndMeasure) {
  const unsigned char bytes[] = {'M', 'a', 'n'};
  struct Case {
    int count;
    const char* text;
  } cases[] = {{1, "TQ=="}, {2, "TWE="}, {3, "TWFu"}, {0, ""}};
  for (const Case& c : cases) {
    char out[16] = {};
    EXPECT_EQ(CBase64::Encode(bytes, c.count, out), static_cast<int>(std::string(c.text).size()));
    EXPECT_STREQ(out, c.text);
    // The measured length has to agree with the length of the text written above.
    EXPECT_EQ(CBase64::Encode(bytes, c.count, nullptr), (c.count + 2) / 3 * 4);
  }
  EXPECT_EQ(CBase64::Encode(nullptr, 1, nullptr), -1);
  EXPECT_EQ(CBase64::Encode(bytes, -1, nullptr), -1);
}

// Each row isolates one rule of Decode. In the row with the trailing dash, two leading blanks and
// the dash go, leaving "TWE=" and 2 bytes.
TEST(Base64Test, DecodeTrimsAndRefuses) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    std::string bytes;
  } cases[] = {
      {"plain", "TWFu", 3, "Man"},
      {"trailing line break", "TWFuTQ==\r\n", 4, "ManM"},
      {"leading blanks, trailing dash", " \tTWE=-", 2, "Ma"},
      {"five characters", "TWFuT", -2, ""},
      {"blank inside", "TW u", -2, ""},
      {"high byte", "TWF\xC3", -2, ""},
      {"fill after one character", "T===", -2, ""},
      {"fill ends the decoding", "TQ==TWFu", 1, "M"},
  };
  for (const Case& c : cases) {
    unsigned char out[16] = {};
    int n = CBase64::Decode(c.text.data(), static_cast<int>(c.text.size()), out);
    EXPECT_EQ(n, c.result) << c.name;
    // Error results are negative and must not be used as a string length.
    if (n > 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes) << c.name;
    }
  }
  // Nine characters less the line end leave eight, so 8 / 4 * 3 = 6.
  EXPECT_EQ(CBase64::Decode("TWFuTWFu\n", 9, nullptr), 6);  // measures the trimmed length
  EXPECT_EQ(CBase64::Decode(nullptr, 4, nullptr), -1);
  EXPECT_EQ(CBase64::Decode("TWFu", -1, nullptr), -1);
}

}  // namespace
