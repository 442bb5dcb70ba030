// The module library as the engine loads it: it joins the module ring as "data_mngr" and its
// foundry makes a new object per request and destroys it when it is handed back.
#include <gtest/gtest.h>

#include <string>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/datatrees/path_tree_mngr_i.h"
#include "engine/data/datatrees/si_xml_parser_i.h"
#include "tests/engine/data/datatrees/testutil/trees.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/module.h"

namespace {

TEST(Module, TheLibraryServesAndTakesBackItsObjects) {
  sp::lib_loader lib;
  ASSERT_TRUE(load_module_dll(&lib, DATATREES_PATH)) << lib.last_error();
  scom::i_shdll_mod* module = scom::find_module_by_handle(scom::main_module(), lib.handle());
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->name(), "data_mngr");
  EXPECT_STREQ(module->ns_name(), "sr");
  auto* foundry = static_cast<scom::data_mngr_foundry_i*>(
      scom::acquire_if_by_name(scom::k_foundry_name, nullptr, scom::main_module(), "data_mngr"));
  ASSERT_NE(foundry, nullptr);

  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(foundry->create("path_tree_mngr", &a), 0);
  ASSERT_EQ(foundry->create("path_tree_mngr", &b), 0);
  EXPECT_NE(a, b);  // a new object each time
  auto* tree = static_cast<path_tree_mngr_i*>(a);
  DOMElement* root = nullptr;
  ASSERT_EQ(tree->create_root("cfg", &root, nullptr), 0);
  DOMElement* leaf = tree->create_by_path("cfg\\a\\b", nullptr, 1, 1, 0);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(tree->find_by_path("cfg\\a\\b", nullptr), leaf);
  EXPECT_EQ(static_cast<path_tree_mngr_i*>(b)->get_root(), nullptr);

  void* p = nullptr;
  ASSERT_EQ(foundry->create("si_xml_parser", &p), 0);
  auto* parser = static_cast<si_xml_parser_i*>(p);
  const std::string text = "<result><word/></result>";
  XERCES_CPP_NAMESPACE::DOMDocument* doc = parser->parse_buffer(text.data(), text.size());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(datatrees_test::name_of(doc->getDocumentElement()), "result");

  // The two data trees of an evaluation, each a new object handed out as its interface.
  void* paper = nullptr;
  void* eval = nullptr;
  ASSERT_EQ(foundry->create("paper_info_mgr", &paper), 0);
  ASSERT_EQ(foundry->create("eva_data_mgr", &eval), 0);
  EXPECT_EQ(static_cast<paper_info_mgr_i*>(paper)->level_of(nullptr), -1);
  EXPECT_EQ(static_cast<eva_data_mgr_i*>(eval)->item_count(), 0);
  EXPECT_EQ(foundry->release("eva_data_mgr", paper), -1);  // not under another name
  EXPECT_EQ(foundry->release("paper_info_mgr", paper), 0);
  EXPECT_EQ(foundry->release("eva_data_mgr", eval), 0);

  // Names outside the table make nothing.
  void* none = &lib;
  for (const char* name : {"PATH_TREE_MNGR", "eva_data", "bogus", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(foundry->create(name, &none), -1) << (name ? name : "(null)");
    EXPECT_EQ(none, &lib);
  }
  EXPECT_EQ(foundry->create("path_tree_mngr", nullptr), -1);
  // Only what it made, under the name it made it for, goes back.
  EXPECT_EQ(foundry->release("si_xml_parser", a), -1);
  EXPECT_EQ(foundry->release("bogus", a), -1);
  EXPECT_EQ(foundry->release("path_tree_mngr", &lib), -1);
  EXPECT_EQ(foundry->release("path_tree_mngr", a), 0);
  EXPECT_EQ(foundry->release("path_tree_mngr", a), -1);
  EXPECT_EQ(foundry->release("path_tree_mngr", b), 0);
  EXPECT_EQ(foundry->release("si_xml_parser", p), 0);
  EXPECT_TRUE(lib.unload());
}

}  // namespace
