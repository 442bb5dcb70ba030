// The feature generator over two test factories installed as kind rows: registration and the
// kind table, name order, warming with the entries' trees, generate_all and generate, clear.
#include "engine/features/featextract/generator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/features/featextract/calculator.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"

namespace {

// One record shared by all the test factories and calculators. The maker functions take no
// arguments, so there is no way to hand them a journal of their own. contexts and warmed_trees
// grow together, one entry for each warm call.
struct journal_t {
  std::vector<std::string> events;
  std::map<std::string, int> answers;  // "<factory>:warm" or "<calculator>:check" -> code
  std::vector<eftr::generator_context*> contexts;
  std::vector<paper_info_mgr_i*> warmed_trees;
  void clear() { *this = journal_t{}; }
};
// The object lives as long as the process and would carry events from one test to the next, so gen
// clears it at both ends.
journal_t& journal() {
  static journal_t j;
  return j;
}

class test_calc : public eftr::calculator_base {
 public:
  test_calc(const char* name, const std::string& factory) : calculator_base(name), factory_(factory) {}
  // Only whether an input came is noted: "record" for a pointer, "none" for null.
  int set_input(void* input) override {
    journal().events.push_back(factory_ + ":" + name_ + ":input:" + (input ? "record" : "none"));
    return 0;
  }
  int check() override {
    journal().events.push_back(factory_ + ":" + name_ + ":check");
    // The key has no factory in it, so a scripted code applies to the calculator of that name in
    // every factory.
    auto it = journal().answers.find(name_ + ":check");
    return it == journal().answers.end() ? 0 : it->second;
  }
  float compute() override {
    journal().events.push_back(factory_ + ":" + name_ + ":compute");
    // The value is the length of the name, so "ab" scores 2.0 and "c" scores 1.0.
    return static_cast<float>(name_.size());
  }

 private:
  std::string factory_;
};

// Makes every calculator name but "x"; its input record exists once it was warmed.
class test_factory : public eftr::eftr_calc_factory {
 public:
  explicit test_factory(const char* name) { set_factory_name(name); }
  eftr::calculator_i* create(const char* name) override {
    return std::strcmp(name, "x") == 0 ? nullptr : new test_calc(name, name_);
  }
  int warm_data() override {
    journal().events.push_back(std::string(name_) + ":warm");
    journal().contexts.push_back(context_);
    // The tree is noted at the time of the call. The generator reuses one context object and
    // changes its tree for each entry, so reading it afterwards would show only the last state.
    journal().warmed_trees.push_back(context_ ? context_->rec_tree : nullptr);
    // Set before the scripted answer is looked up, so a warm call that returns a failure also
    // counts as warmed.
    warmed_ = true;
    auto it = journal().answers.find(std::string(name_) + ":warm");
    return it == journal().answers.end() ? 0 : it->second;
  }
  // The address serves only as a non-null record; the test calculators do not read through it.
  void* input() override { return warmed_ ? this : nullptr; }

 private:
  bool warmed_ = false;
};

eftr::eftr_calc_factory* make_fixed() { return new test_factory("t_fixed"); }
eftr::eftr_calc_factory* make_free() { return new test_factory("t_free"); }

struct gen {
  gen() {
    // A kind can be installed only once in a process, and a second attempt answers false. The
    // static makes the first gen do it and lets later ones reuse the result.
    static const bool installed = eftr::generator::install_kind("t_fixed", 10, make_fixed) &&
                                  eftr::generator::install_kind("t_free", 12, make_free);
    EXPECT_TRUE(installed);
    journal().clear();
    g.set_section("feature_extract");
  }
  ~gen() { journal().clear(); }
  eftr::generator g;
};

using strings = std::vector<std::string>;
constexpr int k_fail = static_cast<int>(0x80000000u);

TEST(FeatextractGenerator, TheKindTable) {
  gen t;
  EXPECT_EQ(eftr::generator::kind_of("t_fixed"), 10);
  EXPECT_EQ(eftr::generator::kind_of("eftr_fixtxt_factory"), 0);
  EXPECT_EQ(eftr::generator::kind_of("eftr_fixtxt_respl_factory"), 1);
  EXPECT_EQ(eftr::generator::kind_of("eftr_freetxt_factory"), 2);
  EXPECT_FALSE(eftr::generator::install_kind("t_fixed", 10, make_fixed));  // once
  // A null list is an error, while an empty one is valid and registers nothing.
  EXPECT_EQ(t.g.register_factories(nullptr, "a"), k_fail);
  EXPECT_EQ(t.g.register_factories("", "a"), 0);
  EXPECT_TRUE(t.g.factories().empty());
  EXPECT_EQ(t.g.register_factories("eftr_freetxt_factory", "a"), 0);  // "a" is logged and skipped
  ASSERT_EQ(t.g.factories().count("eftr_freetxt_factory"), 1u);
  EXPECT_EQ(t.g.factories().at("eftr_freetxt_factory")->kind(), 2);
  // The name is trimmed and t_fixed is made before "nope" fails, so the -1 does not undo the
  // earlier registration.
  EXPECT_EQ(t.g.register_factories(" t_fixed |nope", "a"), -1);
  ASSERT_EQ(t.g.factories().count("t_fixed"), 1u);  // kept until clear
  // test_factory does not set a kind itself; the 10 comes from the installed row.
  EXPECT_EQ(t.g.factories().at("t_fixed")->kind(), 10);
}

// t_free is registered first but t_fixed runs first, as "fi" sorts before "fr". All inputs and
// checks of both factories come before the first compute, so a failing check can stop the call
// before any value is made.
TEST(FeatextractGenerator, FactoriesRunInNameOrder) {
  gen t;
  ASSERT_EQ(t.g.register_factories("t_free|t_fixed", "ab|c"), 0);
  eftr::score_list list;
  EXPECT_EQ(t.g.generate_all(&list), 0);  // never warmed: the calculators still run
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(journal().events,
            (strings{"t_fixed:ab:input:none", "t_fixed:ab:check", "t_fixed:c:input:none", "t_fixed:c:check",
                     "t_free:ab:input:none", "t_free:ab:check", "t_free:c:input:none", "t_free:c:check",
                     "t_fixed:ab:compute", "t_fixed:c:compute", "t_free:ab:compute", "t_free:c:compute"}));
  EXPECT_EQ(list[0].first, "ab");
  EXPECT_EQ(list[0].second.score, 2.0f);
  EXPECT_EQ(list[1].first, "c");

  // Values are computed once per reset.
  journal().events.clear();
  list.clear();
  EXPECT_EQ(t.g.generate_all(&list), 0);
  EXPECT_EQ(std::count_if(journal().events.begin(), journal().events.end(),
                          [](const std::string& e) { return e.find("compute") != std::string::npos; }),
            0);
  // reset drops the kept values. Two factories with two calculators each then compute four times
  // again.
  EXPECT_EQ(t.g.reset(), 0);
  journal().events.clear();
  t.g.generate_all(&list);
  EXPECT_EQ(std::count_if(journal().events.begin(), journal().events.end(),
                          [](const std::string& e) { return e.find("compute") != std::string::npos; }),
            4);
}

TEST(FeatextractGenerator, AFailingCheckStopsBeforeAnyOutput) {
  gen t;
  ASSERT_EQ(t.g.register_factories("t_fixed", "a|b|c"), 0);
  journal().answers["b:check"] = 40;
  eftr::score_list list;
  // a passes its check and b answers 40, so c is not asked. Nothing is put out for a either, and
  // the code comes back unchanged.
  EXPECT_EQ(t.g.generate_all(&list), 40);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(journal().events.back(), "t_fixed:b:check");
  list.clear();
  EXPECT_EQ(t.g.generate(&list, "c|b"), 40);
  EXPECT_TRUE(list.empty());
}

TEST(FeatextractGenerator, WarmDataGivesEachEntryItsTree) {
  gen t;
  ASSERT_EQ(t.g.register_factories("t_fixed|t_free", "a"), 0);
  paper_info_mgr rec, resplit, other;
  // The pointer is no real DOM element. It serves as a recognisable address and must never be read
  // through.
  DOMElement* node = reinterpret_cast<DOMElement*>(&other);  // only handed through
  eftr::generator_context c;
  c.rec_tree = &rec;
  // The first entry has its own tree and node, the second has no tree, and the third names the
  // same factory again with the main tree. Two warm calls are expected from the three entries.
  c.entries = {{"t_fixed", &resplit, node}, {"t_free", nullptr, nullptr}, {"t_free", &rec, nullptr}};
  t.g.set_context(c);
  ASSERT_EQ(t.g.warm_data(), 0);
  EXPECT_EQ(journal().events, (strings{"t_fixed:warm", "t_free:warm"}));  // the entry without a tree is skipped
  EXPECT_EQ(journal().warmed_trees, (std::vector<paper_info_mgr_i*>{&resplit, &rec}));
  EXPECT_EQ(journal().contexts[0], &t.g.context());
  // The entries overwrite the context's rec_tree one after another, so the tree given by the
  // caller is kept apart.
  EXPECT_EQ(t.g.saved_tree(), &rec);
  EXPECT_EQ(t.g.context().current_node, nullptr);  // the last entry's

  // Warmed factories hand their record to the calculators.
  eftr::score_list list;
  journal().events.clear();
  EXPECT_EQ(t.g.generate(&list, "a"), 0);
  EXPECT_EQ(journal().events.front(), "t_fixed:a:input:record");

  pexapi_test::test_log log;
  // An entry that has a tree but names no registered factory is an error, unlike an entry without
  // a tree.
  c.entries = {{"", &rec, nullptr}};
  t.g.set_context(c);
  EXPECT_EQ(t.g.warm_data(), k_fail);
  EXPECT_NE(log.text().find("eftr::generator::warm_data cannot find \"\" factory_inst_!"), std::string::npos);

  c.entries = {{"t_free", &rec, nullptr}};
  t.g.set_context(c);
  // The factory's own code has to come back as it is, and not as the general failure value.
  journal().answers["t_free:warm"] = 28673;
  EXPECT_EQ(t.g.warm_data(), 28673);
  EXPECT_NE(log.text().find("eftr::generator::warm_data factory_inst_->warm_data failed!"), std::string::npos);
}

TEST(FeatextractGenerator, GenerateByName) {
  pexapi_test::test_log log;
  gen t;
  ASSERT_EQ(t.g.register_factories("t_fixed|t_free", "a|bb"), 0);
  eftr::score_list list;
  // Blanks around names and the empty last piece are ignored. A name that no factory has is
  // logged, and the call still answers 0.
  EXPECT_EQ(t.g.generate(&list, " bb | zz |"), 0);
  ASSERT_EQ(list.size(), 2u);  // bb of each factory; zz of none
  EXPECT_EQ(list[0].first, "bb");
  const std::string text = log.text();
  for (const char* factory : {"t_fixed", "t_free"}) {
    const std::string line = std::string("eftr::generator::generate cannot find \"zz\" calculator in \"") + factory + "\" !";
    std::size_t count = 0;
    // Each search starts one character after the last hit, so every occurrence is counted. Two are
    // expected for each factory from a single generate call.
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << factory;
  }
}

TEST(FeatextractGenerator, AfterClearNothingIsGenerated) {
  gen t;
  ASSERT_EQ(t.g.register_factories("t_fixed", "a"), 0);
  EXPECT_EQ(t.g.clear(), 0);
  EXPECT_TRUE(t.g.factories().empty());
  eftr::score_list list;
  // Having no factories is not an error: both calls answer 0 and leave the list as it was.
  EXPECT_EQ(t.g.generate_all(&list), 0);
  EXPECT_EQ(t.g.generate(&list, "a"), 0);
  EXPECT_TRUE(list.empty());
}

}  // namespace
