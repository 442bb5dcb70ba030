/*
 * Tests of the pronunciation dictionary LmDict, which is filled from a text, from a memory blob or
 * by appending words, and is written back as a blob. New words get their ids after five built-in
 * ones, and the tests look at ids, pronunciation records and raw blob bytes. A dictionary needs a
 * mapped phone table before it can load, and loaded tables before it can be sized or appended to.
 * Refused appends and damaged blobs have to leave the loaded tables as they were. Return codes are
 * compared as plain numbers, and messages are read from captured standard output.
 */
#include "engine/trellis/lm_dict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/engine/trellis/testutil/cmu_model_test.h"

namespace trellisres {
namespace {

using trellis_fixture::AcFixture;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class LmDictTest : public trellis_fixture::CmuModelTest {
 protected:
  // Loads `text` from a file; the messages printed go to `out`.
  int32_t load_text(LmDict& d, const std::string& text, std::string* out = nullptr) {
    // The same file is rewritten on each call, so a test can load several texts in turn.
    const std::string path = dir_ / "dict.txt";
    testutil::WriteText(path, text);
    // gtest allows one stdout capture at a time, so load_text must not be called while a test has
    // its own capture open.
    CaptureStdout();
    const int32_t rc = d.LoadFromTextFile(path.c_str());
    const std::string printed = GetCapturedStdout();
    if (out) *out = printed;
    return rc;
  }
  // Asks for the size first and hands over a buffer of exactly that size; one byte less would be
  // refused with 516. EXPECT is used because ASSERT needs a function that returns void.
  static std::vector<uint8_t> blob(LmDict& d, int32_t form) {
    int32_t size = 0;
    EXPECT_EQ(d.GetMemorySize(form, &size), 0);
    std::vector<uint8_t> b(size);
    EXPECT_EQ(d.SaveToMemory(b.data(), size, form), 0);
    return b;
  }
};

// The constructor has no return code: a bad phone table shows in ready() and in a printed message,
// so each construction that should fail is wrapped in a capture.
TEST_F(LmDictTest, PhoneTableMustMap) {
  EXPECT_TRUE(LmDict(&model_->phones).ready());
  std::string printed;
  CaptureStdout();
  LmDict none(nullptr);
  printed = GetCapturedStdout();
  EXPECT_FALSE(none.ready());
  EXPECT_NE(printed.find("LmDict::ConstructPhone2IDMap ac res is NULL!"), std::string::npos);

  // Both rows hold the same name, so a name no longer leads to one id. The message is about the
  // name, not about the count of 2.
  char names[2][26] = {"A", "A"};
  trvd::AcPhoneTable dup{2, model_->phones.tri_map, names};
  CaptureStdout();
  LmDict twice(&dup);
  printed = GetCapturedStdout();
  EXPECT_FALSE(twice.ready());
  EXPECT_NE(printed.find("something wrong with the phone name"), std::string::npos);
  // The real names and map are passed along, so the count alone decides the refusal.
  for (int32_t count : {0, 93}) {
    trvd::AcPhoneTable bad{count, model_->phones.tri_map, model_->phones.names};
    CaptureStdout();
    LmDict d(&bad);
    printed = GetCapturedStdout();
    EXPECT_FALSE(d.ready()) << count;
    EXPECT_NE(printed.find("phone count is invalid"), std::string::npos);
  }
  // A dictionary without its phone map reads nothing.
  EXPECT_EQ(load_text(twice, "cat K AE T\n"), 1);
  // The two unready objects fail differently: a table that did not map gives 1, no table at all
  // gives 1025 and a message.
  EXPECT_EQ(load_text(none, "cat K AE T\n", &printed), 1025);
  EXPECT_NE(printed.find("LmDict::LoadFromTextFile Cannot find ac phone res!"), std::string::npos);
}

TEST_F(LmDictTest, TextEdgeCases) {
  // Both counts include the five built-in entries: one new word gives 6 and 6, and a second
  // pronunciation of it 6 and 7. Lines for "<s>" and "</s>" add nothing. An empty `printed`
  // matches any output, because find("") returns 0.
  struct Case {
    const char* text;
    int32_t rc;
    int32_t words, prns;
    const char* printed;
  } cases[] = {
      {"", 0, 5, 5, ""},
      {"<s> sil\n</s> sil\n\n", 0, 5, 5, ""},
      {"\r\n  cat\tK AE  T \r\n\n", 0, 6, 6, ""},
      {"cat K AE T\ncat K AE D\n", 0, 6, 7, ""},
      {"cat K AE T\ndog\n", -1, 0, 0, "LmDict::ReadTextWord Read line \"dog\" failed!"},
      {"cat K XX T\n", -1, 0, 0, "LmDict::ReadTextWord Phone \"XX\" is illegal at word \"cat\"!"},
      {"sil sil\n", -1, 0, 0, "LmDict::ReadTextWord word \"sil\" is reserved!"},
      {"-sp- sil\n", -1, 0, 0, "LmDict::ReadTextWord word \"-sp-\" is reserved!"},
  };
  for (const Case& c : cases) {
    LmDict d(&model_->phones);
    std::string printed;
    EXPECT_EQ(load_text(d, c.text, &printed), c.rc) << c.text;
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    // One unusable line fails the whole load, even after a good line as in the "dog" row. The
    // loader then adds its own message, with -1 shown as 32-bit hex.
    if (c.rc != 0) {
      EXPECT_NE(printed.find("LmDict::LoadFromTextFile ReadTextWord failed! ERR[0xffffffff]"), std::string::npos);
      continue;
    }
    EXPECT_EQ(d.word_count(), c.words) << c.text;
    EXPECT_EQ(d.prn_count(), c.prns) << c.text;
    if (c.words == 5) {
      // No word lines: an empty name pool and a first-phone list of "sil" alone.
      const std::vector<uint8_t> b = blob(d, 0);
      // h[5] is the name pool size in bytes, h[6] the offset of the first-phone list and h[7] its
      // size in bytes, so 2 means a single int16 id. Built-in names take no room in the pool.
      const int32_t* h = reinterpret_cast<const int32_t*>(b.data());
      EXPECT_EQ(h[5], 0);
      ASSERT_EQ(h[7], 2);
      EXPECT_EQ(trvd::rd<int16_t>(b.data() + h[6], 0), ph("sil"));
    }
  }
}

// The code tells how far the load got: 515 for a null path, 769 when opening fails, 770 when
// opening works but reading does not.
TEST_F(LmDictTest, FileErrors) {
  LmDict d(&model_->phones);
  EXPECT_EQ(d.LoadFromTextFile(nullptr), 515);
  CaptureStdout();
  EXPECT_EQ(d.LoadFromTextFile((dir_ / "none.txt").c_str()), 769);
  EXPECT_NE(GetCapturedStdout().find("LmDict::LoadFromTextFile Cannot open file - "), std::string::npos);
  CaptureStdout();
  EXPECT_EQ(d.LoadFromTextFile(dir_.path().c_str()), 770);  // a folder opens but does not read
  GetCapturedStdout();
}

TEST_F(LmDictTest, TextTablesGroupPronunciationsByWord) {
  LmDict d(&model_->phones);
  // "cat" comes back after "dog": its second pronunciation still follows its first.
  ASSERT_EQ(load_text(d, "cat K AE T\ndog D AO G\ncat K AA T\na AH\n"), 0);
  // Ids follow first appearance: "cat" 5, "dog" 6, "a" 7. That makes 5 + 3 words and 5 + 4
  // pronunciations.
  ASSERT_EQ(d.word_count(), 8);
  ASSERT_EQ(d.prn_count(), 9);
  EXPECT_EQ(d.word_id("cat"), 5);
  EXPECT_EQ(d.word_id("dog"), 6);
  EXPECT_EQ(d.word_id("<s>"), 3);
  EXPECT_EQ(d.word_id("</s>"), 4);
  EXPECT_EQ(d.word_id("sil"), -1);  // only a blob load knows the built-in names
  EXPECT_EQ(d.word_name(6), "dog");
  const int32_t want_word[] = {5, 5, 6, 7};
  const std::vector<std::vector<int16_t>> want_phones = {
      {ph("K"), ph("AE"), ph("T")}, {ph("K"), ph("AA"), ph("T")}, {ph("D"), ph("AO"), ph("G")}, {ph("AH")}};
  // phone_pos points into one id list shared by all pronunciations. The lengths 3, 3, 3 and 1 give
  // the positions 0, 3, 6 and 9, and leave pos at 10.
  int32_t pos = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const trvd::WordPrnInfo* p = d.prn(5 + i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->word_id, want_word[i]);
    // A text load sets both fields to -1, whereas Append leaves 0 in leaf.
    EXPECT_EQ(p->leaf, -1);
    EXPECT_EQ(p->look_ahead, -1);
    EXPECT_EQ(d.prn_phone_ids(5 + i), want_phones[i]);
    EXPECT_EQ(d.prn_phones(5 + i)->phone_pos, pos);
    EXPECT_EQ(p->first_phone, want_phones[i].front());
    EXPECT_EQ(p->last_phone, want_phones[i].back());
    pos += static_cast<int32_t>(want_phones[i].size());
  }
  // Valid indexes run from 0 to 8 here; the neighbours on both sides give null rather than a
  // pointer outside the table.
  EXPECT_EQ(d.prn(9), nullptr);
  EXPECT_EQ(d.prn(-1), nullptr);
  // The built-in "sil" pronunciation.
  EXPECT_EQ(d.prn(1)->word_id, 1);
  EXPECT_EQ(d.prn(1)->first_phone, ph("sil"));

  // Form 0: the first-phone list starts with "sil", then first phones in order of occurrence.
  const std::vector<uint8_t> b = blob(d, 0);
  const int32_t* h = reinterpret_cast<const int32_t*>(b.data());
  EXPECT_EQ(h[5], 7);  // "catdoga"
  // The ten ids are those of the text words alone; the built-in pronunciations add none to the
  // list.
  EXPECT_EQ(h[10], pos);
  // "K" starts two pronunciations but is listed once, so four ids of 2 bytes make 8 bytes.
  ASSERT_EQ(h[7], 2 * 4);
  const std::vector<int16_t> first = {ph("sil"), ph("K"), ph("D"), ph("AH")};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(trvd::rd<int16_t>(b.data() + h[6], i), first[i]);
  // first_prn counts from the first pronunciation after the built-in ones: "cat" has 0 and sits at
  // prn(5), "dog" has 2 and sits at prn(7). The word array starts at byte 44, right behind the
  // header.
  const auto cat = trvd::rd<trvd::WordInfo>(b.data() + 44, 5);
  EXPECT_EQ(cat.first_prn, 0);
  EXPECT_EQ(cat.prn_count, 2);
  EXPECT_EQ(trvd::rd<trvd::WordInfo>(b.data() + 44, 6).first_prn, 2);
}

TEST_F(LmDictTest, BlobFormsAndRoundTrip) {
  LmDict d(&model_->phones);
  int32_t size = 0;
  CaptureStdout();
  EXPECT_EQ(d.GetMemorySize(0, &size), 1026);  // nothing loaded yet
  EXPECT_NE(GetCapturedStdout().find("m_pWordInfoPool,m_pWordPrnInfoPool,m_pcWordNamePool is NULL!"),
            std::string::npos);
  ASSERT_EQ(load_text(d, trellis_fixture::dict50()), 0);
  // Five built-in entries are in both counts, so the text brings 50 words and 52 pronunciations.
  EXPECT_EQ(d.word_count(), 55);
  EXPECT_EQ(d.prn_count(), 57);
  const std::vector<uint8_t> full = blob(d, 0);
  const std::vector<uint8_t> dec = blob(d, 1);
  const int32_t* h = reinterpret_cast<const int32_t*>(full.data());
  // Form 0 has a header of eleven int32, then without gaps: words of 12 bytes, pronunciations of
  // 16, the names, phone records of 12, phone ids of 2 and the first phones. The names are not
  // padded, so what follows them can start at any byte offset.
  EXPECT_EQ(static_cast<int64_t>(full.size()), trvd::dict_blob_size(55, 57, h[5], h[10], h[7] / 2));
  EXPECT_EQ(h[1], 44);
  EXPECT_EQ(h[3], 44 + 12 * 55);
  EXPECT_EQ(h[4], h[3] + 16 * 57);
  EXPECT_EQ(h[8], h[4] + h[5]);
  EXPECT_EQ(h[9], h[8] + 12 * 57);
  EXPECT_EQ(h[6], h[9] + 2 * h[10]);
  // The decoder form: the same word, pronunciation and name arrays, then the first phones.
  const int32_t* g = reinterpret_cast<const int32_t*>(dec.data());
  EXPECT_EQ(g[1], 32);
  EXPECT_EQ(g[6], g[4] + g[5]);
  // Form 1 has a header of eight int32 and leaves out the phone records and the phone id list.
  EXPECT_EQ(static_cast<int64_t>(dec.size()), 32 + 12 * 55 + 16 * 57 + g[5] + g[7]);
  // Starting behind the two headers, one compare covers words, pronunciations and names together.
  EXPECT_EQ(std::memcmp(dec.data() + 32, full.data() + 44, g[6] - 32), 0);
  EXPECT_EQ(std::memcmp(dec.data() + g[6], full.data() + h[6], g[7]), 0);

  LmDict back(&model_->phones);
  ASSERT_EQ(back.LoadFromMemory(full.data(), static_cast<int32_t>(full.size())), 0);
  // Equal bytes after load and save show that no table was lost or reordered on the way.
  EXPECT_EQ(blob(back, 0), full);
  EXPECT_EQ(back.word_id("sil"), 1);
  EXPECT_EQ(back.word_id("-sp-"), 2);
  EXPECT_EQ(back.word_id("usual"), d.word_id("usual"));

  // Other forms have no size and write nothing; a short buffer is refused with the size.
  EXPECT_EQ(d.GetMemorySize(7, &size), 0);
  EXPECT_EQ(size, 0);
  uint8_t one = 0xAB;
  EXPECT_EQ(d.SaveToMemory(&one, 1, 7), 0);
  EXPECT_EQ(one, 0xAB);
  EXPECT_EQ(d.SaveToMemory(nullptr, 100, 0), 515);
  std::vector<uint8_t> small(full.size() - 1);
  CaptureStdout();
  EXPECT_EQ(d.SaveToMemory(small.data(), static_cast<int32_t>(small.size()), 0), 516);
  EXPECT_NE(GetCapturedStdout().find("need " + std::to_string(full.size()) + " byte!"), std::string::npos);
}

TEST_F(LmDictTest, AppendWords) {
  LmDict d(&model_->phones);
  bool added = true;
  // Append takes the pronunciations as slots of 768 bytes, one phone string in each.
  std::vector<char> slot(768, '\0');
  std::strcpy(slot.data(), "K AE T");
  EXPECT_EQ(d.Append("cat", slot.data(), 1, &added), 1026);  // nothing loaded to append to
  ASSERT_EQ(load_text(d, "dog D AO G\n"), 0);
  const std::vector<uint8_t> before = blob(d, 0);

  // Unusable arguments give 3, unusable phones -1. The message depends on the place: "K AE XX"
  // fails the check of first and last phone, "K XX T" that of the inner ones. In the last row the
  // first pronunciation is good, so nothing of it may remain when the second fails.
  struct Bad {
    const char* word;
    std::vector<const char*> prns;
    int32_t count;
    int32_t rc;
    const char* printed;
  } bad[] = {
      {"cat", {"K AE T"}, 0, 3, ""},
      {"cat", {"K AE T"}, 21, 3, ""},
      {"", {"K AE T"}, 1, 3, ""},
      {"cat", {" \t "}, 1, -1, "LmDict::Append phone is empty for \"cat -  \t \"!"},
      {"cat", {"K AE XX"}, 1, -1, "1st phone id or last phone id is invalid! - \"cat\""},
      {"cat", {"K XX T"}, 1, -1, "LmDict::Append the phone \"XX\" id is invalid"},
      {"cat", {"K AE T", "K XX T"}, 2, -1, "the phone \"XX\" id is invalid"},
  };
  for (const Bad& c : bad) {
    // There are 21 slots, so that the refused count of 21 still describes memory that exists.
    std::vector<char> slots(768 * 21, '\0');
    for (std::size_t i = 0; i < c.prns.size(); ++i) std::strcpy(slots.data() + 768 * i, c.prns[i]);
    // Starting from true, a false afterwards shows that Append itself cleared the flag.
    added = true;
    CaptureStdout();
    EXPECT_EQ(d.Append(c.word, slots.data(), c.count, &added), c.rc) << c.word << c.count;
    EXPECT_NE(GetCapturedStdout().find(c.printed), std::string::npos) << c.printed;
    EXPECT_FALSE(added);
    EXPECT_EQ(blob(d, 0), before);  // a failed call changes nothing
  }
  EXPECT_EQ(d.Append(nullptr, slot.data(), 1, &added), 515);

  // Two pronunciations; the second slot fills its 768 bytes without a terminator and is read
  // to its end, not into the slot behind it.
  std::vector<char> two(768 * 3, '\0');
  std::strcpy(two.data(), "K AE T");
  // 2 + 765 + 1 = 768 bytes, with "D" on the last one. A read that ran on would see "DZZZ" in
  // place of "D".
  const std::string filler = "AE" + std::string(765, ' ') + "D";
  std::memcpy(two.data() + 768, filler.data(), 768);
  std::strcpy(two.data() + 1536, "ZZZ");
  ASSERT_EQ(d.Append("cat", two.data(), 2, &added), 0);
  EXPECT_TRUE(added);
  ASSERT_EQ(d.word_count(), 7);
  ASSERT_EQ(d.prn_count(), 8);
  EXPECT_EQ(d.word_id("cat"), 6);
  EXPECT_EQ(d.prn(6)->word_id, 6);
  EXPECT_EQ(d.prn(6)->leaf, 0);  // appended: 0 until a tree is finished
  EXPECT_EQ(d.prn(7)->last_phone, ph("D"));
  // "dog" holds the positions 0 to 2, so the new pronunciations start at 3 and at 3 + 3 = 6.
  EXPECT_EQ(d.prn_phones(6)->phone_pos, 3);
  EXPECT_EQ(d.prn_phones(7)->phone_pos, 6);
  EXPECT_EQ(d.prn_phone_ids(7), (std::vector<int16_t>{ph("AE"), ph("D")}));
  EXPECT_EQ(d.word_name(6), "cat");

  // Already known words, "<s>" among them: flag 0, nothing changes.
  const std::vector<uint8_t> grown = blob(d, 0);
  // Unlike a repeated line in a text, Append adds no second pronunciation to a known word: "dog"
  // is offered "K AE T" here and keeps its single entry.
  for (const char* known : {"cat", "dog", "<s>"}) {
    added = true;
    EXPECT_EQ(d.Append(known, slot.data(), 1, &added), 0);
    EXPECT_FALSE(added);
  }
  EXPECT_EQ(blob(d, 0), grown);
  // The appended tables are part of every blob and load back.
  LmDict back(&model_->phones);
  ASSERT_EQ(back.LoadFromMemory(grown.data(), static_cast<int32_t>(grown.size())), 0);
  EXPECT_EQ(back.word_id("cat"), 6);
  EXPECT_EQ(blob(back, 0), grown);
}

TEST_F(LmDictTest, DamagedBlobsAreRefused) {
  LmDict src(&model_->phones);
  ASSERT_EQ(load_text(src, trellis_fixture::dict50()), 0);
  const std::vector<uint8_t> good = blob(src, 0);
  const int32_t* h = reinterpret_cast<const int32_t*>(good.data());
  const int32_t W = h[0], P = h[2];
  auto set32 = [](std::vector<uint8_t>& b, std::size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  auto set16 = [](std::vector<uint8_t>& b, std::size_t at, int16_t v) { std::memcpy(b.data() + at, &v, 2); };
  // Byte positions of entry 6 in the word, pronunciation and phone record tables, the second entry
  // after the built-in ones.
  const std::size_t word6 = 44 + 12 * 6, prn6 = h[3] + 16 * 6, rec6 = h[8] + 12 * 6;
  // Code 3 means that header, counts and length do not fit together; -1 means that a table entry
  // is out of range or repeated. For example, first_prn P - 5 leads to pronunciation 5 + P - 5 =
  // P, one past the last. A phone-id count of 1 << 30 needs 2^31 bytes, more than an int32 holds.
  // The last row gives word 6 the name offset and length of word 5.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t rc;
  } cases[] = {
      {"cut by one byte", [](auto& b) { b.pop_back(); }, 3},
      {"word count 4", [&](auto& b) { set32(b, 0, 4); }, 3},
      {"word count -1", [&](auto& b) { set32(b, 0, -1); }, 3},
      {"word offset 48", [&](auto& b) { set32(b, 4, 48); }, 3},
      {"pronunciation offset", [&](auto& b) { set32(b, 12, h[3] + 4); }, 3},
      {"name pool size", [&](auto& b) { set32(b, 20, h[5] + 1); }, 3},
      {"first-phone bytes odd", [&](auto& b) { set32(b, 28, 3); }, 3},
      {"phone-id count -1", [&](auto& b) { set32(b, 40, -1); }, 3},
      {"phone-id count large", [&](auto& b) { set32(b, 40, 1 << 30); }, 3},
      {"name past the pool", [&](auto& b) { set32(b, word6, h[5]); }, -1},
      {"name length -1", [&](auto& b) { set16(b, word6 + 8, -1); }, -1},
      {"pronunciations past P", [&](auto& b) { set32(b, word6 + 4, P - 5); }, -1},
      {"word id W", [&](auto& b) { set32(b, prn6, W); }, -1},
      {"first phone 40", [&](auto& b) { set16(b, prn6 + 4, 40); }, -1},
      {"phone position past the list", [&](auto& b) { set32(b, rec6 + 4, h[10]); }, -1},
      {"no phones", [&](auto& b) { set32(b, rec6, 0); }, -1},
      {"phone id -1", [&](auto& b) { set16(b, h[9] + 2, -1); }, -1},
      {"first phones repeated", [&](auto& b) { set16(b, h[6] + 2, trvd::rd<int16_t>(b.data() + h[6], 0)); }, -1},
      {"name given twice",
       [&](auto& b) { std::memcpy(b.data() + word6, b.data() + word6 - 12, 4); set16(b, word6 + 8, trvd::rd<int16_t>(b.data() + word6 - 4, 0)); },
       -1},
  };
  LmDict d(&model_->phones);
  // A smaller dictionary of 5 + 1 words is loaded first, so a partly accepted blob with its 55
  // words would show in the count.
  ASSERT_EQ(load_text(d, "dog D AO G\n"), 0);
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    CaptureStdout();
    EXPECT_EQ(d.LoadFromMemory(b.data(), static_cast<int32_t>(b.size())), c.rc) << c.what;
    GetCapturedStdout();
    EXPECT_EQ(d.word_count(), 6) << c.what;  // the loaded dictionary stays
  }
  EXPECT_EQ(d.LoadFromMemory(nullptr, 100), 515);
  // 43 bytes are one less than the header, so its fields cannot all be read.
  EXPECT_EQ(d.LoadFromMemory(good.data(), 43), 3);
  LmDict unmapped(nullptr);
  EXPECT_EQ(unmapped.LoadFromMemory(good.data(), static_cast<int32_t>(good.size())), 1);
}

}  // namespace
}  // namespace trellisres
