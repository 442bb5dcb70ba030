// The register step and the reader over it: reading order, the reset rules, optional keys,
// groups with per-item records, the report of keys no registration names, and the check of the
// values read against their keys' rules.
#include "engine/framework/cfg_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "engine/framework/cfghelper.h"
#include "engine/framework/cfg_read_unit.h"
#include "tests/engine/framework/testutil/test_log.h"

namespace {

struct item_options {  // one item's record of group "grp"
  int size = 0;
  std::string name;
  void register_keys(cfg_keys k) {
    k.add("size", &size, "a size").at_least(0);
    k.add("name", &name, "a name");
  }
};

struct sample_options : cfghelper_global {
  int first = 0;
  float second = 0;
  bool flag = false;
  std::string text;
  float scale = 1.0f;
  item_options group_value;
  item_options items[2];
  std::map<std::string, item_options*> table;  // rebuilt before each key of the group
  cfg_reset rule = cfg_reset::numbers;

  sample_options() { module_name = "sample"; }
  void register_keys(cfg_keys k) override {
    const cfg_keys top = k.with_reset(rule);
    top.in("a").add("first", &first, "first key");
    top.in("a").in("b").add("second", &second, "second key");
    top.in("a").in("b").add("flag", &flag, "a flag");
    top.in("a").in("b").add("text", &text, "a text");
    top.in("c").add_optional("scale", &scale, 1.0f, "optional, 1 without the key");
    top.in("a").in("b").note("tuned_*", "a sub-module's own settings, read by it");
    top.in("grp").add_group(&group_value, [this] {
      table = {{"item_x", &items[0]}, {"item_y", &items[1]}};
      std::vector<std::pair<std::string, item_options*>> out;
      for (auto& [name, record] : table) out.emplace_back("grp\\" + name, record);
      return out;
    });
  }
};

const char* k_shared =
    "[res]\npackage=p\nhmm_res=h\nhmm_res_study_part=s\nis_calc_edit_dist=0\nhmm_dict=d\n"
    "[flow_msg]\nac_ftr_name=a\nrec_paper_name=r\nuser_model_name=u\n"
    "resplit_rec_paper_name=rr\nis_output_str=0\n";
const char* k_full = "[a]\nfirst=1\n[a\\b]\nsecond=2.5\nflag=true\ntext=t\n[grp]\nsize=3\nname=n\n";

struct units {
  cfgunit_ini_root root;
  explicit units(const std::string& own, const std::string& common = "") {
    EXPECT_EQ(cfgunit_ini::parse_text(&root, own + k_shared, 0, "own", "own.cfu"), 0);
    EXPECT_EQ(cfgunit_ini::parse_text(&root, common.empty() ? "[x]\n" : common, 1, "common", "common.cfu"), 0);
  }
  int load(cfghelper_global* o) { return o->load_cfg_vars(root.find_child("own"), nullptr, root.find_child("common")); }
};

TEST(CfgKeys, ReadsInRegistrationOrderAndStopsAtTheFirstMissingKey) {
  pexapi_test::test_log log;
  sample_options o;
  units full(k_full);
  ASSERT_EQ(full.load(&o), 0);
  EXPECT_EQ(o.first, 1);
  EXPECT_FLOAT_EQ(o.second, 2.5f);
  EXPECT_TRUE(o.flag);
  EXPECT_EQ(o.text, "t");
  EXPECT_EQ(o.res.package, "p");  // the shared keys come after the module's

  // Without a\b\flag: the keys before it have their new values, the later ones their old ones.
  std::string cut = k_full;
  cut.erase(cut.find("flag=true\n"), 10);
  units partial(std::string(cut).replace(cut.find("first=1"), 7, "first=7").replace(cut.find("text=t"), 6, "text=u"));
  EXPECT_EQ(partial.load(&o), 23);
  EXPECT_EQ(o.first, 7);
  EXPECT_FALSE(o.flag);    // its rule reset it before the miss
  EXPECT_EQ(o.text, "t");  // not read again
  EXPECT_NE(log.text().find("sample::cfghelper::reg_cfg_var2 cannot find cfg \"a\\b\" - \"flag\""), std::string::npos)
      << log.text();
}

TEST(CfgKeys, EachRuleTreatsAnEmptyValueAsItHasAlways) {
  struct row {
    cfg_reset rule;
    int first, flag;
    const char* text;
  } rows[] = {
      {cfg_reset::numbers, 0, 0, ""},  // numbers become 0; an empty text is found and empty
      {cfg_reset::texts, 5, 1, ""},    // numbers keep their values
      {cfg_reset::none, 5, 1, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.rule));
    sample_options o;
    o.rule = r.rule;
    o.first = 5;
    o.flag = true;
    o.text = "old";
    units u("[a]\nfirst=\n[a\\b]\nsecond=1\nflag=\ntext=\n[grp]\nsize=1\nname=n\n");
    ASSERT_EQ(u.load(&o), 0);
    EXPECT_EQ(o.first, r.first);
    EXPECT_EQ(o.flag, r.flag != 0);
    EXPECT_EQ(o.text, r.text);
  }
}

TEST(CfgKeys, AnOptionalKeyKeepsItsDefaultWhenAbsent) {
  sample_options o;
  units with(std::string(k_full) + "[c]\nscale=3\n");
  ASSERT_EQ(with.load(&o), 0);
  EXPECT_FLOAT_EQ(o.scale, 3.0f);
  units without(k_full);
  ASSERT_EQ(without.load(&o), 0);
  EXPECT_FLOAT_EQ(o.scale, 1.0f);  // the default again, not the last load's value
}

TEST(CfgKeys, GroupItemsStartFromTheGroupValueAndTakeTheirOwnSections) {
  pexapi_test::test_log log;
  sample_options o;
  // item_y overrides size; neither item has name, so the group's value holds for both.
  units u(std::string(k_full) + "[grp\\item_y]\nsize=9\n");
  ASSERT_EQ(u.load(&o), 0);
  EXPECT_EQ(o.table.at("item_x")->size, 3);
  EXPECT_EQ(o.table.at("item_y")->size, 9);
  EXPECT_EQ(o.items[1].name, "n");

  // A key may be missing from the group's section when every item's section has it.
  std::string no_group_size = std::string(k_full).replace(std::string(k_full).find("size=3\n"), 7, "");
  units every(no_group_size + "[grp\\item_x]\nsize=4\n[grp\\item_y]\nsize=5\n");
  ASSERT_EQ(every.load(&o), 0);
  EXPECT_EQ(o.items[0].size, 4);
  EXPECT_EQ(o.items[1].size, 5);
  // Otherwise the first item without it is named (items in byte order of their names).
  units one(no_group_size + "[grp\\item_y]\nsize=5\n");
  EXPECT_EQ(one.load(&o), 23);
  EXPECT_NE(log.text().find("cannot find cfg \"grp\\item_x\" - \"size\""), std::string::npos) << log.text();
}

TEST(CfgKeys, KeysNoRegistrationNamesAreReported) {
  pexapi_test::test_log log;
  sample_options o;
  // A misspelt key in a registered section, an unknown key in an item's section and in the
  // common unit; a section nobody registers ([logger], a calculator's own) is not looked at, nor
  // is a key a note covers (tuned_gain).
  units u(std::string(k_full) +
              "[a\\b]\nflga=1\ntuned_gain=2\n[grp\\item_x]\nsize=2\nwidth=3\n[logger]\nfile=x\n[a\\b\\calc]\nmin=1\n",
          "[c]\nscale=2\nscal=2\n");
  o.set_units(u.root.find_child("own"), nullptr, u.root.find_child("common"));
  const auto unknown = o.unknown_keys(o.registry());
  ASSERT_EQ(unknown.size(), 3u);
  EXPECT_EQ(unknown[0].second, "scal");  // the common unit (C) comes first
  EXPECT_EQ(unknown[1].second, "flga");
  EXPECT_EQ(unknown[2].second, "width");
  EXPECT_NE(unknown[2].first.find("grp\\item_x"), std::string::npos) << unknown[2].first;
  // The load still reads what it knows, and says what it did not.
  ASSERT_EQ(u.load(&o), 0);
  EXPECT_NE(log.text().find("sample::cfghelper::check_cfg_var unknown cfg"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("\"flga\""), std::string::npos) << log.text();
}

// A rule of each kind in [m]; [sub] belongs to the sub-modules "sub" and "other", which run only
// when m\\chain names one of them.
struct checked_options : cfghelper_global {
  std::string chain, name, kind, percent, entry, file, uses, words, features, weights, ids, silences, bounds;
  int count = 0, sub_count = 0;
  float share = 0, gain = 0;

  checked_options() { module_name = "checked"; }
  void register_keys(cfg_keys k) override {
    const cfg_keys m = k.with_reset(cfg_reset::numbers).in("m");
    m.add("chain", &chain, "what runs").lists_owners();
    m.add("count", &count, "a count").at_least(0);
    m.add("share", &share, "a share").within(0, 1);
    m.add("gain", &gain, "a gain: any finite number");
    m.add("name", &name, "a resource").not_empty();
    m.add("kind", &kind, "a kind").one_of({"easy", "hard"});
    m.add("percent", &percent, "a share written as a number").within(0, 100);
    m.add("entry", &entry, "a resource entry it may go without").plain_name();
    m.add("file", &file, "a resource entry it needs").not_empty().plain_name();
    m.add("uses", &uses, "the sub-modules it reads, or NULL").each_one_of({"NULL", "sub", "other"});
    m.add("words", &words, "words searched for: any text").free_text();
    m.add("features", &features, "feature names, none a path").each_plain_name();
    m.add("weights", &weights, "a weight per section").numbers(-HUGE_VAL, HUGE_VAL);
    m.add("ids", &ids, "an output per section, -1 for none").numbers(-1, HUGE_VAL).whole();
    m.add("silences", &silences, "each section's silence outputs").numbers(0, 10).whole().sets();
    m.add("bounds", &bounds, "a bound per feature, none when empty").numbers(0, 3).whole().or_empty();
    k.in("sub").owned_by("sub|other").add("count", &sub_count, "the sub-module's count").at_least(1);
  }
};

const char* k_checked =
    "[m]\nchain=main|sub\ncount=0\nshare=1\ngain=-3.5\nname=n\nkind=hard\npercent=30\nentry=\nfile=a.b\n"
    "uses=sub | other\nwords=and/or | ../x\nfeatures=ros | lcs\nweights=1.0|-2.5e3\nids=-1 | 2699\n"
    "silences=0,10|3\nbounds=\n[sub]\ncount=1\n";

// The units with one item of k_checked replaced: section, key, value.
std::string checked_text(const std::string& section, const std::string& key, const std::string& value) {
  std::string text = k_checked;
  const std::size_t at = text.find(key + "=", text.find("[" + section + "]"));
  text.replace(at, text.find('\n', at) - at, key + "=" + value);
  return text;
}

TEST(CfgKeys, AValueItsRuleRefusesStopsTheLoadNamingUnitKeyAndValue) {
  {
    checked_options o;
    units u(k_checked);
    EXPECT_EQ(u.load(&o), 0) << "every value at its bound passes";
  }
  struct bad {
    const char* section;
    const char* key;
    const char* value;
    const char* refused;  // what the line says after the unit's section
  };
  for (const bad& c : {bad{"m", "count", "-1", "count = -1: 0 or more"},
                       bad{"m", "share", "1.5", "share = 1.5: from 0 to 1"},
                       bad{"m", "share", "-0.01", "share = -0.01: from 0 to 1"},
                       bad{"m", "gain", "nan", "gain = nan: a finite number"},
                       bad{"m", "gain", "-inf", "gain = -inf: a finite number"},
                       bad{"m", "name", "", "name = \"\": a name, not empty"},
                       bad{"m", "kind", "Hard", "kind = \"Hard\": one of easy, hard"},
                       bad{"m", "percent", "150", "percent = \"150\": from 0 to 100"},
                       bad{"m", "percent", "thirty", "percent = \"thirty\": from 0 to 100"},
                       bad{"m", "entry", "../hmm", "entry = \"../hmm\": a name without \"/\", \"\\\" or \"..\", or empty"},
                       bad{"m", "entry", "a\\b", "entry = \"a\\b\": a name without \"/\", \"\\\" or \"..\", or empty"},
                       bad{"m", "file", "/etc/x", "file = \"/etc/x\": a name without \"/\", \"\\\" or \"..\", not empty"},
                       bad{"m", "file", "", "file = \"\": a name without \"/\", \"\\\" or \"..\", not empty"},
                       bad{"m", "uses", "sub|subb", "uses = \"sub|subb\": names separated by \"|\", each one of NULL, sub, other"},
                       bad{"m", "uses", "null", "uses = \"null\": names separated by \"|\", each one of NULL, sub, other"},
                       bad{"m", "features", "ros|../x", "features = \"ros|../x\": names separated by \"|\", each without \"/\", \"\\\" or \"..\""},
                       bad{"m", "weights", "", "weights = \"\": numbers separated by \"|\", each a number"},
                       bad{"m", "weights", "1.0||2", "weights = \"1.0||2\": numbers separated by \"|\", each a number"},
                       bad{"m", "weights", "1|inf", "weights = \"1|inf\": numbers separated by \"|\", each a number"},
                       bad{"m", "ids", "-2|3", "ids = \"-2|3\": numbers separated by \"|\", each a whole number -1 or more"},
                       bad{"m", "ids", "2.5", "ids = \"2.5\": numbers separated by \"|\", each a whole number -1 or more"},
                       bad{"m", "silences", "0,11|3", "silences = \"0,11|3\": numbers separated by \",\" in parts separated by \"|\", each a whole number from 0 to 10"},
                       bad{"m", "bounds", "1|x", "bounds = \"1|x\": numbers separated by \"|\", each a whole number from 0 to 3, or empty"},
                       bad{"m", "silences", "0,|3", "silences = \"0,|3\": numbers separated by \",\" in parts separated by \"|\", each a whole number from 0 to 10"},
                       bad{"sub", "count", "0", "count = 0: 1 or more"}}) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    pexapi_test::test_log log;
    checked_options o;
    units u(checked_text(c.section, c.key, c.value));
    EXPECT_EQ(u.load(&o), 23);
    const std::string line = std::string("checked::cfghelper::check_cfg_value bad cfg \"own\\") + c.section +
                             "\" - " + c.refused;
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
    EXPECT_EQ(o.res.package, "p") << "every key is read before the values are checked";
  }
  // The shared sections' names every module looks its package and trees up by.
  for (const char* key : {"package", "rec_paper_name"}) {
    SCOPED_TRACE(key);
    pexapi_test::test_log log;
    checked_options o;
    const std::string section = std::string(key) == "package" ? "res" : "flow_msg";
    units u(k_checked, "[" + section + "]\n" + key + "=\n");
    EXPECT_EQ(u.load(&o), 23);
    EXPECT_NE(log.text().find("bad cfg \"common\\" + section + "\" - " + key + " = \"\": a name, not empty"),
              std::string::npos)
        << log.text();
  }
}

TEST(CfgKeys, AnOwnedRecordIsCheckedOnlyWhenItsOwnerRuns) {
  for (const auto& [chain, checked] : {std::pair<const char*, bool>{"main", false},
                                       {"main | other", true},
                                       {"sub", true},
                                       {"subsidiary", false}}) {
    SCOPED_TRACE(chain);
    checked_options o;
    units u(checked_text("sub", "count", "0").replace(std::string(k_checked).find("main|sub"), 8, chain));
    EXPECT_EQ(u.load(&o), checked ? 23 : 0);
    EXPECT_EQ(o.sub_count, 0) << "read all the same";
  }
}

TEST(CfgKeys, AGroupsItemsAreCheckedEachNamedByTheSectionItsValueCameFrom) {
  struct row {
    const char* extra;  // appended to the full units
    const char* named;  // the unit's section the line names
  };
  for (const row& r : {row{"[grp\\item_y]\nsize=-2\n", "own\\grp\\item_y\" - size = -2"},
                       row{"", nullptr}}) {
    pexapi_test::test_log log;
    sample_options o;
    units u(std::string(k_full) + r.extra);
    if (!r.named) {
      EXPECT_EQ(u.load(&o), 0);
      continue;
    }
    EXPECT_EQ(u.load(&o), 23);
    EXPECT_NE(log.text().find(r.named), std::string::npos) << log.text();
  }
  // The group's own value, which every item starts from, is named in the group's section.
  pexapi_test::test_log log;
  sample_options o;
  std::string text = k_full;
  text.replace(text.find("size=3"), 6, "size=-4");
  units u(text);
  EXPECT_EQ(u.load(&o), 23);
  EXPECT_NE(log.text().find("\"own\\grp\" - size = -4: 0 or more"), std::string::npos) << log.text();
}

}  // namespace

TEST(CfgKeys, TheEffectiveValuesAreWrittenAtLoadEachWithTheUnitThatGaveIt) {
  pexapi_test::test_log log;
  sample_options o;
  units u(std::string(k_full) + "[grp\\item_y]\nsize=9\n", "[a\\b]\ntext=from common\n");
  ASSERT_EQ(u.load(&o), 0);
  const std::vector<std::string> lines = o.effective(o.registry());
  auto has = [&](const std::string& want) {
    for (const std::string& l : lines)
      if (l == want) return true;
    return false;
  };
  EXPECT_TRUE(has("\"own\\a\" - first = 1"));
  EXPECT_TRUE(has("\"common\\a\\b\" - text = \"from common\""));  // the unit looked up first
  EXPECT_TRUE(has("\"own\\a\\b\" - flag = true"));
  EXPECT_TRUE(has("\"c (default)\" - scale = 1"));
  EXPECT_TRUE(has("\"own\\grp\\item_y\" - size = 9"));  // an item's own value
  EXPECT_TRUE(has("\"own\\grp\" - size = 3"));
  for (const std::string& l : lines) EXPECT_EQ(l.find("tuned_"), std::string::npos) << l;  // a note has no value
  // The load wrote them to the module's log one line a section, a default marked.
  const std::vector<std::string> sections = o.effective_sections(o.registry());
  ASSERT_GE(sections.size(), 6u);
  EXPECT_EQ(sections[0], "[a] first = 1");
  EXPECT_EQ(sections[1], "[a\\b] second = 2.5, flag = true, text = \"from common\"");
  EXPECT_EQ(sections[2], "[c] scale = 1 (default)");
  EXPECT_EQ(sections[3], "[grp] size = 3, name = \"n\"");
  EXPECT_EQ(sections[5], "[grp\\item_y] size = 9, name = \"n\"");
  for (const std::string& l : sections) EXPECT_NE(log.text().find("sample::cfghelper effective cfg " + l + "\n"), std::string::npos) << l;
  // Another instance of the same values writes nothing more; other values are written again.
  const std::size_t written = log.text().size();
  sample_options again;
  ASSERT_EQ(u.load(&again), 0);
  EXPECT_EQ(log.text().size(), written) << log.text().substr(written);
  units changed(std::string(k_full) + "[grp\\item_y]\nsize=10\n", "[a\\b]\ntext=from common\n");
  sample_options other;
  ASSERT_EQ(changed.load(&other), 0);
  EXPECT_NE(log.text().find("[grp\\item_y] size = 10, name = \"n\"", written), std::string::npos) << log.text();
}

// One unit read through its registered keys: an absent optional key keeps its default, an absent
// required key and a refused value are each named.
TEST(CfgKeys, AUnitIsReadThroughItsRegisteredKeys) {
  struct unit_options {
    std::string name = "before", kind;
    int size = 7;
    bool flag = false;
    void register_keys(cfg_keys k) {
      k.add("name", &name, "a required name").not_empty();
      k.add_optional("kind", &kind, std::string("plain"), "a kind").one_of({"plain", "fancy"});
      k.in("sub").add_optional("size", &size, 3, "a size below").at_least(0);
      k.add_optional("flag", &flag, false, "a switch");
    }
  };
  struct row {
    const char* text;
    const char* fault;  // "" when read
    const char* name;
    const char* kind;
    int size;
    bool flag;
  } rows[] = {
      {"[u]\nname=n\n", "", "n", "plain", 3, false},
      {"[u]\nNAME=n\nkind=fancy\nflag=TRUE\n[u\\sub]\nsize=0x10\n", "", "n", "fancy", 16, true},
      {"[u]\nkind=fancy\n", "name: missing", "before", "fancy", 7, false},
      {"[u]\nname=\n", "name = \"\": a name, not empty", "", "plain", 3, false},
      {"[u]\nname=n\n[u\\sub]\nsize=-1\n", "size = -1: 0 or more", "n", "plain", -1, false},
      {"[u]\nname=n\nkind=odd\n", "kind = \"odd\": one of plain, fancy", "n", "odd", 3, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    cfgunit_ini_root root;
    ASSERT_EQ(cfgunit_ini::parse_text(&root, r.text, 0, "own", "own.cfu"), 0);
    unit_options o;
    cfg_registry keys;
    o.register_keys(cfg_keys(&keys));
    EXPECT_EQ(cfg_read_unit(root.find_child("own")->find_child("u"), keys), r.fault);
    if (std::string(r.fault) == "name: missing") continue;  // the keys after it are not read
    EXPECT_EQ(o.name, r.name);
    EXPECT_EQ(o.kind, r.kind);
    EXPECT_EQ(o.size, r.size);
    EXPECT_EQ(o.flag, r.flag);
  }
}

// A double, a 64-bit or size count and an int count under whole() take the text a unit writes
// exactly as a text key under the same rule accepted it: the same texts load, the same are refused
// with the same line, and what loads is the number written (strtod's double, the whole count).
template <class T>
struct one_number : cfghelper_global {
  T value{};
  void (*rule)(const cfg_check&);
  explicit one_number(void (*r)(const cfg_check&)) : rule(r) { module_name = "n"; }
  void register_keys(cfg_keys k) override {
    rule(k.with_reset(cfg_reset::numbers).in("m").add_optional("v", &value, T{}, "a number"));
  }
};

template <class T>
struct number_load {
  int code;
  std::string log;
  T value;
};

template <class T>
number_load<T> load_number(void (*rule)(const cfg_check&), const std::string& text) {
  pexapi_test::test_log log;
  one_number<T> o(rule);
  units u("[m]\nv=" + text + "\n");
  const int code = u.load(&o);
  const std::string all = log.text();
  const std::size_t at = all.find("bad cfg");
  return {code, at == std::string::npos ? std::string() : all.substr(at, all.find('\n', at) - at), o.value};
}

TEST(CfgKeys, ANumberKeyTakesTheTextsItsTextFormTookAndNoOthers) {
  using rule_fn = void (*)(const cfg_check&);
  const rule_fn within = [](const cfg_check& c) { c.within(-1000, 1000); };
  const rule_fn any = [](const cfg_check&) {};
  const rule_fn count = [](const cfg_check& c) { c.at_least(1).whole(); };
  const rule_fn bounded = [](const cfg_check& c) { c.within(1, 2147483647).whole(); };
  struct row {
    const char* text;
    bool loads;
  };
  const row doubles[] = {{"0.3", true},   {"-0.7", true}, {"1e2", true},   {" 2.5", true},  {"0x1p3", true},
                         {"", false},     {"near", false}, {"1.5x", false}, {"-2000", false}, {"inf", false},
                         {"nan", false},  {"1e999", false}};
  for (const rule_fn rule : {within, any})
    for (const row& r : doubles) {
      SCOPED_TRACE(std::string("double ") + r.text);
      const auto as_text = load_number<std::string>(rule, r.text);
      const auto as_double = load_number<double>(rule, r.text);
      if (rule == any && std::string(r.text) == "-2000") continue;  // no bounds: a number
      EXPECT_EQ(as_double.code, r.loads ? 0 : 23) << as_double.log;
      if (rule == within) {
        EXPECT_EQ(as_double.code, as_text.code);
        EXPECT_EQ(as_double.log, as_text.log) << "the same line as the text form's";
      } else if (!r.loads) {
        EXPECT_NE(as_double.log.find("v = \"" + std::string(r.text) + "\": a number"), std::string::npos)
            << as_double.log;
      }
      if (r.loads) EXPECT_EQ(as_double.value, std::strtod(r.text, nullptr)) << "the double written, bit for bit";
    }
  const row counts[] = {{"100", true},  {"1", true},    {"0", false},   {"1e9", false}, {"2.5", false},
                        {"-1", false},  {"abc", false}, {"12abc", false}, {"0x10", false},
                        {"", false}};
  for (const row& r : counts) {
    SCOPED_TRACE(std::string("count ") + r.text);
    const auto as_text = load_number<std::string>(count, r.text);
    const auto as_int64 = load_number<std::int64_t>(count, r.text);
    const auto as_size = load_number<std::size_t>(count, r.text);
    const auto as_int = load_number<int>(bounded, r.text);
    const auto int_text = load_number<std::string>(bounded, r.text);
    for (const auto* got : {&as_int64.code, &as_size.code, &as_int.code}) EXPECT_EQ(*got, r.loads ? 0 : 23);
    EXPECT_EQ(as_int64.log, as_text.log);
    EXPECT_EQ(as_size.log, as_text.log);
    EXPECT_EQ(as_int.log, int_text.log);
    if (!r.loads) continue;
    EXPECT_EQ(as_int64.value, std::strtoll(r.text, nullptr, 10));
    EXPECT_EQ(as_size.value, std::strtoull(r.text, nullptr, 10));
    EXPECT_EQ(as_int.value, std::strtol(r.text, nullptr, 10));
  }
  // Past the field's range: refused as the text form refused it, a size past 32 bits read whole.
  EXPECT_EQ(load_number<int>(bounded, "2147483648").log, load_number<std::string>(bounded, "2147483648").log);
  EXPECT_EQ(load_number<std::int64_t>(count, "9223372036854775808").code, 23);
  EXPECT_EQ(load_number<std::size_t>(count, "8589934592").value, std::size_t{8} << 30);
}

TEST(CfgKeys, ADoubleIsShownAndReadThroughAUnitAsWritten) {
  struct unit_options {
    double weight = 0.1;
    std::size_t cells = 7;
    void register_keys(cfg_keys k) {
      k.add_optional("weight", &weight, 0.1, "a weight").at_least(0);
      k.add_optional("cells", &cells, std::size_t{7}, "a size").at_least(1);
    }
  };
  struct row {
    const char* text;
    const char* fault;
    double weight;
    std::size_t cells;
  } rows[] = {
      {"[u]\n", "", 0.1, 7},
      {"[u]\nweight=0.30000000000000004\ncells=8589934592\n", "", 0.30000000000000004, std::size_t{8} << 30},
      {"[u]\nweight=heavy\n", "weight = \"heavy\": 0 or more", 0.1, 7},
      {"[u]\ncells=1e9\n", "cells = \"1e9\": a whole number, 1 or more", 0.1, 7},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    cfgunit_ini_root root;
    ASSERT_EQ(cfgunit_ini::parse_text(&root, r.text, 0, "own", "own.cfu"), 0);
    unit_options o;
    cfg_registry keys;
    o.register_keys(cfg_keys(&keys));
    EXPECT_EQ(cfg_read_unit(root.find_child("own")->find_child("u"), keys), r.fault);
    if (*r.fault) continue;
    EXPECT_EQ(o.weight, r.weight);
    EXPECT_EQ(o.cells, r.cells);
  }
  // The value a line shows reads back as the double itself.
  for (const double v : {0.1, 0.30000000000000004, -7.0, 8e-300}) {
    double d = v;
    EXPECT_EQ(std::strtod(cfg_value_text(cfg_field(&d)).c_str(), nullptr), v) << cfg_value_text(cfg_field(&d));
  }
  double whole = 16;
  EXPECT_EQ(cfg_value_text(cfg_field(&whole)), "16");
}
