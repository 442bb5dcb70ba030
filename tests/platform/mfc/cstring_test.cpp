/*
 * Pins down the behaviour of CString as a byte string holding UTF-8: lengths and indexes count
 * bytes, while reversal moves whole characters. Each test builds its own strings, so the tests
 * share no state and can run in any order. Many cases sit in tables whose results are computed
 * while the table is built and compared in a loop afterwards. Out-of-range input is mostly clamped
 * or answered with -1 or an empty string; single-character access throws instead.
 */
#include "platform/mfc/cstring.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace {

TEST(CString, ConstructionAndAccess) {
  EXPECT_STREQ(CString().GetString(), "");
  // The cast picks the pointer constructor; a null pointer gives an empty string.
  EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_EQ(CString("abcdef", 3), "abc");
  EXPECT_EQ(CString("abc", -1), "");
  EXPECT_EQ(CString('x', 3), "xxx");
  EXPECT_EQ(CString(std::string("std")), "std");

  CString s = "héllo";  // UTF-8: é is two bytes
  // Bytes are counted: one for h, two for é and three for llo make 6.
  EXPECT_EQ(s.GetLength(), 6);
  EXPECT_EQ(s[0], 'h');
  // Reading at the index equal to the length yields the terminator, but writing there throws, as
  // the SetAt(6) check below shows.
  EXPECT_EQ(s.GetAt(6), '\0');
  s.SetAt(0, 'H');
  EXPECT_EQ(s, "Héllo");
  EXPECT_THROW(s.GetAt(7), std::out_of_range);
  EXPECT_THROW(s.GetAt(-1), std::out_of_range);
  EXPECT_THROW(s.SetAt(6, 'x'), std::out_of_range);
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, ConcatenationAllForms) {
  CString a = "ab";
  const char* c = "cd";
  EXPECT_EQ(a + a, "abab");
  EXPECT_EQ(a + c, "abcd");
  EXPECT_EQ(c + a, "cdab");
  EXPECT_EQ(a + 'z', "abz");
  EXPECT_EQ('z' + a, "zab");
  EXPECT_EQ(std::string("s") + a, "sab");
  a += "x";
  a += 'y';
  a += CString("z");
  // Appending null adds nothing, so the result holds just x, y and z after "ab".
  a += static_cast<const char*>(nullptr);
  EXPECT_EQ(a, "abxyz");
}

TEST(CString, ComparisonsAgreeWithByteOrder) {
  CString b = "b";
  EXPECT_TRUE(b == "b");
  EXPECT_TRUE("b" == b);
  EXPECT_TRUE(b != "a");
  EXPECT_TRUE(b > "a");
  EXPECT_TRUE("a" < b);
  EXPECT_TRUE(b <= CString("b"));
  EXPECT_TRUE(CString("ab") < CString("b"));
  EXPECT_TRUE(b == std::string("b"));
  EXPECT_TRUE(std::string("a") < b);
  // UTF-8 lead bytes sort after ASCII (unsigned comparison, as strcmp does).
  EXPECT_TRUE(CString("z") < CString("é"));
  EXPECT_LT(CString("abc").Compare("abd"), 0);
  EXPECT_EQ(CString("abc").Compare("abc"), 0);
  EXPECT_EQ(CString("HeLLo").CompareNoCase("hello"), 0);
  // With case folded the strings differ only in the last letter, and p sorts after o.
  EXPECT_GT(CString("hellp").CompareNoCase("HELLO"), 0);
  // Non-ASCII bytes are compared as they are.
  EXPECT_NE(CString("É").CompareNoCase("é"), 0);
  EXPECT_EQ(CString("abc").Collate("abc"), 0);
}

TEST(CString, FormatAnyLengthAndTextArguments) {
  CString s;
  s.Format("%d-%s-%.2f", 7, "x", 1.5);
  EXPECT_EQ(s, "7-x-1.50");

  // Text objects are passed as their character pointer.
  CString name = "名字";
  std::string other = "std";
  s.Format("[%s|%s|%s]", name, other, name.GetString());
  EXPECT_EQ(s, "[名字|std|名字]");

  std::string big(5000, 'q');
  s.Format("<%s>", big.c_str());
  // 5000 letters plus the two angle brackets give 5002, so long output is not cut.
  EXPECT_EQ(s.GetLength(), 5002);
  EXPECT_EQ(s.Mid(1, 5000), CString(big));

  s.AppendFormat("%c%03d", '#', 5);
  EXPECT_EQ(s.Right(4), "#005");

  // Formatting into itself reads the old value first.
  CString self = "abc";
  self.Format("%s%s", self, self);
  EXPECT_EQ(self, "abcabc");
}

TEST(CString, FindFamily) {
  // Positions are a0 ,1 b2 ;3 c4 ,5 b6 with length 7. An empty search text is found at the start
  // index, while a start beyond the end gives -1.
  const CString s = "a,b;c,b";
  struct Case {
    int got;
    int want;
  } cases[] = {
      {s.Find('b'), 2},         {s.Find('b', 3), 6},      {s.Find('x'), -1},
      {s.Find('a', 99), -1},    {s.Find('a', -1), -1},    {s.Find(",b"), 1},
      {s.Find(",b", 2), 5},     {s.Find("zz"), -1},       {s.Find("", 3), 3},
      {s.Find("a", 8), -1},     {s.ReverseFind('b'), 6},  {s.ReverseFind('q'), -1},
      {s.FindOneOf(";,"), 1},   {s.FindOneOf("xyz"), -1}, {s.FindOneOf(""), -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(CString, ExtractionClampsOutOfRange) {
  // A negative start counts as 0 with the count kept, so Mid(-3, 2) gives "he"; a negative count
  // gives an empty string.
  const CString s = "hello";
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Mid(1), "ello"},        {s.Mid(1, 3), "ell"},       {s.Mid(-3, 2), "he"},
      {s.Mid(3, 99), "lo"},      {s.Mid(5), ""},             {s.Mid(99), ""},
      {s.Mid(2, -1), ""},        {s.Left(2), "he"},          {s.Left(-1), ""},
      {s.Left(99), "hello"},     {s.Right(2), "lo"},         {s.Right(0), ""},
      {s.Right(99), "hello"},    {s.SpanIncluding("hel"), "hell"},
      {s.SpanIncluding("x"), ""}, {s.SpanExcluding("lo"), "he"},
      {s.SpanExcluding("z"), "hello"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(CString, TokenizeWalksTokensAndEndsWithMinusOne) {
  const CString s = ",,a,bb;;c,";
  int pos = 0;
  std::vector<std::string> tokens;
  // pos is both cursor and end mark. It must be tested after each call, because the call that
  // finds no further token returns an empty string and sets pos to -1.
  for (CString t = s.Tokenize(",;", pos); pos != -1; t = s.Tokenize(",;", pos)) tokens.emplace_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "bb", "c"}));
  EXPECT_EQ(pos, -1);

  pos = 99;
  EXPECT_TRUE(s.Tokenize(",", pos).IsEmpty());
  EXPECT_EQ(pos, -1);
  pos = 0;
  EXPECT_TRUE(CString(",,,").Tokenize(",", pos).IsEmpty());
  EXPECT_EQ(pos, -1);
}

TEST(CString, EditingReturnsCountsAndLengths) {
  CString s = "a.b.c";
  EXPECT_EQ(s.Replace('.', '/'), 2);
  EXPECT_EQ(s, "a/b/c");
  // Replacing a character by itself reports 0, although two slashes are present.
  EXPECT_EQ(s.Replace('/', '/'), 0);
  EXPECT_EQ(s.Replace("/", "::"), 2);
  EXPECT_EQ(s, "a::b::c");
  EXPECT_EQ(s.Replace("::", ""), 2);
  EXPECT_EQ(s, "abc");
  // An empty search text matches nowhere and leaves the string alone.
  EXPECT_EQ(s.Replace("", "x"), 0);
  EXPECT_EQ(s.Replace("zz", "x"), 0);
  CString overlap = "aaa";
  EXPECT_EQ(overlap.Replace("aa", "b"), 1);  // left to right, non-overlapping
  EXPECT_EQ(overlap, "ba");
  CString grow = "'x'";
  EXPECT_EQ(grow.Replace("'", "\\'"), 2);
  EXPECT_EQ(grow, "\\'x\\'");

  CString r = "banana";
  EXPECT_EQ(r.Remove('a'), 3);
  EXPECT_EQ(r, "bnn");

  CString ins = "ac";
  EXPECT_EQ(ins.Insert(1, 'b'), 3);
  // Insert clamps the index to the string's ends and returns the new length: "abc" becomes "<abc"
  // (4), then "<abc>" (5).
  EXPECT_EQ(ins.Insert(-5, "<"), 4);
  EXPECT_EQ(ins.Insert(99, ">"), 5);
  EXPECT_EQ(ins, "<abc>");

  CString del = "abcdef";
  // Delete returns the remaining length: "acdef" (5), then "ac" (2). An index past the end removes
  // nothing, and -1 counts as 0, leaving "c".
  EXPECT_EQ(del.Delete(1), 5);
  EXPECT_EQ(del.Delete(2, 99), 2);
  EXPECT_EQ(del, "ac");
  EXPECT_EQ(del.Delete(5, 1), 2);
  EXPECT_EQ(del.Delete(-1, 1), 1);
  EXPECT_EQ(del, "c");
}

TEST(CString, TrimForms) {
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {CString(" \t a b \r\n").Trim(), "a b"},
      {CString("  a  ").TrimLeft(), "a  "},
      {CString("  a  ").TrimRight(), "  a"},
      {CString("xxaxx").Trim('x'), "a"},
      {CString("xxaxx").TrimLeft('x'), "axx"},
      {CString("-=a=-").Trim("-="), "a"},
      {CString("-=a=-").TrimRight("-="), "-=a"},
      {CString("   ").Trim(), ""},
      {CString("\xE3\x80\x80" "a").Trim(), "\xE3\x80\x80" "a"},  // only ASCII blanks count
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(CString, CaseMappingAndReverseKeepUtf8Intact) {
  CString s = "AbÉ中z";
  // Each mapping runs on a fresh copy, so s stays the same input for all three checks.
  EXPECT_EQ(CString(s).MakeLower(), "abÉ中z");
  EXPECT_EQ(CString(s).MakeUpper(), "ABÉ中Z");
  EXPECT_EQ(CString(s).MakeReverse(), "z中ÉbA");
  EXPECT_EQ(CString("").MakeReverse(), "");
  EXPECT_EQ(CString("ab😀").MakeReverse(), "😀ba");
  // A stray continuation byte is kept as a single character.
  EXPECT_EQ(CString("a\x80" "b").MakeReverse(), "b\x80" "a");
}

TEST(CString, BufferWriteAndRelease) {
  CString s = "ab";
  char* p = s.GetBuffer(10);
  // GetBuffer(10) gives room for ten characters plus the terminator, hence the size 11.
  std::snprintf(p, 11, "%s", "0123456");
  // Without an argument the length is taken from the first NUL, here 7.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "0123456");

  // The length is cut to 3, leaving "012"; writing x over the first byte gives "x12".
  p = s.GetBufferSetLength(3);
  p[0] = 'x';
  s.ReleaseBuffer();
  EXPECT_EQ(s, "x12");

  p = s.GetBuffer();
  s.ReleaseBuffer(1);
  EXPECT_EQ(s, "x");
  s.ReleaseBuffer(50);  // longer than the buffer: unchanged
  EXPECT_EQ(s, "x");
}

TEST(CString, HashAndStream) {
  std::unordered_set<CString> set{CString("a"), CString("b"), CString("a")};
  // Equal text must hash and compare alike, so the second "a" is not stored.
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(set.count(CString("b")), 1u);
  std::ostringstream out;
  out << CString("x") << 1;
  EXPECT_EQ(out.str(), "x1");
}

}  // namespace
