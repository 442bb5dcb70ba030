// The HMM dictionary: text entries stored as phone codes, handed out and looked up as names.
#include <gtest/gtest.h>

#include "engine/res/acoustic/hmm_dict_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::temp_folder;
using sres::test::write_file;

TEST(HmmDict, EntriesAreCodedAndHandedOutAsNames) {
  temp_folder dir;
  write_file(dir.file("hmm_list.txt"),
             "Norvane Resource File\n[head]\nname = dict_main\nres_type = 15\ndata_size = 5\n[data]\n"
             "k-ah+t k-ah+t\n"
             "sil\n"               // an empty second name: the name maps to itself
             "filler|filler\n"
             "b-a1+n b-a1\n"       // two codes: decoded joined
             "sil+1 sil\n");       // not a phone name: skipped
  sres::hmm_dict_res dict;
  sres::sr_res_cfg cfg;
  cfg.set_file(dir.file("hmm_list.txt").c_str());
  cfg.set_mode(sres::res_mode_text);
  ASSERT_EQ(dict.load(&cfg), 0);
  EXPECT_EQ(dict.type(), 15);
  EXPECT_EQ(dict.entry_count(), 4);
  struct row {
    const char* key;
    const char* value;
  };
  for (const row& r : {row{"k-ah+t", "k-ah+t"}, row{"K-AH+T", "k-ah+t"}, row{"sil", "sil"}, row{"filler", "filler"},
                       row{"b-a1+n", "ba1"}}) {
    std::string value;
    ASSERT_TRUE(dict.Lookup(r.key, &value)) << r.key;
    EXPECT_EQ(value, r.value) << r.key;
  }
  std::string value;
  EXPECT_FALSE(dict.Lookup("sil+1", &value));
  EXPECT_FALSE(dict.Lookup("t-ah+k", &value));
  EXPECT_FALSE(dict.Lookup(std::string(40, 'a').c_str(), &value));
  std::vector<std::string> words;
  for (int i = 0; i < dict.entry_count(); ++i) {
    std::string w, v;
    ASSERT_TRUE(dict.GetEntry(i, &w, &v));
    words.push_back(w + "=" + v);
  }
  // Kept in the order of their codes.
  EXPECT_EQ(words, (std::vector<std::string>{"b-a1+n=ba1", "k-ah+t=k-ah+t", "sil=sil", "filler=filler"}));
  std::string w, v;
  EXPECT_FALSE(dict.GetEntry(4, &w, &v));
}

}  // namespace
