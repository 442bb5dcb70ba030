// The network parameter sets: reading keys from two lists, conversions, copying between kinds, the
// keys a record does not name and the values it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "engine/decode/search/build_test_net.h"
#include "engine/framework/ret_code.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// The bit pattern 0x80000000 read as an int is the most negative value, -2147483648. The parameter
// sets return it when a key is in neither list and when assign refuses its source.
constexpr int k_fail = static_cast<int>(0x80000000u);
// A value outside its range gives this code from load_net_section, so a test can tell a refused
// value from the plain k_fail of a lookup or an assign.
const int k_invalid = scom::ret_code(scom::ec::invalid_config);

// A category unit file and the module's own unit file, parsed as the engine reads them.
struct net_units {
  net_units(const std::string& category_text, const std::string& module_text) {
    // Both texts go into one root under different names, so the section [module\decinvoke\network]
    // of the category text is found at category\module\decinvoke\network. The lookups below must
    // follow both parses, and the pointers they give are meant for use while this object lives.
    cfgunit_ini::parse_text(&root, category_text, 0, "category", "category.cfu");
    cfgunit_ini::parse_text(&root, module_text, 1, "decinvoke", "decinvoke.cfu");
    // This stays null when the category text has no module\decinvoke section, so a caller that
    // reads arbitrary category files has to check it.
    primary = root.find_child("category\\module\\decinvoke");
    fallback = root.find_child("decinvoke");
  }
  cfgunit_ini_root root;
  cfgunit* primary = nullptr;
  cfgunit* fallback = nullptr;
};

// Other tests in this file lean on these values: a kept 30.0 for filin_word_penalty or a kept
// "sil" shows that a load left the field alone. Changing a default means changing those
// expectations too.
TEST(NetParams, DefaultsOfEveryKind) {
  CBuildLatticeNet::TLatticeParam l;
  EXPECT_TRUE(l.word_jump);
  EXPECT_FALSE(l.end_jump_prev);
  EXPECT_EQ(l.jump_prev_sent, 3);
  EXPECT_EQ(l.jump_next_sent, 3);
  EXPECT_FLOAT_EQ(l.jump_prev_sent_penalty, 60.0f);
  EXPECT_FLOAT_EQ(l.jump_sent_end_penalty, 80.0f);
  EXPECT_FLOAT_EQ(l.filin_word_penalty, 30.0f);
  EXPECT_FLOAT_EQ(l.sil_juxta_penl, 0.0f);
  CBuildErrorListNet::TErrorParam e;
  EXPECT_STREQ(e.prev_name, "sil");
  EXPECT_STREQ(e.next_name, "sil");
  CBuildComplexPhoneNet::TCplxPhoneParam c;
  EXPECT_EQ(c.loop_value, 0);
  EXPECT_FLOAT_EQ(c.consonant_delete_penalty, 0.0f);
}

TEST(NetParams, ThePrimaryListWinsAndAnEmptyValueKeepsTheDefault) {
  // The keys cover the cases of the lookup: one in both lists with different values and different
  // case, one present but empty here and filled in the fallback, and one that the fallback does
  // not hold.
  const cfg_item_list primary{{"JUMP_PREV_SENT", "5"}, {"filin_word_penalty", ""}, {"speech_penalty", "2.5"}};
  const cfg_item_list fallback{{"jump_prev_sent", "7"}, {"jump_next_sent", "9"}, {"filin_word_penalty", "1"}};
  CBuildLatticeNet::TLatticeParam p;
  p.load(&primary, &fallback);
  EXPECT_EQ(p.jump_prev_sent, 5);                // primary, key compared without case
  EXPECT_EQ(p.jump_next_sent, 9);                // only the fallback holds it
  EXPECT_FLOAT_EQ(p.filin_word_penalty, 30.0f);  // found empty in the primary: default kept
  EXPECT_FLOAT_EQ(p.speech_penalty, 2.5f);       // a common key
  // The starting 1.0 equals the fallback's text for filin_word_penalty, while the record's own
  // default is 30.0. Found but empty answers 0 and writes nothing; a key in neither list answers
  // k_fail.
  float f = 1.0f;
  EXPECT_EQ(p.get_float(&primary, &fallback, "filin_word_penalty", &f), 0);
  EXPECT_FLOAT_EQ(f, 1.0f);
  EXPECT_EQ(p.get_float(&primary, &fallback, "missing", &f), k_fail);
  EXPECT_EQ(p.get_float(nullptr, nullptr, "speech_penalty", &f), k_fail);
  // The record already holds 5 from the first load while its default is 3, so a load that reset
  // the fields before reading would show here.
  p.load(nullptr, nullptr);  // neither list: nothing changes
  EXPECT_EQ(p.jump_prev_sent, 5);
}

TEST(NetParams, ConversionsOfSwitchesAndIntegers) {
  struct bool_case {
    const char* value;
    bool expected;
  };
  // A switch is on for the word true in any of the cases tried and for a nonzero number such as 2.
  // Other words, "on" and "yes" among them, read as off.
  for (const bool_case& c : {bool_case{"TRUE", true}, {"0", false}, {"false", false}, {"2", true}, {"on", false},
                             {"yes", false}, {"True", true}}) {
    CBuildTriphoneNet::TTriphoneParam p;
    // The field starts at the opposite of the expected value, so a load that skipped the key could
    // not pass by luck.
    p.start_to_end = !c.expected;
    const cfg_item_list items{{"start_to_end", c.value}};
    p.load(&items, nullptr);
    EXPECT_EQ(p.start_to_end, c.expected) << c.value;
  }
  struct int_case {
    const char* value;
    int expected;
  };
  // The prefix picks the base: 0x10 is 16 and 010 is octal 8. Text without digits gives 0, not the
  // default 3. A plain load also takes -1; the range check belongs to load_net_section.
  for (const int_case& c : {int_case{"0x10", 16}, {"010", 8}, {"12", 12}, {"-1", -1}, {"abc", 0}}) {
    CBuildLatticeNet::TLatticeParam p;
    const cfg_item_list items{{"jump_prev_sent", c.value}};
    p.load(&items, nullptr);
    EXPECT_EQ(p.jump_prev_sent, c.expected) << c.value;
  }
}

TEST(NetParams, TheComplexSetReadsOnlyItsOwnKeys) {
  // The first key names a field the complex record has but does not load, so it stays 0. The same
  // list then gives the error-list record 4, which shows that the key itself is readable.
  const cfg_item_list items{{"sil_juxta_penl", "4"}, {"jump_prev_word", "2"}, {"cplx_jump_next_sent_penalty", "7.5"}};
  CBuildComplexNet::TComplexParam p;
  p.load(&items, nullptr);
  EXPECT_FLOAT_EQ(p.sil_juxta_penl, 0.0f);
  EXPECT_EQ(p.jump_prev_word, 2);
  EXPECT_FLOAT_EQ(p.cplx_jump_next_sent_penalty, 7.5f);
  CBuildErrorListNet::TErrorParam e;  // the error-list set reads the common keys first
  e.load(&items, nullptr);
  EXPECT_FLOAT_EQ(e.sil_juxta_penl, 4.0f);
}

TEST(NetParams, NamesLongerThanFifteenCharactersKeepTheOldName) {
  net_test::module_log log;
  // The first name has 16 characters and the second 15, one on each side of the limit. A name that
  // is too long is dropped whole and logged, not cut to fit.
  const cfg_item_list items{{"prev_name", "abcdefghijklmnop"}, {"next_name", "abcdefghijklmno"}};
  CBuildPhoneLoopNet::TPhoneLoopParam p;
  p.load(&items, nullptr);
  EXPECT_STREQ(p.prev_name, "sil");
  EXPECT_STREQ(p.next_name, "abcdefghijklmno");
  // An empty value keeps what the record holds now, which is the name from the first load and not
  // the default "sil".
  const cfg_item_list empty{{"next_name", ""}};
  p.load(&empty, nullptr);
  EXPECT_STREQ(p.next_name, "abcdefghijklmno");
  EXPECT_NE(log.text().find("prev_name \"abcdefghijklmnop\" is longer than 15 characters"), std::string::npos);
}

TEST(NetParams, AssignCopiesOnlyFromItsOwnKindOrADerivedOne) {
  // The numeric fields get values that differ from one another, from 1.5 up to 12, so a copy that
  // swaps two fields or misses one is caught. A field added to the record needs a line here and
  // one below.
  CBuildComplexNet::TComplexParam src;
  src.sil_juxta_penl = 1.5f;
  src.start_to_end = true;
  src.jump_penalty = 2.0f;
  src.skip_penalty = 3.0f;
  src.jump_window = 4;
  src.jump_prev_word = 5;
  src.jump_next_word = 6;
  src.jump_prev_word_penalty = 7.0f;
  src.jump_next_word_penalty = 8.0f;
  src.cplx_jump_prev_sent = 9;
  src.cplx_jump_next_sent = 10;
  src.cplx_jump_prev_sent_penalty = 11.0f;
  src.cplx_jump_next_sent_penalty = 12.0f;
  CBuildComplexNet::TComplexParam dst;
  ASSERT_EQ(dst.assign(&src), 0);
  EXPECT_FLOAT_EQ(dst.sil_juxta_penl, 1.5f);
  EXPECT_TRUE(dst.start_to_end);
  EXPECT_FLOAT_EQ(dst.jump_penalty, 2.0f);
  EXPECT_FLOAT_EQ(dst.skip_penalty, 3.0f);
  EXPECT_EQ(dst.jump_window, 4);
  EXPECT_EQ(dst.jump_prev_word, 5);
  EXPECT_EQ(dst.jump_next_word, 6);
  EXPECT_FLOAT_EQ(dst.jump_prev_word_penalty, 7.0f);
  EXPECT_FLOAT_EQ(dst.jump_next_word_penalty, 8.0f);
  EXPECT_EQ(dst.cplx_jump_prev_sent, 9);
  EXPECT_EQ(dst.cplx_jump_next_sent, 10);
  EXPECT_FLOAT_EQ(dst.cplx_jump_prev_sent_penalty, 11.0f);
  EXPECT_FLOAT_EQ(dst.cplx_jump_next_sent_penalty, 12.0f);
  EXPECT_EQ(dst.assign(nullptr), k_fail);

  CBuildLatticeNet::TLatticeParam lattice;
  // 42 is not the default of 3, so the check after the refused assign proves that the target was
  // neither written nor reset.
  lattice.jump_prev_sent = 42;
  EXPECT_EQ(lattice.assign(&src), k_fail);  // another layout: refused, target unchanged
  EXPECT_EQ(lattice.jump_prev_sent, 42);

  CBuildErrorListNet::TErrorParam err;
  CBuildComplexPhoneNet::TCplxPhoneParam cplx;
  std::strcpy(cplx.prev_name, "aa");
  cplx.insert_penalty = 3.0f;
  EXPECT_EQ(err.assign(&cplx), 0);  // derived source: the error-list part is copied
  EXPECT_STREQ(err.prev_name, "aa");
  EXPECT_FLOAT_EQ(err.insert_penalty, 3.0f);
  // The opposite direction is refused: the source must be of the target's kind or derived from it,
  // and an error-list record is not a complex phone record.
  EXPECT_EQ(cplx.assign(&err), k_fail);
}

TEST(NetParams, SetParamCopiesIntoTheBuildersOwnSetAndPassesTheCodeOn) {
  CBuildTestNet b;
  CBuildLatticeNet::TLatticeParam p;
  p.word_lost_penalty = 2.0f;
  p.word_repeat_penalty = 1.5f;
  EXPECT_EQ(b.SetParam(&p), 0);
  // The cast also checks the kind: this builder's own set is a lattice set, so a complex set is
  // refused by SetParam below. The pointer stays in use across the later calls, to see that the
  // refusals leave the values alone.
  auto* own = dynamic_cast<CBuildLatticeNet::TLatticeParam*>(b.GetParam());
  ASSERT_NE(own, nullptr);
  // The builder keeps its own record and copies into it, so the caller's object and the builder's
  // remain separate.
  EXPECT_NE(own, &p);
  EXPECT_FLOAT_EQ(own->word_lost_penalty, 2.0f);
  CBuildComplexNet::TComplexParam other;
  EXPECT_EQ(b.SetParam(&other), k_fail);
  EXPECT_EQ(b.SetParam(nullptr), k_fail);
  EXPECT_FLOAT_EQ(own->word_lost_penalty, 2.0f);
}

TEST(NetParams, AKeyTheRecordDoesNotNameIsAnErrorNamingTheUnitAndTheKey) {
  net_test::module_log log;
  // The category misspells word_lost_max as word_lost_mx, so the lookup of the right name goes on
  // to the module's list and finds 3. word_lost_penalty is well spelt and comes from the category
  // as 80.
  net_units u("[module\\decinvoke\\network]\nword_lost_mx = 2\nword_lost_penalty = 80\n",
              "[network]\nsil_juxta_pen = 1\nword_lost_max = 3\n");
  ASSERT_NE(u.primary, nullptr);
  CBuildLatticeNet::TLatticeParam p;
  ASSERT_EQ(load_net_section(u.primary, u.fallback, "network", &p), 0);  // the load goes on
  EXPECT_FLOAT_EQ(p.word_lost_penalty, 80.0f);
  EXPECT_EQ(p.word_lost_max, 3);  // the misspelt primary key did not hide the fallback's
  // A key of another network kind is one this record does not read either.
  CBuildComplexNet::TComplexParam c;
  // The same two sections are now loaded into another kind of record. word_lost_max, which the
  // lattice record has just read, counts as unknown here.
  ASSERT_EQ(load_net_section(u.primary, u.fallback, "network", &c), 0);
  // The log is read once, after both loads, so it holds the messages of both records. Each search
  // below starts at the end of the unit's path, so it checks that unit and key stand in one
  // message.
  const std::string text = log.text();
  EXPECT_NE(text.find("network\" - \"word_lost_mx\""), std::string::npos) << text;
  EXPECT_NE(text.find("category\\module\\decinvoke\\network"), std::string::npos) << text;
  EXPECT_NE(text.find("network\" - \"sil_juxta_pen\""), std::string::npos) << text;
  EXPECT_NE(text.find("network\" - \"word_lost_max\""), std::string::npos) << text;  // the complex record's
  // The error list's names are its own keys, read by its load.
  net_units names("[module\\decinvoke\\network]\nprev_name = sp\ninsert_penalty = 2\n", "");
  // A fresh log for the last load, so that the unknown keys reported above do not count against
  // it.
  net_test::module_log quiet;
  CBuildErrorListNet::TErrorParam e;
  ASSERT_EQ(load_net_section(names.primary, names.fallback, "network", &e), 0);
  EXPECT_STREQ(e.prev_name, "sp");
  EXPECT_EQ(quiet.text().find("unknown cfg"), std::string::npos);
}

TEST(NetParams, AValueTheBuildCannotTakeIsRefusedNamingTheUnitKeyAndValue) {
  struct bad_case {
    const char* item;
    bool complex;
    const char* said;
  };
  // Counts must be 0 or more, and penalties finite and within -1000 to 1000. The message prints
  // the number as parsed and not the text of the file, so 1e4 shows up as 10000.
  for (const bad_case& c : {bad_case{"jump_prev_sent = -1", false, "jump_prev_sent = -1: 0 or more"},
                            {"word_lost_max = -2", false, "word_lost_max = -2: 0 or more"},
                            {"word_lost_penalty = nan", false, "word_lost_penalty = nan: a finite number"},
                            {"sil_juxta_penl = inf", false, "sil_juxta_penl = inf: a finite number"},
                            {"word_repeat_penalty = 1e4", false, "word_repeat_penalty = 10000: from -1000 to 1000"},
                            {"jump_next_word = -3", true, "jump_next_word = -3: 0 or more"},
                            {"cplx_jump_prev_sent_penalty = -inf", true,
                             "cplx_jump_prev_sent_penalty = -inf: a finite number"}}) {
    net_test::module_log log;
    net_units u(std::string("[module\\decinvoke\\network_sfr]\n") + c.item + "\n", "");
    CBuildLatticeNet::TLatticeParam lattice;
    CBuildComplexNet::TComplexParam complex;
    // The two records are of different types, so one branch is cast to their common base; the
    // other then converts to it by itself.
    CBuildNetNode::TNetNodeParam* p = c.complex ? static_cast<CBuildNetNode::TNetNodeParam*>(&complex) : &lattice;
    EXPECT_EQ(load_net_section(u.primary, u.fallback, "network_sfr", p), k_invalid) << c.item;
    const std::string text = log.text();
    EXPECT_NE(text.find("category\\module\\decinvoke\\network_sfr\" - " + std::string(c.said)), std::string::npos)
        << text;
  }
  // In range: negative penalties are penalties too (a bonus), and zero counts are counts.
  net_units ok("[module\\decinvoke\\network_sfr]\nword_lost_max = 0\nsp_penalty = -5\n", "");
  CBuildLatticeNet::TLatticeParam p;
  EXPECT_EQ(load_net_section(ok.primary, ok.fallback, "network_sfr", &p), 0);
  EXPECT_EQ(load_net_section(nullptr, nullptr, "network_sfr", &p), 0);  // no units: the defaults
}

TEST(NetParams, TheShippedNetworkSectionsLoadWithNoUnknownKeyAndNoBadValue) {
  const std::string cfg = std::string(VEK_SOURCE_DIR) + "/data/engine/cfg";
  // The module's own file is read once and serves as the fallback for each category file in the
  // loop.
  const std::string module_text = testutil::ReadText(cfg + "/decinvoke.cfu");
  int sections = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cfg + "/category")) {
    net_units u(testutil::ReadText(entry.path().string()), module_text);
    // A category file without a decinvoke module has nothing to load and is passed over. So is a
    // section that only the module's file holds, because the search below looks in the primary
    // unit.
    if (!u.primary) continue;
    for (const char* section : {"network", "network_sfr"}) {
      if (!u.primary->find_child(section)) continue;
      ++sections;
      net_test::module_log log;
      CBuildLatticeNet::TLatticeParam p;  // the shipped net_type is "track"
      EXPECT_EQ(load_net_section(u.primary, u.fallback, section, &p), 0) << entry.path() << " " << section;
      const std::string text = log.text();
      EXPECT_EQ(text.find("unknown cfg"), std::string::npos) << entry.path() << " " << section << text;
      EXPECT_EQ(text.find("bad cfg"), std::string::npos) << entry.path() << " " << section << text;
    }
  }
  // Without this count the test would pass even if the loop found no section at all, for instance
  // after a section was renamed.
  EXPECT_GE(sections, 4);
}

}  // namespace
