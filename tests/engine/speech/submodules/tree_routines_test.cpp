// The data-tree routines of the sub-modules: bounds nodes prepared once per item, typed content and
// the exception attribute, the bounds pool's blocks, and the lookup of binary data resources.
#include "engine/speech/submodules/tree_routines.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMElement.hpp>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/data_res.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using bounds_pool = pool_with_reset<vad_ns::vad_endpoint>;

// Passing no heap makes prepare use the tree's own pools. A second call for the same node name
// returns the list already there, with its segments, and adds no node.
TEST(TreeRoutines, PrepareMakesOneBoundsNodePerItem) {
  speech_test::world w;
  vad_ns::vad_endpoint* first = nullptr;
  ASSERT_EQ(speechproc::prepare(&w.tree, &first, "NODE_WORKED_VAD_BOUND", nullptr), 0);
  ASSERT_NE(first, nullptr);
  // Marks the first list, so the empty check at the end shows that the second node got a list of
  // its own.
  first->segments.push_back({3, 40});
  vad_ns::vad_endpoint* second = nullptr;
  ASSERT_EQ(speechproc::prepare(&w.tree, &second, "NODE_WORKED_VAD_BOUND", nullptr), 0);
  EXPECT_EQ(second, first);
  // Two calls, yet a single child under the item.
  EXPECT_EQ(w.tree.child_count(w.item()), 1);
  // The list came from the tree's pools: a block of one, then blocks of ten.
  bounds_pool* pool = w.heap.find_pool<bounds_pool>();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->block_count(), 1u);
  vad_ns::vad_endpoint* snr = nullptr;
  ASSERT_EQ(speechproc::prepare(&w.tree, &snr, "NODE_WORKED_SNR_MVAD", &w.heap), 0);
  EXPECT_NE(snr, first);
  // The first block held one list and it is in use, so this request opens the block of ten and
  // takes one, leaving nine free.
  EXPECT_EQ(pool->block_count(), 2u);
  EXPECT_EQ(pool->free_count(), 9u);
  EXPECT_TRUE(snr->segments.empty());
}

TEST(TreeRoutines, PrepareFailures) {
  pexapi_test::test_log log;
  speech_test::world w;
  w.make_node("NODE_WORKED_VAD_BOUND");  // a node without content
  // Starts as a non-null pointer that is never followed, so the null check below proves that
  // prepare clears the output on failure.
  vad_ns::vad_endpoint* bounds = reinterpret_cast<vad_ns::vad_endpoint*>(&w);
  EXPECT_EQ(speechproc::prepare(&w.tree, &bounds, "NODE_WORKED_VAD_BOUND", nullptr), static_cast<int>(0x80000000));
  EXPECT_EQ(bounds, nullptr);
  EXPECT_NE(log.text().find("prepare get NODE_WORKED_VAD_BOUND node content failed!"), std::string::npos);
  // A manager without a current item fails even when a heap is passed.
  eva_data_mgr no_item;
  EXPECT_EQ(speechproc::prepare(&no_item, &bounds, "NODE_WORKED_VAD_BOUND", &w.heap), static_cast<int>(0x80000000));
  EXPECT_NE(log.text().find("prepare The current eval item is NULL!"), std::string::npos);
}

// Codes checked here: 6 for a null element or no pools, 8 for an element that has children, 2055
// where nothing is stored.
TEST(TreeRoutines, ContentAndExceptionAttributes) {
  speech_test::world w;
  vad_ns::vad_endpoint* a = nullptr;
  vad_ns::vad_endpoint* b = nullptr;
  ASSERT_EQ(speechproc::alloc_custom_type(&w.heap, &a), 0);
  ASSERT_EQ(speechproc::alloc_custom_type(&w.heap, &b), 0);
  EXPECT_EQ(speechproc::set_ptr_content(nullptr, w.make_node("NODE_PLAIN"), &w.tree, a), 6);  // no pools anywhere
  DOMElement* leaf = w.make_node("NODE_WORKED_VAD_BOUND");
  // The element keeps only the raw pointer under this key, and set_ptr_content falls back to it
  // when its heap argument is null.
  leaf->setUserData(u"heap_mgr", &w.heap, nullptr);
  ASSERT_EQ(speechproc::set_ptr_content(nullptr, leaf, &w.tree, a), 0);  // the node's own "heap_mgr"
  ASSERT_EQ(speechproc::set_ptr_content(&w.heap, leaf, &w.tree, b), 0);
  vad_ns::vad_endpoint* held = nullptr;
  ASSERT_EQ(get_slot_data(&w.tree, leaf, &held), 0);
  EXPECT_EQ(held, b);  // replaced
  DOMElement* parent = w.make_node("NODE_PARENT");
  // The child makes this node an inner one, which cannot take content; the read after the refused
  // call finds nothing stored.
  w.tree.create_by_path("child", parent, 1, 0, 0);
  EXPECT_EQ(speechproc::set_ptr_content(&w.heap, parent, &w.tree, a), 8);
  EXPECT_EQ(get_slot_data(&w.tree, parent, &held), 2055);
  EXPECT_EQ(speechproc::set_ptr_content(&w.heap, static_cast<DOMElement*>(nullptr), &w.tree, a), 6);
  // Records: flags 257 and the element's size; a float array carries the type code of float.
  const data_mgr_impl::private_attr* record = find_private_attr("cont_data", leaf);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->flags, 257);
  // Type 0 goes with a class type such as this list, unlike the code 3 for float below.
  EXPECT_EQ(record->type, 0);
  EXPECT_EQ(record->size, static_cast<int>(sizeof(vad_ns::vad_endpoint)));
  float scores[4] = {};
  DOMElement* scored = w.make_node("NODE_SCORES");
  ASSERT_EQ(speechproc::set_ptr_content(&w.heap, scored, &w.tree, scores), 0);
  record = find_private_attr("cont_data", scored);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, 3);
  // The size is that of one float, 4 bytes, not the array's 16, so a reader cannot learn the
  // array's length from the record.
  EXPECT_EQ(record->size, static_cast<int>(sizeof(float)));

  TException* first = nullptr;
  TException* second = nullptr;
  ASSERT_EQ(speechproc::alloc_custom_type(&w.heap, &first), 0);
  ASSERT_EQ(speechproc::alloc_custom_type(&w.heap, &second), 0);
  DOMElement* result = w.make_node("NODE_RESULT");
  TException* read = nullptr;
  // An exception attribute that was never set gives the same code as missing content.
  EXPECT_EQ(speechproc::get_ref_attr(result, &read), 2055);
  ASSERT_EQ(speechproc::set_ref_attr(&w.heap, result, first), 0);
  ASSERT_EQ(speechproc::set_ref_attr(&w.heap, result, second), 0);
  ASSERT_EQ(speechproc::get_ref_attr(result, &read), 0);
  // The second set replaced the first pointer instead of failing or adding another.
  EXPECT_EQ(read, second);
  EXPECT_EQ(speechproc::get_ref_attr(nullptr, &read), 6);
}

// The lookup goes by package name, then resource name, then kind number.
TEST(TreeRoutines, BinaryDataResourcesByKind) {
  sres::binary_data_res noise, other;
  noise.set_name("white_noise");
  noise.set_type(21);
  // The same class as noise, so only its kind, 26 instead of 21, can make the lookup refuse it.
  other.set_name("not_data");
  other.set_type(26);
  fake_res::pack pack("zh-cn");
  pack.resources["white_noise"] = &noise;
  pack.resources["not_data"] = &other;
  fake_res::pack_mngr mngr(&pack);
  // The manager pointer is global to the process while pack and mngr live on this stack, so it is
  // set back to null before they go; otherwise later tests would follow a dangling pointer.
  void** holder = pexa::get_res_pack_mngr();
  *holder = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  EXPECT_EQ(pexa::find_binary_data_res("zh-cn", "white_noise"), static_cast<sres::binary_data_res_i*>(&noise));
  EXPECT_EQ(pexa::find_binary_data_res("zh-cn", "not_data"), nullptr);
  // The resource exists, but under zh-cn; the lookup does not fall back to another package.
  EXPECT_EQ(pexa::find_binary_data_res("en", "white_noise"), nullptr);
  *holder = nullptr;
}

}  // namespace
