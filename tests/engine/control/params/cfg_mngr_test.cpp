/*
 * Writes small configuration units into a scratch folder, has the configuration holder open them,
 * and checks what the parameter store makes of them: result codes, tree nodes, parameter sets and
 * module flows. Most tests go through the Store fixture, where a load rewrites the "global" unit,
 * reopens the holder, starts the store on a DOM path tree and then parses the forest. That order
 * matters, because the store reads its units through the holder and builds its nodes in the tree.
 * The last tests work without the fixture and cover module list parsing, a tree obtained through
 * the module ring, and the pointer attached to a DOM node.
 */
#include "engine/control/params/cfg_mngr.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/control/params/testutil/path_tree.h"
#include "tests/engine/data/datatrees/testutil/in_process_module.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/module.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "tests/platform/win/testutil/scratch.h"

namespace fs = std::filesystem;

namespace {

::testing::Environment* const g_xerces = ::testing::AddGlobalTestEnvironment(new params_test::xerces_env);

// Units of a configuration folder's "lib" subfolder, loaded by the configuration holder, and a
// store over a DOM path tree.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path would make "lib" relative to the working directory, so the units would be
    // written outside the scratch folder.
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir / "lib");
  }
  // The store borrows the fixture's tree, so it is ended here while the tree and the holder still
  // exist.
  void TearDown() override { store.fini(); }
  void unit(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // holder opens the folder. Opening truncates an older file, which lets a test rewrite a unit
    // in a loop.
    std::ofstream(dir / "lib" / (name + ".cfu"), std::ios::binary) << text;
  }
  int load(const std::string& categories) { return load_into(&store, categories); }
  // Parses the units as they are now with a new store (the fixture's store stays untouched).
  int parse_fresh(const std::string& categories) {
    // The tree is still the fixture's, shared by every call, so this store is ended before
    // returning and the next case starts again on the same tree.
    orvo_cfg_mngr_imp fresh;
    int rc = load_into(&fresh, categories);
    fresh.fini();
    return rc;
  }
  int load_into(orvo_cfg_mngr_imp* s, const std::string& categories) {
    // The list is pasted in as given, so an empty argument yields a "value=" line with nothing
    // after it, which is a case of its own.
    unit("global", "[param\\category]\nvalue=" + categories + "\n");
    // The holder is opened again on each load to pick up units rewritten since the last one.
    // EXPECT is used because googletest's ASSERT macros need a function returning void, and this
    // one returns the parse code.
    EXPECT_EQ(holder.open(dir.c_str(), false, "lib", false), 0);
    EXPECT_EQ(s->init_with(&tree), 0);
    return s->parse_cfg_forest(&holder);
  }
  std::string name(DOMElement* n) {
    // A null node gives the text "<null>", so a failed name comparison shows the missing node and
    // the store is not called with null.
    char buf[256] = "<null>";
    if (n) store.node_name(n, buf);
    return buf;
  }
  std::string path(DOMElement* n) {
    char buf[1024] = "";
    EXPECT_EQ(store.node_path(n, buf), 0);
    return buf;
  }
  param_set params_of(DOMElement* n) {
    param_set s;
    EXPECT_EQ(get_private_value<param_set>("param", n, &s), 0);
    return s;
  }
  pcd_set flow_of(DOMElement* n) {
    pcd_set f;
    EXPECT_EQ(get_private_value<pcd_set>("module", n, &f), 0);
    return f;
  }

  // A plain category with parameters and a flow.
  void plain_category(const std::string& c, const std::string& modules = "m1 | m2") {
    // The first entry of a value is the default and the rest say what is allowed: "a|b" starts as
    // a, and "5|[0,10]" starts as 5.
    unit(c, "[param\\mode]\nvalue_type=string\nvalue=a|b\n[param\\level]\nvalue_type=int\nvalue=5|[0,10]\n"
            "[module]\nvalue=" + modules + "\n");
  }

  testutil::ScratchDir scratch{"/tmp/params_storeXXXXXX"};
  fs::path dir = scratch.path();
  cfg_holder_ini holder;
  params_test::dom_path_tree tree;
  orvo_cfg_mngr_imp store;
};

TEST_F(Store, CategoryListTrimmedAndDefaultFlow) {
  plain_category("a");
  plain_category("b", "z");
  ASSERT_EQ(load(" a | b "), 0);
  ASSERT_EQ(store.category_count(), 2);
  char n[32] = "unchanged";
  store.category_name(1, n);
  EXPECT_STREQ(n, "b");
  // Index 2 is one past the last of two categories, so the buffer must still hold "b" from the
  // call before.
  store.category_name(2, n);
  EXPECT_STREQ(n, "b");

  cfgunit* u = nullptr;
  param_set ps;
  pcd_set flow;
  // Without a category being named, the flow is that of the first one in the list, here "a" with
  // both its parameters and its two modules.
  store.get_flow(&u, &ps, &flow);
  ASSERT_NE(u, nullptr);
  EXPECT_STREQ(u->name(), "a");
  EXPECT_EQ(ps.params().size(), 2u);
  EXPECT_EQ(ps.params().at("level").value(), "5");
  EXPECT_EQ(flow.modules, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(flow.key, "a\\module");
}

// Each list breaks one rule: an empty entry between bars, a name without a unit, an empty list,
// and "a2", which merely begins like the existing "a". One bad entry refuses the whole list even
// when "a" itself is valid.
TEST_F(Store, RefusedCategoryLists) {
  plain_category("a");
  struct list_case {
    const char* list;
    int code;
  };
  const list_case cases[] = {{"a||a", 23}, {"a|zz", 23}, {"", 23}, {"a|a2", 23}};
  for (const auto& c : cases) EXPECT_EQ(parse_fresh(c.list), c.code) << c.list;
  EXPECT_EQ(store.parse_cfg_forest(nullptr), 23);
}

// A node's parameter is read through its registered keys: its type "string" when left out, a
// parameter without its value (or with an empty type) refuses the category.
TEST_F(Store, ANodesParameterIsReadThroughItsKeys) {
  struct row {
    const char* param;
    int code;
  } rows[] = {{"[param\\mode]\nvalue=a|b\n", 0}, {"[param\\mode]\nvalue_type=string\n", 23},
              {"[param\\mode]\nvalue_type=\nvalue=a|b\n", 23}};
  for (const row& r : rows) {
    unit("a", std::string(r.param) + "[module]\nvalue=m1\n");
    EXPECT_EQ(parse_fresh("a"), r.code) << r.param;
  }
  unit("a", "[param\\mode]\nvalue=a|b\n[module]\nvalue=m1\n");
  ASSERT_EQ(load("a"), 0);
  EXPECT_EQ(params_of(store.find_node("a")).params().at("mode").value(), "a");
}

TEST_F(Store, MissingGlobalUnits) {
  plain_category("a");
  // The load helper can't be used here, since it writes the very unit that must be absent. Without
  // a "global" unit the code is 51; with the unit present but lacking its category parameter it is
  // 23.
  ASSERT_EQ(holder.open(dir.c_str(), false, "lib", false), 0);
  ASSERT_EQ(store.init_with(&tree), 0);
  EXPECT_EQ(store.parse_cfg_forest(&holder), 51);
  unit("global", "[other]\nk=1\n");
  ASSERT_EQ(holder.open(dir.c_str(), false, "lib", false), 0);
  EXPECT_EQ(store.parse_cfg_forest(&holder), 23);
}

TEST_F(Store, CategoryWithoutStructureIsOneNode) {
  plain_category("c");
  ASSERT_EQ(load("c"), 0);
  DOMElement* c = store.find_node("c");
  ASSERT_NE(c, nullptr);
  // Index 0 is the category's own node. With no structure section there is nothing at index 1, and
  // the size is 1.
  EXPECT_EQ(store.item_atom("c", 0), c);
  EXPECT_EQ(store.item_atom("c", 1), nullptr);
  EXPECT_EQ(store.item_atom("nope", 0), nullptr);
  EXPECT_EQ(store.atom_size("c"), 1);
  EXPECT_EQ(path(c), "c\\");
  EXPECT_EQ(params_of(c).params().count("mode"), 1u);
  EXPECT_EQ(store.node_path(nullptr, nullptr), 6);
}

TEST_F(Store, GroupsAndAtomsFromStructure) {
  plain_category("a");
  // Either slash separates the levels of an item and blanks around a level are dropped, so " g1 /
  // y " lands in the same group as "g1\x".
  unit("s", "[category_structure]\nitem1=g1\\x\nitem2= g1 / y \n[param\\level]\nvalue_type=int\nvalue=1\n");
  unit("x", "[param\\px]\nvalue=p|q\n[module]\nvalue=mx\n");
  unit("y", "[module]\nvalue=my\n");
  ASSERT_EQ(load("s|a"), 0);  // the structured category is built after the plain one

  DOMElement* s = store.find_node("s");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(store.child_count(s), 1);
  DOMElement* g1 = store.child_at(s, 0);
  EXPECT_EQ(name(g1), "g1");
  // The three atoms are the group at index 0 and the two items at the indexes their names carry.
  EXPECT_EQ(store.atom_size("s"), 3);
  EXPECT_EQ(store.item_atom("s", 0), g1);
  DOMElement* item1 = store.item_atom("s", 1);
  DOMElement* item2 = store.item_atom("s", 2);
  EXPECT_EQ(name(item1), "item1");
  EXPECT_EQ(name(item2), "item2");
  EXPECT_EQ(tree.parent_of(item1), g1);
  EXPECT_EQ(tree.parent_of(item2), g1);
  EXPECT_EQ(store.item_atom("s", 3), nullptr);
  EXPECT_EQ(path(item1), "s\\g1\\item1\\");

  // An atom's configuration comes from the unit its structure item names, copied below the
  // category as a unit named like the atom.
  EXPECT_NE(holder.find("s\\item1"), nullptr);
  EXPECT_EQ(params_of(item1).params().count("px"), 1u);
  EXPECT_EQ(flow_of(item1).modules, std::vector<std::string>{"mx"});
  EXPECT_EQ(flow_of(item1).key, "s\\item1\\module");
  EXPECT_EQ(flow_of(item2).modules, std::vector<std::string>{"my"});
  // A group without a unit of its own has empty sets.
  EXPECT_TRUE(params_of(g1).params().empty());
  EXPECT_TRUE(flow_of(g1).modules.empty());
  EXPECT_EQ(params_of(s).params().count("level"), 1u);
}

TEST_F(Store, ItemEndingInGroupReusesNode) {
  // A trailing backslash ends an item in a group instead of a unit. Item1 makes g1 with an atom,
  // item2 makes sub below g1, and item3 names h and then sub again. The existing sub is taken, so
  // nothing appears below h, and sub answers at index 3 and no longer at 2.
  unit("r", "[category_structure]\nitem1=g1\\x\nitem2=g1\\sub\\\nitem3=h\\sub\\\n");
  unit("x", "[module]\nvalue=mx\n");
  ASSERT_EQ(load("r"), 0);
  DOMElement* r = store.find_node("r");
  DOMElement* g1 = store.find_node("r\\g1");
  DOMElement* sub = store.find_node("r\\g1\\sub");
  DOMElement* h = store.find_node("r\\h");
  ASSERT_TRUE(r && g1 && sub && h);
  EXPECT_EQ(store.find_node("r\\h\\sub"), nullptr);
  EXPECT_EQ(store.item_atom("r", 3), sub);
  EXPECT_EQ(store.item_atom("r", 2), nullptr);
  EXPECT_EQ(store.item_atom("r", 0), h);  // the last group that ends no item
  EXPECT_EQ(name(store.item_atom("r", 1)), "item1");
}

TEST_F(Store, StructureErrors) {
  struct structure_case {
    const char* structure;
    int code;
  };
  // Items are numbered without gaps from item1, so item3 does not make up for a missing item2.
  const structure_case cases[] = {
      {"item1=x\nitem3=x\n", 52},   // item2 missing
      {"item1=g\\nounit\n", 52},     // the atom's unit does not exist
      {"item1= \\ / \n", 52},        // no entry at all
  };
  unit("x", "[module]\nvalue=mx\n");
  for (const auto& c : cases) {
    // Only the structured unit is rewritten for each case; "x" stays valid, so the code comes from
    // the structure alone.
    unit("m", std::string("[category_structure]\n") + c.structure);
    EXPECT_EQ(parse_fresh("m"), c.code) << c.structure;
  }
}

TEST_F(Store, MissingStructureItemIsLogged) {
  const fs::path log = dir / "store.log";
  std::ofstream(dir / "logger.cfg") << "[logger]\nfile = " << log.string() << "\nlevel = 7\nflush = 1\n";
  Log_Cfg_T base(log.c_str(), "Logging");
  ASSERT_EQ(log_cfg_read_section(&base, (dir / "logger.cfg").c_str(), "logger"), 0);
  unit("m", "[category_structure]\nitem1=x\nitem3=x\n");
  unit("x", "[module]\nvalue=mx\n");
  EXPECT_EQ(load("m"), 52);
  // The log is released before the file is read back, so the check does not depend on a logger
  // that still holds it.
  log_release();
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "配置项item2不存在！" in the engine code page
  EXPECT_NE(text.find("\xC5\xE4\xD6\xC3\xCF\xEEitem2\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xA1"), std::string::npos) << text;
}

TEST_F(Store, ModuleListsOfNodes) {
  struct modules_case {
    const char* value;
    int code;
  };
  // Blanks around names are accepted, while a repeated name, an empty entry or a list of blanks
  // alone refuses the category.
  const modules_case cases[] = {{"a | b|c", 0}, {"a|b|a", 23}, {"a||b", 23}, {" ", 23}};
  for (const auto& c : cases) {
    plain_category("c", c.value);
    EXPECT_EQ(parse_fresh("c"), c.code) << c.value;
  }
}

TEST(ModuleList, Parse) {
  std::vector<std::string> out{"old"};
  // A null text counts as no list: it succeeds and leaves the output as it was, which the "old"
  // entry shows.
  EXPECT_EQ(parse_module_list(nullptr, &out), 0);
  EXPECT_EQ(out, std::vector<std::string>{"old"});
  EXPECT_EQ(parse_module_list(" a | b|c ", &out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c"}));
  const std::string long_name(261, 'n');
  // The output still holds a, b and c when the first bad text is parsed, so finding it empty
  // proves that a refusal clears it. The 261-character name is refused for its length alone.
  for (const std::string& bad : {std::string("a|b|a"), std::string("a||b"), std::string(), long_name}) {
    EXPECT_EQ(parse_module_list(bad.c_str(), &out), 23) << bad;
    EXPECT_TRUE(out.empty());
  }
  pcd_set f;
  flow_module_path(nullptr, &f);
  EXPECT_EQ(f.key, "");
  flow_module_path("c\\item1", &f);
  EXPECT_EQ(f.key, "c\\item1\\module");
}

TEST_F(Store, ParameterTexts) {
  // The empty entry after the last bar is not counted, so three indexes remain. Flow types are
  // compared as numbers and hexadecimal is understood: 0x10 is 16 and beats 7. With only negative
  // entries, as in "d", the maximum stays at 0.
  unit("c", "[param\\item_index]\nvalue=1|2| 3|\n[param\\flow_type]\nvalue=1|0x10|7\n");
  unit("d", "[param\\flow_type]\nvalue=-1|-5\n");
  ASSERT_EQ(load("c|d"), 0);
  EXPECT_EQ(store.item_index_count("c"), 3);
  EXPECT_EQ(store.max_flow_type("c"), 16);
  EXPECT_EQ(store.max_flow_type("c/anything"), 16);  // the path is cut at its last '/'
  EXPECT_EQ(store.max_flow_type("d"), 0);
  EXPECT_EQ(store.item_index_count("d"), 0);
  EXPECT_EQ(store.max_flow_type("missing"), 0);
  // The text is appended to what the string already holds, and it is the raw value with all its
  // alternatives.
  std::string text = "x:";
  EXPECT_EQ(store.get_param_text("c\\param\\flow_type", "value", &text), 0);
  EXPECT_EQ(text, "x:1|0x10|7");
  EXPECT_EQ(store.get_param_text("c\\nope", "value", &text), 23);
}

TEST_F(Store, BadParameterDefinitionStopsTheForest) {
  // The same entries in the order "5|[0,10]" are accepted elsewhere; with the range first there is
  // no usable default, and the code reaches the caller of the forest parse.
  unit("c", "[param\\level]\nvalue_type=int\nvalue=[0,10]|5\n");
  EXPECT_EQ(load("c"), 23);
}

TEST_F(Store, InitWithoutDataManagerModule) {
  orvo_cfg_mngr_imp fresh;
  // No module in the ring offers a tree here, so init fails and the store stays without one. Later
  // calls must cope with that: a null name is reported first as 6, a valid name gives 49, and a
  // lookup finds nothing.
  EXPECT_EQ(fresh.init(), 1570);
  EXPECT_EQ(fresh.parse_category_structure("c", nullptr), 49);
  EXPECT_EQ(fresh.parse_category_structure(nullptr, nullptr), 6);
  EXPECT_EQ(fresh.find_node("c"), nullptr);
}

TEST(StoreInRing, InitAndFiniThroughTheDataManagerFoundry) {
  scom::shdll_mod_base* self = scom::get_module<scom::module_of_pexactl>(nullptr, "pexactl", nullptr, "sr");
  // The data-manager module's foundry as the store meets it in the module ring.
  datatrees_test::in_process_module data_mngr(self);
  datatrees::foundry& foundry = data_mngr.objects();

  orvo_cfg_mngr_imp store;
  // Unlike init_with, this init gets its tree from the foundry, so one object is live until fini
  // returns it and the store drops its pointer.
  ASSERT_EQ(store.init(), 0);
  EXPECT_EQ(foundry.live(), 1u);
  ASSERT_NE(store.root(), nullptr);
  char name[64] = "";
  ASSERT_EQ(store.node_name(store.root(), name), 0);
  EXPECT_STREQ(name, "eval_data_configue");
  EXPECT_EQ(store.fini(), 0);
  EXPECT_EQ(foundry.live(), 0u);  // handed back
  EXPECT_EQ(store.tree(), nullptr);
}

TEST(AtomPtr, AttachAndRead) {
  params_test::dom_path_tree t;
  DOMElement* root = nullptr;
  ASSERT_EQ(t.create_root("r", &root, nullptr), 0);
  DOMElement* cells[2] = {root, nullptr};
  DOMElement** got = nullptr;
  EXPECT_EQ(read_atom_ptr(nullptr, &got), 6);
  // A node with nothing attached gives 2055, which differs from the 6 for a null node. The refused
  // attach below must leave the node in that same state.
  EXPECT_EQ(read_atom_ptr(root, &got), 2055);
  EXPECT_EQ(attach_atom_ptr(nullptr, root, cells), 6);  // no registry anywhere
  EXPECT_EQ(read_atom_ptr(root, &got), 2055);
  EXPECT_EQ(got, nullptr);
  heap_mgr heap;
  ASSERT_EQ(attach_atom_ptr(&heap, root, cells), 0);
  ASSERT_EQ(read_atom_ptr(root, &got), 0);
  // The array's own address comes back, so the cells are not copied and must live as long as the
  // node may be read.
  EXPECT_EQ(got, cells);
  // The tree is emptied while the heap registry still exists; locals end in reverse order, so the
  // heap would otherwise go first.
  t.clear();
}

}  // namespace
