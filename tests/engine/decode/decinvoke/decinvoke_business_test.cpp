// The decoding flow over scripted sub-modules: production and phase walks, the record's
// clearing, the choice and hanging of recognition trees and their text forms; the factory's
// name table.
#include "engine/decode/decinvoke/decinvoke_business.h"

#include <gtest/gtest.h>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"

namespace {

using decinvoke_test::world;
using strings = std::vector<std::string>;

std::string text_attr(DOMElement* node, const char* name) {
  std::string out;
  return get_private_attr_text(name, node, &out) == 0 ? out : "<none>";
}

// The getter's return value is dropped, so -1 comes back unless the lookup writes v. The tests
// expect 0 or 2 for tree_type, neither of which a missing attribute could produce.
int int_attr(DOMElement* node, const char* name) {
  std::int32_t v = -1;
  get_heap_value(name, node, &v);
  return v;
}

// Init produces and initialises one name at a time, so a bad name in the middle leaves a partial
// result: "first" stays registered in the factory and initialised, "nosuch" ends the walk with -1,
// and "third" is never reached.
TEST(DecinvokeFlow, AnUnknownNameFailsInitAfterTheEarlierOnesAreInitialised) {
  world w;
  pexapi_test::test_log log;
  w.s.unknown = {"nosuch"};
  auto flow = w.flow("first | nosuch | third");
  EXPECT_EQ(flow->init(), -1);
  EXPECT_EQ(w.s.journal, strings{"first:init"});
  EXPECT_EQ(flow->factory().count(), 1u);
  const std::string text = log.text();
  EXPECT_NE(text.find("factory_base::produce cannot produce \"nosuch\"!"), std::string::npos);
  EXPECT_NE(text.find("decinvoke::decinvoke_business::submod_register produce sub module failed"), std::string::npos);
}

TEST(DecinvokeFlow, PhasesWalkInListOrderAndStopAtTheFirstFailure) {
  struct row {
    const char* phase;
    std::function<int(decinvoke::decinvoke_business&)> call;
  } rows[] = {
      {"run", [](auto& f) { return f.run(7); }},
      {"first_run", [](auto& f) { return f.first_run(7); }},
      {"final_run", [](auto& f) { return f.final_run(7); }},
      {"reset", [](auto& f) { return f.reset(); }},
      {"clear", [](auto& f) { return f.clear(); }},
      {"init", [](auto& f) { return f.init(); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.phase);
    world w;
    pexapi_test::test_log log;
    auto flow = w.flow("a|b|c");
    // The init row is itself the walk under test, so it must start from a flow that has not been
    // initialised. The other phases need the sub-modules to exist first, and the journal is then
    // emptied so that their init entries do not count.
    if (std::string(r.phase) != "init") ASSERT_EQ(flow->init(), 0);
    w.s.journal.clear();
    // The answers are keyed "name:phase". The code from b has to come back unchanged, and the
    // missing "c:" entry in the journal shows that the walk stopped there.
    w.s.answers[std::string("b:") + r.phase] = 0x1234;
    EXPECT_EQ(r.call(*flow), 0x1234);
    EXPECT_EQ(w.s.journal, (strings{std::string("a:") + r.phase, std::string("b:") + r.phase}));
    EXPECT_NE(log.text().find(std::string("decinvoke::business::") + r.phase + " b execute failed!"),
              std::string::npos);
    // A failed pass leaves the references in place.
    EXPECT_NE(flow->data()->params, nullptr);
  }
}

// The first sub-module's answer is returned as it is, here 5, and b is not consulted even though
// it is in the list.
TEST(DecinvokeFlow, ReadyAsksTheFirstSubModuleOnly) {
  world w;
  auto flow = w.flow("a|b");
  ASSERT_EQ(flow->init(), 0);
  w.s.journal.clear();
  w.s.answers["a:ready"] = 5;
  EXPECT_EQ(flow->ready(), 5);
  EXPECT_EQ(w.s.journal, strings{"a:ready"});
  // No sub-module at all: nothing to wait for.
  world none;
  auto empty = none.flow("");
  EXPECT_EQ(empty->init(), 0);
  EXPECT_EQ(empty->ready(), 0);
}

TEST(DecinvokeFlow, ClearingKeepsTheKeptPartOnlyOverReset) {
  world w;
  auto flow = w.flow("a");
  ASSERT_EQ(flow->init(), 0);
  // Sets kept and unkept members together, so each pass below starts with something to lose. It is
  // called again before clear because reset has already emptied most of the record.
  auto fill = [&] {
    decinvoke::submod_data& d = *flow->data();
    d.kept_text = "kept";
    d.kept_flag = d.search_started = true;
    d.rec_trees.push_back({"a", nullptr, 1, false});
    d.work_list.push_back({"x", &d, true, false});
    d.whole_item_value = 3;
    d.trvd_tree = w.make_tree(true, false);
  };
  fill();
  EXPECT_EQ(flow->reset(), 0);
  // This reference is taken once and still read after clear, so the flow has to empty its record
  // in place rather than put a new one in its stead.
  decinvoke::submod_data& d = *flow->data();
  EXPECT_EQ(d.kept_text, "kept");
  EXPECT_TRUE(d.kept_flag && d.search_started);
  EXPECT_TRUE(d.rec_trees.empty() && d.work_list.empty());
  EXPECT_EQ(d.whole_item_value, 0);
  EXPECT_EQ(d.trvd_tree, nullptr);
  EXPECT_EQ(d.params, nullptr);  // the references go too; the module's init gives them back
  // Reset dropped the references along with the unkept members, so they are handed over again
  // before the record is refilled for the clear pass.
  flow->copy_refs(w.refs());
  fill();
  EXPECT_EQ(flow->clear(), 0);
  EXPECT_EQ(d.kept_text, "");
  EXPECT_FALSE(d.kept_flag || d.search_started);
  EXPECT_TRUE(d.rec_trees.empty());
}

// The choice goes to the last tree that has a sentence, or to the last tree of all when none has
// one. With {true, true, false} index 1 wins although index 2 is newer; with {false, false, false}
// it is index 2.
TEST(DecinvokeFlow, FinalRunHangsTheChosenTree) {
  struct row {
    const char* what;
    std::vector<bool> sentences;  // per tree, in production order
    int chosen;                   // index, -1 none
  } rows[] = {
      {"no trees", {}, -1},
      {"only the first has a sentence", {true, false, false}, 0},
      {"the last with a sentence wins", {true, true, false}, 1},
      {"none has a sentence: the last", {false, false, false}, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    world w;
    auto flow = w.flow("a");
    ASSERT_EQ(flow->init(), 0);
    std::vector<paper_info_mgr*> made;
    for (bool s : r.sentences) made.push_back(w.make_tree(true, s));
    // The trees are pushed from inside the scripted phase, as a real sub-module would do it, so
    // the flow must make its choice after the walk over the sub-modules and not before it.
    w.s.actions["a:final_run"] = [&](decinvoke::submod_data& d) {
      for (auto* t : made) d.rec_trees.push_back({"a", t, 1, false});
    };
    EXPECT_EQ(flow->final_run(0), 0);
    DOMElement* hung = w.node("rec_paper");
    // Without trees final_run still succeeds, but it must not leave an empty "rec_paper" or
    // "trc_rec_paper" node behind.
    if (r.chosen < 0) {
      EXPECT_EQ(hung, nullptr);
      EXPECT_EQ(w.node("trc_rec_paper"), nullptr);
      continue;
    }
    ASSERT_NE(hung, nullptr);
    // Compares pointers: the node carries the very tree that the sub-module produced, not a copy
    // of it.
    EXPECT_EQ(w.tree.get_paper_info(hung), made[r.chosen]);
    // Exactly one entry may be marked as chosen, so the flags of the losing trees are checked too.
    for (std::size_t i = 0; i < made.size(); ++i)
      EXPECT_EQ(flow->data()->rec_trees[i].chosen, static_cast<int>(i) == r.chosen);
    EXPECT_EQ(text_attr(made[r.chosen]->get_root(), "rec_mlf"), "<none>");  // is_output_str off
  }
}

// A tree without a root is given one before it is hung. The recognition result takes the root name
// of the paper tree, "read_sentence", while the trvd tree is named after its own node,
// "trc_rec_paper". The tree types differ as well: 2 for the trvd tree, 0 for the other two.
TEST(DecinvokeFlow, RootlessTreesGetRootsAndTreeTypes) {
  world w;
  auto flow = w.flow("a");
  ASSERT_EQ(flow->init(), 0);
  paper_info_mgr* paper = w.make_tree(true, true, "read_sentence");
  paper_info_mgr* result = w.make_tree(false, false);
  paper_info_mgr* trvd = w.make_tree(false, false);
  paper_info_mgr* resplit = w.make_tree(false, false);
  w.s.actions["a:final_run"] = [&](decinvoke::submod_data& d) {
    d.paper_tree = paper;
    d.rec_trees.push_back({"a", result, 1, false});
    d.trvd_tree = trvd;
    d.resplit_tree = resplit;
  };
  EXPECT_EQ(flow->final_run(0), 0);
  char name[64] = {};
  ASSERT_NE(result->get_root(), nullptr);
  result->get_node_name(result->get_root(), name, sizeof name);
  EXPECT_STREQ(name, "read_sentence");
  EXPECT_EQ(int_attr(result->get_root(), "tree_type"), 0);
  ASSERT_NE(trvd->get_root(), nullptr);
  trvd->get_node_name(trvd->get_root(), name, sizeof name);
  EXPECT_STREQ(name, "trc_rec_paper");
  EXPECT_EQ(int_attr(trvd->get_root(), "tree_type"), 2);
  EXPECT_EQ(w.tree.get_paper_info(w.node("trc_rec_paper")), trvd);
  EXPECT_EQ(w.tree.get_paper_info(w.node("resplit_rec_paper")), resplit);
  EXPECT_EQ(int_attr(resplit->get_root(), "tree_type"), 0);
  EXPECT_EQ(text_attr(trvd->get_root(), "split_info"), "<none>");  // is_output_str off
}

// The two text forms have different conditions. "rec_mlf" on the chosen tree needs only
// is_output_str, while "split_info" needs the switch and a trvd tree, and is written on that tree.
// The resplit tree gets no "split_info" in any row.
TEST(DecinvokeFlow, TextFormsFollowTheOutputSwitchAndTheDecoderTree) {
  struct row {
    const char* what;
    bool output, trvd;
    bool rec_mlf, split_info;
  } rows[] = {
      {"off", false, true, false, false},
      {"on with the decoder tree", true, true, true, true},
      {"on without the decoder tree", true, false, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    world w;
    // The switch is set in the configuration before the flow is made and initialised.
    w.set("flow_msg", "is_output_str", r.output ? "true" : "false");
    auto flow = w.flow("a");
    ASSERT_EQ(flow->init(), 0);
    paper_info_mgr* result = w.make_tree(true, true);
    paper_info_mgr* trvd = r.trvd ? w.make_tree(true, false) : nullptr;
    paper_info_mgr* resplit = w.make_tree(true, false);
    w.s.actions["a:final_run"] = [&](decinvoke::submod_data& d) {
      d.rec_trees.push_back({"a", result, 1, false});
      d.trvd_tree = trvd;
      d.resplit_tree = resplit;
    };
    EXPECT_EQ(flow->final_run(0), 0);
    // The chosen tree has a sentence but no words, so its whole text form is the closing ".\n".
    // Comparing against r.rec_mlf covers both the written and the unwritten case.
    EXPECT_EQ(text_attr(result->get_root(), "rec_mlf") == ".\n", r.rec_mlf);
    if (trvd) EXPECT_EQ(text_attr(trvd->get_root(), "split_info") == ".\n", r.split_info);
    EXPECT_EQ(text_attr(resplit->get_root(), "split_info"), "<none>");
  }
}

// "gone" is left out for its dp value 16 and "nodp" for having none. "sil" and "fil" are printed
// under those same two conditions, so they are exempt from the skipping. "extra", with value 32,
// is kept.
TEST(DecinvokeFlow, TheTextFormSkipsDeletedAndUnreadableWords) {
  world w;
  paper_info_mgr* t = w.make_tree(true, true);
  const int ok = 0, deleted = 16, inserted = 32;
  w.add_word(t, "hello", &ok, 2);
  w.add_word(t, "gone", &deleted, 2);
  w.add_word(t, "nodp", nullptr, 1);
  w.add_word(t, "sil", nullptr);
  w.add_word(t, "fil", &deleted);
  w.add_word(t, "extra", &inserted, 0);
  // Each kept word gives a line with its text, then one tab-separated line per phone: begin, end,
  // name and four numbers. "hello" has two phones, 0 to 9 and 10 to 19, while "extra" has none and
  // so leaves only its own line. A single "." line closes the text.
  EXPECT_EQ(decinvoke::decinvoke_business::tree_text(t),
            "hello\n"
            "0\t9\tp1\t0.000000\t0.000000\t0.000000\t0.000000\n"
            "10\t19\tp2\t0.000000\t0.000000\t0.000000\t0.000000\n"
            "sil\n"
            "1\t2\tsil\t0.000000\t0.000000\t0.000000\t0.000000\n"
            "fil\n"
            "1\t2\tfil\t0.000000\t0.000000\t0.000000\t0.000000\n"
            "extra\n"
            ".\n");
  // A tree without a sentence and a null tree both yield just the closing line, so callers need no
  // check of their own beforehand.
  EXPECT_EQ(decinvoke::decinvoke_business::tree_text(w.make_tree(true, false)), ".\n");
  EXPECT_EQ(decinvoke::decinvoke_business::tree_text(nullptr), ".\n");
}

// Only the last tree pushed counts here, unlike in final_run: when it has no root, the flow does
// not fall back to the older tree, although that one has a root and a sentence.
TEST(DecinvokeFlow, FirstRunHangsTheNewestTree) {
  world w;
  auto flow = w.flow("a");
  ASSERT_EQ(flow->init(), 0);
  paper_info_mgr* older = w.make_tree(true, true);
  paper_info_mgr* rootless = w.make_tree(false, false);
  paper_info_mgr* newest = w.make_tree(true, false);
  // The scripted action captures this list by reference, so assigning to it later changes what the
  // second first_run pushes.
  std::vector<paper_info_mgr*> add = {older, rootless};
  w.s.actions["a:first_run"] = [&](decinvoke::submod_data& d) {
    for (auto* t : add) d.rec_trees.push_back({"a", t, 1, false});
  };
  EXPECT_EQ(flow->first_run(0), 0);  // the newest has no root: nothing hung
  EXPECT_EQ(flow->newest_tree(), rootless);
  EXPECT_EQ(w.node("rec_paper"), nullptr);
  add = {newest};
  EXPECT_EQ(flow->first_run(0), 0);
  EXPECT_EQ(w.tree.get_paper_info(w.node("rec_paper")), newest);
}

TEST(DecinvokeFlow, FinalRunWithoutACurrentItemFails) {
  world w;
  pexapi_test::test_log log;
  auto flow = w.flow("a");
  ASSERT_EQ(flow->init(), 0);
  eva_data_mgr empty;
  decinvoke::submod_refs refs = w.refs();
  // Only the data manager is swapped, after a normal init, so the failure comes from the manager
  // having no current item and not from a missing reference.
  refs.this_eva_data = &empty;
  flow->copy_refs(refs);
  EXPECT_EQ(flow->final_run(0), static_cast<int>(0x80000000u));
  EXPECT_NE(log.text().find("decinvoke_business::final_run::get_cur_eval_item current eval item is NULL!"),
            std::string::npos);
}

// After fini the references are gone, so a second init returns 0 without producing anything,
// although the configured list still names three objects. The count is read once more after the
// flow itself is destroyed, to show that nothing was left alive.
TEST(DecinvokeFlow, FiniDestroysTheSubModules) {
  world w;
  {
    auto flow = w.flow("a|a|b");
    ASSERT_EQ(flow->init(), 0);
    EXPECT_EQ(w.s.alive, 3);  // a name twice makes two objects
    EXPECT_EQ(flow->fini(), 0);
    EXPECT_EQ(w.s.alive, 0);
    EXPECT_EQ(flow->data()->params, nullptr);
    ASSERT_EQ(flow->init(), 0);  // no references: nothing to produce
  }
  EXPECT_EQ(w.s.alive, 0);
}

// Blanks around a name and an empty part after "|" are ignored, but letter case counts. A list
// that fails part way keeps what was produced before the failure, as the "on_1st_fa" row shows
// with rc -1 and one product.
TEST(DecinvokeFactory, TheNameTable) {
  struct row {
    const char* list;
    int rc;
    strings names;  // the products' own names, in list order
  } rows[] = {
      {"  decinvoke_sub_module  |", 0, {""}},
      {"decinvoke_sub_module|decinvoke_sub_module", 0, {"", ""}},
      {"Decinvoke_sub_module", -1, {}},  // exact match only
      {"decinvoke_sub_module|on_1st_fa", -1, {""}},  // a row without its class yet
      {"", 0, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    decinvoke::decinvoke_submod_factory f;
    EXPECT_EQ(f.produce(r.list), r.rc);
    strings names;
    for (auto& [name, product] : f) names.push_back(product->name());
    EXPECT_EQ(names, r.names);
  }
  // A row takes one maker, once; an unknown row none.
  auto make = [](const char* name) -> decinvoke::sub_module_i* { return new decinvoke::sub_module_base(name); };
  // Refused because this row already has its maker, which the lists above have just used.
  EXPECT_FALSE(decinvoke::decinvoke_submod_factory::install_maker("decinvoke_sub_module", make));
  EXPECT_FALSE(decinvoke::decinvoke_submod_factory::install_maker("nosuch", make));
  EXPECT_TRUE(decinvoke::decinvoke_submod_factory::install_maker("auto_track", make));
  // A fresh factory can produce "auto_track" because install_maker is static and fills a table
  // shared by all factories, not one belonging to a single object.
  decinvoke::decinvoke_submod_factory f;
  EXPECT_EQ(f.produce("auto_track"), 0);
  EXPECT_STREQ(f.find("auto_track")->name(), "auto_track");
}

}  // namespace
