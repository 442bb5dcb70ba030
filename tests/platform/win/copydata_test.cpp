// Text messages by WM_COPYDATA: the size the sender gives, the zeros after the text, and what the
// reader takes from payloads with and without a NUL.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/copydata.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

// Sends texts of 0, 1 and 100 characters to a window that records what arrives. A text of length 1
// travels as 3 bytes, x and two zeros; one of length 100 as 201.
TEST(CopyData, SenderGivesTwiceTheLengthPlusOneOverZeros) {
  DWORD seenSize = 0;
  std::string seenBytes;
  // Starts at a value other than the expected 0, so the check passes only if a message set it.
  ULONG_PTR seenTag = 99;
  wintest::Handler fn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_COPYDATA) {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      seenSize = cds->cbData;
      seenTag = cds->dwData;
      // The bytes are copied here because WM_COPYDATA data is valid only while the message is
      // handled.
      seenBytes.assign(static_cast<const char*>(cds->lpData), cds->cbData);
      // A distinctive answer, which SendCopyDataText must hand back to its caller.
      return 7;
    }
    return DefWindowProc(h, m, w, l);
  };
  HWND hwnd = wintest::MakeWindow(&fn);
  ASSERT_NE(hwnd, nullptr);
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'x');
    EXPECT_EQ(win::SendCopyDataText(hwnd, text), 7);
    EXPECT_EQ(seenSize, 2 * length + 1);
    EXPECT_EQ(seenTag, 0u);
    EXPECT_EQ(seenBytes.substr(0, length), text);
    EXPECT_EQ(seenBytes.substr(length), std::string(length + 1, '\0'));
  }
  DestroyWindow(hwnd);
}

TEST(CopyData, ReaderStopsAtTheFirstNulOrAtTheSize) {
  struct Case {
    const char* what;
    std::string bytes;
    // The size is kept apart from the string, so a row can announce less than it holds: 4 of
    // "abcdef" must read as "abcd".
    DWORD size;
    std::string text;
  };
  // In the first row 7 characters of text and 4 zeros make 11 bytes.
  const Case cases[] = {
      {"text and zeros", std::string("{\"a\":1}\0\0\0\0", 11), 11, "{\"a\":1}"},
      {"NUL in the middle", std::string("ab\0cd", 5), 5, "ab"},
      {"no NUL: cut at the size", "abcdef", 4, "abcd"},
      {"whole payload without NUL", "abc", 3, "abc"},
      {"empty", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COPYDATASTRUCT cds;
    cds.cbData = c.size;
    cds.lpData = const_cast<char*>(c.bytes.data());
    EXPECT_EQ(win::CopyDataText(&cds), c.text);
  }
  EXPECT_EQ(win::CopyDataText(nullptr), "");
  COPYDATASTRUCT none;
  none.cbData = 5;
  EXPECT_EQ(win::CopyDataText(&none), "");
}

TEST(CopyData, WideReaderTakesWholeUnitsUpToTheFirstNul) {
  const std::u16string text = u"ab\u5e7fc";
  struct Case {
    const char* what;
    std::u16string units;
    // Counted in bytes, two to a unit. Seven units give 14; 6 bytes hold three units; 5 bytes hold
    // two, and the odd byte is dropped.
    DWORD size;
    std::u16string read;
  } cases[] = {
      {"text and a NUL", text + u'\0' + u"zz", 14, text},
      {"no NUL: cut at the size", text, 6, u"ab\u5e7f"},
      {"half a unit is not read", text, 5, u"ab"},
      {"empty", u"", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COPYDATASTRUCT cds;
    cds.cbData = c.size;
    cds.lpData = const_cast<char16_t*>(c.units.data());
    EXPECT_EQ(win::CopyDataWideText(&cds), c.read);
  }
  EXPECT_EQ(win::CopyDataWideText(nullptr), u"");
}

}  // namespace
