// The built-in phone ids and HMM ids of names, the phone codes of HMM dictionaries and the field
// splitter of the text readers.
#include <gtest/gtest.h>

#include <string>

#include "engine/res/acoustic/field_list.h"
#include "engine/res/acoustic/phone_codes.h"
#include "engine/res/acoustic/phone_ids.h"

namespace {

namespace ids = sres::phone_ids;

TEST(PhoneIds, TablesInBothOrders) {
  struct row {
    int (*by_name)(const char*);
    const char* (*by_id)(int);
    const char* name;
    int id;
  };
  const row rows[] = {
      {ids::phone_id, ids::phone_name, "_a", 0},     {ids::phone_id, ids::phone_name, "a", 6},
      {ids::phone_id, ids::phone_name, "sil", 72},   {ids::phone_id, ids::phone_name, "zh", 98},
      {ids::final_id, ids::final_name, "a1", 0},     {ids::final_id, ids::final_name, "er2", 36},
      {ids::final_id, ids::final_name, "vn4", 146},  {ids::tone_id, ids::tone_name, "TONE0", 0},
      {ids::tone_id, ids::tone_name, "TONE3+4", 22}, {ids::tone_id, ids::tone_name, "TONEs-4+4", 35},
      {ids::tone_id, ids::tone_name, "TONEs-0+2", 214},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.by_name(r.name), r.id) << r.name;
    EXPECT_STREQ(r.by_id(r.id), r.name) << r.id;
  }
  EXPECT_STREQ(ids::phone_name(200), "err");
  EXPECT_STREQ(ids::final_name(-1), "err");
  EXPECT_STREQ(ids::tone_name(215), "err");
  EXPECT_EQ(ids::tone_id("TONE3+3"), -1);  // the one pair the table leaves out
}

TEST(PhoneIds, NamesSearchTheirTables) {
  EXPECT_EQ(ids::id_of("sil"), 72);
  EXPECT_EQ(ids::id_of("a1"), 0);        // not a phone: the tonal finals
  EXPECT_EQ(ids::id_of("TONE1"), 1);     // tone models only
  EXPECT_EQ(ids::id_of("TONEa"), -1);
  EXPECT_EQ(ids::id_of("xyz"), -1);
}

TEST(PhoneIds, HmmIdsOfNames) {
  const int sil = 72, a = 6, b = 18;
  struct row {
    const char* name;
    std::int32_t id;
  };
  const row rows[] = {
      {"sil-a+b", (sil << 16) | (a << 8) | b},
      {"sil", sil},
      {"a-1", -1},        // one digit on the right: the whole name is one phone, unknown
      {"a1", 0},          // a tonal final alone
      {"sil-a+qq", -1},   // any unknown phone
      {"a+b", -1},        // an empty left context is no phone
      {"TONE1-4+2", 39},  // tone names are whole
      {"", -1},
  };
  for (const row& r : rows) EXPECT_EQ(ids::builtin_hmm_id(r.name), r.id) << r.name;
  const std::string long_part(32, 'a');
  EXPECT_TRUE(ids::split_hmm_name((long_part + "-a+b").c_str()).too_long);
  EXPECT_EQ(ids::builtin_hmm_id((long_part + "-a+b").c_str()), -1);
}

TEST(PhoneIds, SplitsContexts) {
  struct row {
    const char* name;
    const char *left, *centre, *right;
  };
  const row rows[] = {
      {"l-c+r", "l", "c", "r"}, {"c+r", "", "c", "r"}, {"c", "", "c", ""}, {"l-c", "l", "", "c"},
  };
  for (const row& r : rows) {
    const auto cx = ids::split_hmm_name(r.name);
    EXPECT_EQ(cx.left, r.left) << r.name;
    EXPECT_EQ(cx.centre, r.centre) << r.name;
    EXPECT_EQ(cx.right, r.right) << r.name;
  }
}

TEST(PhoneCodes, EncodeAndDecode) {
  struct row {
    std::string first, second;
    int rc;
    std::string first_codes, second_codes;
  };
  const row rows[] = {
      {"b-a1+n", "", 0, "\x37\x6B\x48", "\x37\x6B\x48"},  // 55 107 72; an empty second takes the first
      {"sil", "sil", 0, "\x51", "\x51"},                    // 81
      {"filler", "b", 0, "\x5E", "\x37"},                   // 94
      {"sil+1", "", 1290, "sil+1", ""},                     // two pieces, a digit: one unknown name
      {"b-qq+n", "sil", 1290, "b-qq+n", "sil"},
  };
  for (const row& r : rows) {
    std::string a = r.first, b = r.second;
    EXPECT_EQ(sres::EncodePhoneString(a, b), r.rc) << r.first;
    EXPECT_EQ(a, r.first_codes) << r.first;
    EXPECT_EQ(b, r.second_codes) << r.first;
  }
  std::string tri = "\x37\x6B\x48", same = tri;
  EXPECT_EQ(sres::DecodePhoneString(tri, same), 0);
  EXPECT_EQ(tri, "b-a1+n");
  EXPECT_EQ(same, "b-a1+n");
  std::string two = "\x37\x6B", one = "\x5E";
  EXPECT_EQ(sres::DecodePhoneString(two, one), 0);
  EXPECT_EQ(two, "ba1");  // two codes decode joined
  EXPECT_EQ(one, "filler");
  std::string bad = std::string("\x37") + '\xFF', other = "\x51";
  EXPECT_EQ(sres::DecodePhoneString(bad, other), 0);
  EXPECT_EQ(bad, std::string("\x37") + '\xFF');  // not a code: left as it was
  EXPECT_EQ(other, "sil");
  EXPECT_STREQ(sres::g_PhoneNames[0], "_a");
  EXPECT_EQ(sres::g_PhoneNameToId.at("vn4"), 252);
  EXPECT_EQ(sres::g_PhoneCodeToId.at(253), 252);
}

TEST(FieldList, SplitsBetweenDelimiters) {
  struct row {
    const char* delims;
    const char* line;
    std::vector<std::string> fields;
  };
  const row rows[] = {
      {" ", "a  b", {"a", "", "b"}},
      {nullptr, "x,y", {"x", "y"}},
      {" \t", "", {""}},
      {",", ",", {"", ""}},
  };
  for (const row& r : rows) {
    sres::field_list list;
    sres::SplitFields(r.delims, &list, r.line);
    ASSERT_EQ(list.count, static_cast<int>(r.fields.size())) << r.line;
    char buf[64];
    for (int k = 0; k < list.count; ++k) EXPECT_EQ(std::string(sres::GetField(buf, k, &list)), r.fields[k]);
    EXPECT_EQ(sres::GetField(buf, list.count, &list), nullptr);
    EXPECT_EQ(sres::GetField(nullptr, 0, &list), nullptr);
    EXPECT_STREQ(list.delims, r.delims ? r.delims : ",");
    sres::FreeFields(&list);
    EXPECT_EQ(list.fields, nullptr);
  }
  // A line of more than 127 fields keeps the first 127.
  const std::string many(200, ',');
  sres::field_list list;
  sres::SplitFields(",", &list, many.c_str());
  EXPECT_EQ(list.count, 127);
  sres::SplitFields(",", &list, "re,used");  // the list is refilled
  EXPECT_EQ(list.count, 2);
  sres::FreeFields(&list);
}

}  // namespace
