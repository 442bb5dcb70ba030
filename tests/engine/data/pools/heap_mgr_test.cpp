// The pool registry and the named values on data-tree nodes: record pool blocks, texts, typed
// values, replacement, procedure sets, and the codes of missing nodes, names and registries.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/framework/text.h"

namespace {

namespace x = XERCES_CPP_NAMESPACE;

// A document with one node, and a registry that the node does not carry unless asked.
class NamedData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { x::XMLPlatformUtils::Initialize(); }
  void SetUp() override {
    doc_ = x::DOMImplementationRegistry::getDOMImplementation(u"Core")->createDocument(nullptr, u"root", nullptr);
    node_ = doc_->getDocumentElement();
  }
  void TearDown() override { doc_->release(); }
  void carry_heap() { node_->setUserData(u"heap_mgr", &heap_, nullptr); }

  heap_mgr heap_;
  x::DOMDocument* doc_ = nullptr;
  DOMElement* node_ = nullptr;
};

TEST_F(NamedData, RecordPoolOpensASecondBlockOfFiftyAfterTwoHundred) {
  data_mgr_impl::private_attr* first = nullptr;
  ASSERT_EQ(alloc_private_attr(&heap_, &first), 0);
  EXPECT_EQ(first->type, 0);
  EXPECT_EQ(first->data, nullptr);  // a new record is all zero
  first->type = 7;
  for (int i = 1; i < 200; ++i) {
    data_mgr_impl::private_attr* r = nullptr;
    ASSERT_EQ(alloc_private_attr(&heap_, &r), 0);
    EXPECT_EQ(r, first + i);
  }
  private_attr_pool* pool = attr_pool_of(&heap_);
  EXPECT_EQ(pool->block_count(), 1u);
  data_mgr_impl::private_attr* r201 = nullptr;
  ASSERT_EQ(alloc_private_attr(&heap_, &r201), 0);
  EXPECT_EQ(pool->block_count(), 2u);
  EXPECT_EQ(pool->free_count(), 49u);
  EXPECT_EQ(pool->elem_size(), static_cast<int>(sizeof(data_mgr_impl::private_attr)));

  heap_.clear();
  EXPECT_EQ(pool->block_count(), 1u);
  EXPECT_EQ(pool->free_count(), 200u);
  data_mgr_impl::private_attr* again = nullptr;
  ASSERT_EQ(alloc_private_attr(&heap_, &again), 0);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->type, 7);  // handed out as last left
}

TEST_F(NamedData, TextTakesLengthPlusOneBytes) {
  ASSERT_EQ(put_private_attr_text(&heap_, node_, "label", "abc"), 0);
  data_mgr_impl::private_attr* rec = find_private_attr("label", node_);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->size, 4);
  EXPECT_EQ(rec->type, 5);
  EXPECT_EQ(rec->flags, 0x101);
  EXPECT_EQ(text_pool_of(&heap_)->current_free(), 1024u - 4u);
  EXPECT_TRUE(node_->hasAttribute(u"label"));  // declared
  std::string text;
  ASSERT_EQ(get_private_attr_text("label", node_, &text), 0);
  EXPECT_EQ(text, "abc");
}

TEST_F(NamedData, TypedValuesUseTheirPoolsAndCodes) {
  carry_heap();  // no registry given: the node's own is used
  ASSERT_EQ(put_private_value(nullptr, node_, "count", 5, 0x101), 0);
  ASSERT_EQ(put_private_value(nullptr, node_, "ok", true, 0x1), 0);
  ASSERT_EQ(put_private_value(nullptr, node_, "snr", 2.5f, 0x101), 0);
  struct Case {
    const char* name;
    int type, flags, size;
  } cases[] = {{"count", 1, 0x101, 4}, {"ok", 6, 0x1, 1}, {"snr", 3, 0x101, 4}};
  for (const Case& c : cases) {
    data_mgr_impl::private_attr* rec = find_private_attr(c.name, node_);
    ASSERT_NE(rec, nullptr) << c.name;
    EXPECT_EQ(rec->type, c.type) << c.name;
    EXPECT_EQ(rec->flags, c.flags) << c.name;
    EXPECT_EQ(rec->size, c.size) << c.name;
    EXPECT_TRUE(node_->hasAttribute(scom::a2w(c.name).c_str())) << c.name;
  }
  float snr = 0;
  EXPECT_EQ(get_private_value("snr", node_, &snr), 0);
  EXPECT_EQ(snr, 2.5f);
  // A value smaller than asked for is not read.
  double wide = 1.0;
  EXPECT_EQ(get_private_value("snr", node_, &wide), 0x807);
  EXPECT_EQ(wide, 1.0);
  EXPECT_EQ(value_pool_of<float>(&heap_), value_pool_of<float>(&heap_));
}

TEST_F(NamedData, StoringAgainReplacesTheNodesReference) {
  ASSERT_EQ(put_private_value(&heap_, node_, "n", 1, 0x101), 0);
  int* old_cell = nullptr;
  ASSERT_EQ(get_private_attr_data("n", node_, &old_cell), 0);
  ASSERT_EQ(put_private_value(&heap_, node_, "n", 2, 0x101), 0);
  int* cell = nullptr;
  ASSERT_EQ(get_private_attr_data("n", node_, &cell), 0);
  EXPECT_NE(cell, old_cell);
  EXPECT_EQ(*cell, 2);
  EXPECT_EQ(*old_cell, 1);  // the old value stays in its pool
}

TEST_F(NamedData, MissingNodeNameRegistryOrAttribute) {
  void* out = &heap_;
  std::string text = "kept";
  EXPECT_EQ(put_private_value(&heap_, nullptr, "n", 1, 0x101), 6);
  EXPECT_EQ(put_private_value<int>(&heap_, node_, nullptr, 1, 0x101), 6);
  EXPECT_EQ(put_private_value(nullptr, node_, "n", 1, 0x101), 6);  // no registry anywhere
  EXPECT_EQ(put_private_attr_text(nullptr, node_, "t", "x"), 6);
  EXPECT_EQ(get_private_attr_data("absent", node_, &out), 0x807);
  EXPECT_EQ(out, &heap_);
  EXPECT_EQ(get_private_attr_text("absent", node_, &text), 2055);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(get_private_attr_data(nullptr, node_, &out), 6);
  EXPECT_EQ(get_private_attr_data("x", nullptr, &out), 6);
  EXPECT_EQ(heap_.pool_count(), 0u);  // nothing was taken
}

TEST_F(NamedData, NameThatCannotBeAnAttributeIsStillStored) {
  ASSERT_EQ(put_private_value(&heap_, node_, "1 not xml", 3, 0x101), 0);
  int v = 0;
  EXPECT_EQ(get_private_value("1 not xml", node_, &v), 0);
  EXPECT_EQ(v, 3);
}

// ASCII names widen byte for byte; other names go through the code page (GBK "名字" here): both
// are found again under the name they were stored by, and are distinct attributes.
TEST_F(NamedData, AsciiAndCodePageNamesAreFoundAgain) {
  const char* gbk = "\xc3\xfb\xd7\xd6";
  ASSERT_EQ(put_private_value(&heap_, node_, "score_size", 5, 0x101), 0);
  ASSERT_EQ(put_private_value(&heap_, node_, gbk, 7, 0x101), 0);
  int v = 0;
  EXPECT_EQ(get_private_value("score_size", node_, &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(get_private_value(gbk, node_, &v), 0);
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(node_->hasAttribute(u"score_size"));
  EXPECT_TRUE(node_->hasAttribute(u"\u540d\u5b57"));
}

TEST_F(NamedData, ObjectsOfTheCallerAreNotCopiedOrDeclared) {
  struct model {
    float noise = -1.0f;
  } m;
  ASSERT_EQ(put_private_object(&heap_, node_, "NODE_USER_MODEL", &m), 0);
  data_mgr_impl::private_attr* rec = find_private_attr("NODE_USER_MODEL", node_);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->data, &m);
  EXPECT_EQ(rec->type, 0);
  EXPECT_EQ(rec->size, static_cast<int>(sizeof(model)));
  EXPECT_FALSE(node_->hasAttribute(u"NODE_USER_MODEL"));
}

TEST_F(NamedData, ProcedureSetIsCopiedOrLoadedFromASharedOne) {
  pcd_set flow{{"vad", "score"}, "read_word"};
  ASSERT_EQ(put_private_value(&heap_, node_, "module", flow, 0x101), 0);
  pcd_set got;
  ASSERT_EQ(get_pcd_set(nullptr, node_, "module", &got, nullptr), 0);
  EXPECT_EQ(got.modules, flow.modules);
  EXPECT_EQ(got.key, "read_word");

  // A shared set stored by reference: read through load, then replaced by a pooled copy.
  pcd_set shared_set{{"a"}, "shared"};
  ASSERT_EQ(put_private_record(&heap_, node_, "module", &shared_set, 0, 0x101, sizeof(pcd_set), true), 0);
  const std::set<const void*> shared{&shared_set};
  pcd_set loaded;
  ASSERT_EQ(get_pcd_set(&shared, node_, "module", &loaded, &heap_), 0);
  EXPECT_EQ(loaded.key, "shared");
  void* now = nullptr;
  ASSERT_EQ(get_private_attr_data("module", node_, &now), 0);
  EXPECT_NE(now, &shared_set);
  EXPECT_EQ(static_cast<pcd_set*>(now)->key, "shared");

  pcd_set untouched{{"x"}, "y"};
  EXPECT_EQ(get_pcd_set(nullptr, node_, "absent", &untouched, nullptr), 0x807);
  EXPECT_EQ(untouched.key, "y");
}

}  // namespace
