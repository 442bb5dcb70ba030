// The settings file ferrow.cfg (its reader and what the library makes of it): the default
// parameters, the exported conversions and the device choice, each over a file written in a
// scratch current folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/nn/seqnet/cfg_mlp.h"
#include "engine/nn/seqnet/cfg_reader.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using seqnet::cfg_section;

// The entries that read_cfg_text appends for one section, starting from an empty list. The name
// goes through untouched, so a caller can ask for a header with spaces in it.
cfg_section section_of(const std::string& text, const char* name) {
  cfg_section s;
  seqnet::read_cfg_text(&s, name, text);
  return s;
}

TEST(SeqnetCfgReader, SectionsKeysQuotesAndLongLines) {
  const std::string text =
      "a = outside\n[MLP]\n  key1 = one  \n; comment\n# comment\nkey1 = second\nquoted = \"q v\"\nsingle = 'x'\n"
      "open = \"half\nbare\n[ mlp ]\nkey2 = spaced header\n[other]\nkey3 = no\n[mlp]\nkey4 = again\n";
  const cfg_section s = section_of(text, "mlp");
  // Seven entries: key1 twice, quoted, single, open and bare from [MLP], then key4 from the later
  // [mlp]. A repeated key is stored again, not replaced; it is the lookup that settles on the
  // first.
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(seqnet::find_cfg_key(s, "KEY1")->value, "one");  // the first of two wins, case ignored
  EXPECT_EQ(seqnet::find_cfg_key(s, "quoted")->value, "q v");
  EXPECT_EQ(seqnet::find_cfg_key(s, "single")->value, "x");
  // A quote without its partner is part of the value and stays.
  EXPECT_EQ(seqnet::find_cfg_key(s, "open")->value, "\"half");
  // A line without an equals sign is still an entry, with an empty value, so the lookup returns a
  // record and not null.
  EXPECT_EQ(seqnet::find_cfg_key(s, "bare")->value, "");
  EXPECT_EQ(seqnet::find_cfg_key(s, "key4")->value, "again");  // a section appears twice
  EXPECT_EQ(seqnet::find_cfg_key(s, "key2"), nullptr);        // "[ mlp ]" is another name
  // The key stands before the first header and so belongs to no section.
  EXPECT_EQ(seqnet::find_cfg_key(s, "a"), nullptr);
  // The name between the brackets is compared with its spaces, so only key2 is found here.
  EXPECT_EQ(section_of(text, " mlp ").size(), 1u);
  // A line of 9999 characters or more ends the reading; what came before stays.
  const std::string long_text = "[mlp]\nfirst = 1\n" + std::string(10000, 'x') + "\nafter = 2\n";
  const cfg_section l = section_of(long_text, "mlp");
  // One entry shows both halves of the rule: the long line adds no key of its own, and "after" is
  // not reached.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].key, "first");
  // A missing file adds nothing.
  cfg_section none;
  EXPECT_EQ(seqnet::read_cfg_section(&none, "mlp", "/nowhere/ferrow.cfg"), 0);
  EXPECT_TRUE(none.empty());
}

TEST(SeqnetCfg, DefaultsFromTheFile) {
  pexapi_test::test_log log;
  testutil::ScratchDir dir("/tmp/vek_ferrow_XXXXXX");
  const struct {
    const char* what;
    // Null stands for a missing file, not for an empty one.
    const char* file;
    void (*check)(const seqnet::CFG_MLP&);
  } cases[] = {
      {"no file: the defaults", nullptr,
       [](const seqnet::CFG_MLP& c) {
         EXPECT_EQ(c.xnn_mask, 15);
         EXPECT_EQ(c.acmodel_factor, 1.0f);
         EXPECT_TRUE(c.is_softmax);
         EXPECT_EQ(c.nMlpType, 1);
         EXPECT_EQ(c.nMlpType_DnnLowRank, 2);
         EXPECT_EQ(c.debug_log_filename, "mlp_debug.txt");
       }},
      {"base 0 integers", "[mlp]\nseqnet_param_xnn_mask = 0x7\nseqnet_param_active_func = 010\n",
       [](const seqnet::CFG_MLP& c) {
         // The prefix picks the base: 0x7 is hexadecimal 7, and 010 is octal, hence 8.
         EXPECT_EQ(c.xnn_mask, 7);
         EXPECT_EQ(c.active_func, 8);
       }},
      {"bool false", "[mlp]\nseqnet_param_is_softmax = false\n", [](const seqnet::CFG_MLP& c) { EXPECT_FALSE(c.is_softmax); }},
      {"bool 0", "[mlp]\nseqnet_param_is_softmax = 0\n", [](const seqnet::CFG_MLP& c) { EXPECT_FALSE(c.is_softmax); }},
      {"bool yes", "[mlp]\nseqnet_param_is_softmax = yes\n", [](const seqnet::CFG_MLP& c) { EXPECT_FALSE(c.is_softmax); }},
      {"bool 2", "[mlp]\nseqnet_param_is_softmax = 2\nseqnet_param_is_debug_on = TRUE\n",
       [](const seqnet::CFG_MLP& c) {
         // A number other than 0 reads as true, and the word is taken in capitals too. The word
         // yes, in the case before, gives false and does not leave the default of true.
         EXPECT_TRUE(c.is_softmax);
         EXPECT_TRUE(c.is_debug_on);
       }},
      {"an empty value keeps the default", "[mlp]\nseqnet_param_acmodel_factor =\n",
       [](const seqnet::CFG_MLP& c) { EXPECT_EQ(c.acmodel_factor, 1.0f); }},
      {"keys without case, the file name unquoted",
       "[mlp]\nSEQNET_PARAM_ACMODEL_FACTOR = 0.5\nseqnet_param_debug_log_filename = \"\"\"dbg.txt\"\n",
       [](const seqnet::CFG_MLP& c) {
         EXPECT_EQ(c.acmodel_factor, 0.5f);
         // All the quotes go, the three in front as well as the single one behind.
         EXPECT_EQ(c.debug_log_filename, "dbg.txt");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "ferrow.cfg";
    if (c.file) testutil::WriteText(path, c.file);
    else ::unlink(path.c_str());
    // A new object for each case, so that a value read from one file cannot pass for a default in
    // the next.
    seqnet::CFG_MLP cfg;
    cfg.init(path.c_str());
    c.check(cfg);
  }
  // The log gathers over the whole loop; this line comes from the first case, whose file was
  // removed.
  EXPECT_NE(log.text().find("CFG_MLP::init | Couldn't find cfg_file"), std::string::npos);
  testutil::WriteText(dir / "ferrow.cfg", "[mlp]\nseqnet_param_sid = abc\nseqnet_param_normal_count = 3\n");
  seqnet::CFG_MLP cfg;
  cfg.init((dir / "ferrow.cfg").c_str());
  EXPECT_NE(log.text().find("CFG_MLP::init | para not suitable for normal operation, param = seqnet_param_sid"),
            std::string::npos);
  EXPECT_EQ(cfg.normal_count, 3);  // warned, and still read
}

TEST(SeqnetCfg, ExportedConversions) {
  pexapi_test::test_log log;
  // One object takes all the sets in order, and the reads below depend on what the accepted ones
  // left in it.
  seqnet::CFG_MLP c;
  const struct {
    const char* name;
    const char* text;
    bool ok;
  } sets[] = {{"seqnet_param_acmodel_factor", "1x", false},  {"seqnet_param_acmodel_factor", " 1", false},
              {"seqnet_param_acmodel_factor", "0.1", true},  {"seqnet_param_is_softmax", "true", false},
              {"seqnet_param_is_softmax", "0", true},        {"seqnet_param_xnn_mask", "0x3", false},
              {"seqnet_param_xnn_mask", "3", true},          {"seqnet_param_debug_log_filename", "d b.txt", true},
              {"seqnet_param_normal_none", "1", false},      {"seqnet_param_sid", "x", false}};
  // These conversions are stricter than the file's: "true" and "0x3" are refused here though the
  // file reader takes such values, and a number may have neither a leading space nor trailing
  // characters.
  for (const auto& s : sets) EXPECT_EQ(c.set_para_value(s.name, s.text), s.ok) << s.name << " " << s.text;
  char buf[64] = "unchanged";
  ASSERT_TRUE(c.get_para_value(buf, "seqnet_param_acmodel_factor", sizeof buf));
  // The float nearest to 0.1, written with nine significant digits, which are enough to read the
  // same float back.
  EXPECT_STREQ(buf, "0.100000001");
  ASSERT_TRUE(c.get_para_value(buf, "seqnet_param_is_softmax", sizeof buf));
  EXPECT_STREQ(buf, "0");
  ASSERT_TRUE(c.get_para_value(buf, "seqnet_param_acmodel_prior_factor", sizeof buf));
  // Never set above, so this is the default, printed without a decimal point or trailing zeros.
  EXPECT_STREQ(buf, "1");
  // "0.100000001" has 11 characters and the terminating null makes 12, so a buffer of 11 is one
  // short and the call fails instead of cutting the text.
  EXPECT_FALSE(c.get_para_value(buf, "seqnet_param_acmodel_factor", 11));  // needs 12
  EXPECT_NE(log.text().find("CFG_MLP::get_para_value | err, param = seqnet_param_acmodel_factor, need buff = 12"),
            std::string::npos);
  EXPECT_FALSE(c.get_para_value(buf, "seqnet_param_normal_none", sizeof buf));
}

TEST(SeqnetCfg, DeviceChoiceAndBindMasks) {
  pexapi_test::test_log log;
  testutil::ScratchDir dir("/tmp/vek_ferrow_XXXXXX");
  const struct {
    const char* what;
    const char* file;
    int device;
    bool heterogeneous;
    // Null means that no message is looked for, not that none was logged.
    const char* line;
  } devices[] = {{"no section", "", 1, false, nullptr},
                 {"8 clamps to 5 and falls back", "[heterogeneous]\ndevice = 8\n", 1, false,
                  "Device Choice Must be 2^n,now use CPU Choice"},
                 {"4: the heterogeneous device", "[heterogeneous]\ndevice = 4\n", 4, true, nullptr},
                 {"0: unsupported", "[heterogeneous]\ndevice = 0\n", 0, false,
                  "CPUSingleton::CPUSingleton | Unsupported device configuration"},
                 {"2", "[heterogeneous]\ndevice = 2\n", 2, false, nullptr}};
  for (const auto& d : devices) {
    SCOPED_TRACE(d.what);
    testutil::WriteText(dir / "ferrow.cfg", d.file);
    const seqnet::CPUSingleton c = seqnet::CPUSingleton::from_file((dir / "ferrow.cfg").c_str());
    // For 8 the clamp gives 5, which is no power of two, so the choice falls back to 1. An
    // unsupported 0 is logged but stays 0.
    EXPECT_EQ(c.device, d.device);
    EXPECT_EQ(c.heterogeneous, d.heterogeneous);
    EXPECT_EQ(c.device_flag_c, d.heterogeneous);
    if (d.line) {
      // The log is shared by all the cases, but each expected message belongs to a single row, so
      // an earlier case cannot satisfy a later one.
      EXPECT_NE(log.text().find(d.line), std::string::npos);
    }
  }
  // The complaints about bind entries go to standard output and not to the log, so the capture has
  // to begin before the file is read.
  testing::internal::CaptureStdout();
  testutil::WriteText(dir / "ferrow.cfg", "[NUMA]\nbind_stragy = \"mlpdecode:0x0F|zero:0|nocolon|other:FF\"\n");
  const seqnet::CPUSingleton c = seqnet::CPUSingleton::from_file((dir / "ferrow.cfg").c_str());
  const std::string printed = testing::internal::GetCapturedStdout();
  // Masks are hexadecimal with or without the 0x prefix: 0x0F is 15, and FF below is 255.
  EXPECT_EQ(c.mask_of("mlpdecode"), 15u);
  EXPECT_EQ(c.mask_of("other"), 255u);
  // Entries are split at the bars; the one with mask 0 and the one without a colon are reported
  // and dropped, and the entry after them is still read.
  EXPECT_EQ(c.bind_masks.size(), 2u);
  EXPECT_NE(printed.find("parse_bing_stragy_str |Check bind value nocolon error"), std::string::npos);
  EXPECT_NE(printed.find("parse_bing_stragy_str |Check bind value 0 error"), std::string::npos);
  // An unknown name gives 0, the mask with which bind_thread makes no binding.
  EXPECT_EQ(c.mask_of("absent"), 0u);
}

}  // namespace
