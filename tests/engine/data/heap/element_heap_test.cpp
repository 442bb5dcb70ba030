// The element heap: buffer and exception pools, returns, data slots and the exception attribute
// on a data tree of the test data manager; empty matrix resources made by the current resource
// package; paper information objects from the data-manager module.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/control/named/named.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/getters.h"
#include "engine/framework/module.h"
#include "engine/framework/text.h"
#include "engine/res/models/pw_res.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "tests/engine/data/datatrees/testutil/trees.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

// Exercises the pools of a heap_mgr, the values attached to DOM nodes, matrix resources and paper
// information objects. The fixture gives each heap test its own heap and an evaluation tree
// created with that heap, which is why a call with a null heap can still find one through its
// node. The resource tests install a local package as the current one of a process-wide manager
// and put null back at the end. The paper test follows objects of a loaded module from acquisition
// to release and unloading.
class ElementHeap : public ::testing::Test {
 protected:
  // An evaluation tree whose root carries the heap.
  void SetUp() override { ASSERT_EQ(dm_.create_root("eval", &root_, &heap_), 0); }
  // Declared before dm_, so it is destroyed after the tree manager whose root refers to it.
  heap_mgr heap_;
  eva_data_mgr dm_;
  DOMElement* root_ = nullptr;
};

TEST_F(ElementHeap, AllocationMakesAPoolOfOneThenGrowsByTen) {
  feature_buffer<float>* a = nullptr;
  ASSERT_EQ(alloc_pooled(&heap_, &a), 0);
  auto* pool = heap_.find_pool<pool_with_reset<feature_buffer<float>>>();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->block_count(), 1u);
  EXPECT_EQ(pool->free_count(), 0u);
  feature_buffer<float>* b = nullptr;
  // The pool's only element is taken, so this call adds a block of ten: one is handed out and nine
  // stay free, which makes two blocks.
  ASSERT_EQ(alloc_pooled(&heap_, &b), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(pool->block_count(), 2u);
  EXPECT_EQ(pool->free_count(), 9u);
  EXPECT_EQ(pool->elem_size(), static_cast<int>(sizeof(feature_buffer<float>)));

  TException* e = nullptr;
  ASSERT_EQ(alloc_pooled(&heap_, &e), 0);
  // The exception pool starts larger than the buffer pool: its first block has twenty elements,
  // and one handed out leaves 19.
  EXPECT_EQ(heap_.find_pool<pool_no_reset<TException>>()->free_count(), 19u);
}

TEST_F(ElementHeap, AReturnMakesAPoolOfTwentyAndDoubleReturnsAreIgnored) {
  // A stack object that no pool owns. Returning it answers 0 and creates the pool, but the free
  // count of 20 shows that the object itself was not taken in.
  audio_buffer stranger;
  EXPECT_EQ(free_pooled(&stranger, &heap_), 0);
  auto* pool = heap_.find_pool<pool_with_reset<audio_buffer>>();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->free_count(), 20u);
  EXPECT_EQ(pool->in_use_count(), 0u);

  audio_buffer* buf = nullptr;
  ASSERT_EQ(alloc_pooled(&heap_, &buf), 0);
  EXPECT_EQ(free_pooled(buf, &heap_), 0);
  // The second return of the same pointer also answers 0 and must leave the counts at 20 and 0; an
  // element listed as free twice could be handed to two callers.
  EXPECT_EQ(free_pooled(buf, &heap_), 0);
  EXPECT_EQ(pool->free_count(), 20u);
  EXPECT_EQ(pool->in_use_count(), 0u);

  EXPECT_EQ(free_pooled(static_cast<audio_buffer*>(nullptr), &heap_), 6);
  EXPECT_EQ(free_pooled(buf, nullptr), 6);
  // Starts as a non-null pointer, so the check below proves that a refused allocation clears the
  // output.
  audio_buffer* none = buf;
  EXPECT_EQ(alloc_pooled(nullptr, &none), 6);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ElementHeap, ABufferReturnedWithoutFinishComesBackRewoundWithItsStorage) {
  audio_buffer* buf = nullptr;
  ASSERT_EQ(alloc_pooled(&heap_, &buf), 0);
  const std::vector<short> samples(800, 7);
  ASSERT_EQ(buf->write(samples.data(), 1600), 0);
  ASSERT_NE(buf->open_reader(800, 320, "frames"), nullptr);
  ASSERT_EQ(free_pooled(buf, &heap_), 0);

  audio_buffer* again = nullptr;
  ASSERT_EQ(alloc_pooled(&heap_, &again), 0);
  ASSERT_EQ(again, buf);  // the only buffer of a pool made by an allocation
  EXPECT_EQ(again->data_size(), 0u);
  EXPECT_GT(again->capacity(), 0u);
  // Taking the buffer again keeps more than the storage: the reader opened by the previous user is
  // still registered, so a new user can meet reader names it did not open.
  EXPECT_NE(again->find_reader("frames"), nullptr);
  EXPECT_EQ(free_pooled(again, &heap_), 0);
}

TEST_F(ElementHeap, SlotsAndNamedAttributes) {
  DOMElement* node = dm_.create_by_path("NODE_ORI_MFCC", root_, 1, 0, 1);
  ASSERT_NE(node, nullptr);
  feature_buffer<float>* ftr = nullptr;
  ASSERT_EQ(alloc_pooled(&heap_, &ftr), 0);
  ASSERT_EQ(put_slot_data(nullptr, node, &dm_, ftr), 0);  // the node's heap
  feature_buffer<float>* got = nullptr;
  ASSERT_EQ(get_slot_data(&dm_, node, &got), 0);
  EXPECT_EQ(got, ftr);

  TException* ex = nullptr;
  ASSERT_EQ(alloc_pooled(&heap_, &ex), 0);
  ASSERT_EQ(put_exception_attr(&heap_, node, ex), 0);
  // The attribute records the address of this local list, as the data column below checks, so the
  // list has to live for as long as the node may be read.
  eftr::score_list scores{{"gop", {0.5f, true}}};
  ASSERT_EQ(put_named_list(&heap_, node, "score_eftr", &scores), 0);
  tonal_ns::tonal_list items{{1, 2, 3, 4}};
  DOMElement* info = dm_.create_by_path("NODE_AUDIO_INFO", root_, 1, 0, 0);
  ASSERT_EQ(put_slot_data(&heap_, info, &dm_, &items), 0);

  // What the private record of an attribute should hold. Slot values are filed under "cont_data"
  // with flags 0x101, while the exception and the named list get flags 1; declared says whether
  // the DOM element also shows an attribute of that name.
  struct Case {
    DOMElement* node;
    const char* name;
    void* data;
    int flags;
    int size;
    bool declared;
  } cases[] = {
      {node, "cont_data", ftr, 0x101, static_cast<int>(sizeof(feature_buffer<float>)), false},
      {node, "ATTR_EXCEPTION", ex, 1, static_cast<int>(sizeof(TException)), true},
      {node, "score_eftr", &scores, 1, static_cast<int>(sizeof(eftr::score_list)), true},
      {info, "cont_data", &items, 0x101, static_cast<int>(sizeof(tonal_ns::tonal_list)), false},
  };
  for (const Case& c : cases) {
    data_mgr_impl::private_attr* rec = find_private_attr(c.name, c.node);
    ASSERT_NE(rec, nullptr) << c.name;
    EXPECT_EQ(rec->data, c.data) << c.name;
    EXPECT_EQ(rec->type, 0) << c.name;
    EXPECT_EQ(rec->flags, c.flags) << c.name;
    EXPECT_EQ(rec->size, c.size) << c.name;
    // A slot value does not appear as a DOM attribute, so code that walks the element's attributes
    // will not see it; find_private_attr is what finds it.
    EXPECT_EQ(c.node->hasAttribute(scom::a2w(c.name).c_str()), c.declared) << c.name;
  }
  TException* read = nullptr;
  EXPECT_EQ(get_exception_attr(node, &read), 0);
  EXPECT_EQ(read, ex);
}

TEST_F(ElementHeap, RefusedAttaches) {
  // The path makes NODE_PAPER with a node below it. The lookup that follows fetches the upper
  // node, the one that has to refuse the slot.
  DOMElement* parent = dm_.create_by_path("NODE_PAPER\\child", root_, 1, 0, 0);
  ASSERT_NE(parent, nullptr);
  DOMElement* with_child = dm_.find_by_path("NODE_PAPER", root_);
  heap_mgr other;
  int32_list amplitudes{1, 2};
  // A node with a child refuses a slot, also when no heap is given anywhere.
  DOMElement* bare = datatrees_test::child(root_, "bare");
  datatrees_test::child(bare, "kid");
  // Answers 8 where the childless node without a heap below answers 6, so the test for children
  // comes before the search for a heap.
  EXPECT_EQ(put_slot_data(nullptr, bare, &dm_, &amplitudes), 8);
  EXPECT_EQ(put_slot_data(&other, with_child, &dm_, &amplitudes), 8);
  EXPECT_EQ(find_private_attr("cont_data", with_child), nullptr);
  // The refusal comes before the heap is touched: no pool was created in it.
  EXPECT_EQ(other.pool_count(), 0u);

  DOMElement* lonely = datatrees_test::child(root_, "lonely");  // no heap on it
  TException ex;
  EXPECT_EQ(put_exception_attr(nullptr, lonely, &ex), 6);
  EXPECT_EQ(put_exception_attr(&heap_, nullptr, &ex), 6);
  EXPECT_EQ(put_slot_data(nullptr, lonely, &dm_, &amplitudes), 6);
  EXPECT_EQ(put_named_list(&heap_, lonely, nullptr, nullptr), 6);

  // Points at ex to show that a failed read leaves the output alone, unlike alloc_pooled, which
  // clears it. The code 0x807 is 2055 in decimal.
  TException* out = &ex;
  EXPECT_EQ(get_exception_attr(lonely, &out), 0x807);
  EXPECT_EQ(out, &ex);
}

// ---- matrix resources -------------------------------------------------------------------------

// A resource package that makes a model resource for every request (or nothing when told).
struct model_pack : fake_res::pack {
  model_pack() : fake_res::pack("pack") {
    make = [] { return std::make_unique<sres::pw_res>(); };
  }
};

// The manager this process publishes in its module ring (names keep their first object).
fake_res::pack_mngr& published_mngr() {
  static fake_res::pack_mngr m;
  // A static initialiser runs once, so the manager is added to the module on the first call only.
  // The comma expression drops the result of add_if and yields true. The manager is static too,
  // because the module ring goes on referring to it after the call.
  static const bool done = (scom::main_module()->add_if(sres::SRes_Pack_Mngr::if_name(), &m, 1), true);
  (void)done;
  return m;
}

TEST(MatrixResource, MadeEmptyByTheCurrentPackageAndRemovedAgain) {
  model_pack pack;
  // The manager holds just the address of this local package, which is why the test sets current
  // back to null before the package goes out of scope.
  published_mngr().current = &pack;
  sres::matrix_res_i* m = nullptr;
  ASSERT_EQ(create_matrix_resource("spk_adapt_2026", &m), 0);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(pack.held.size(), 1u);
  EXPECT_EQ(pack.last_type, 9);
  // The package is asked for type 9 without a name; the requested name is found on the resource
  // further down, so it gets there by another way than the request.
  EXPECT_TRUE(pack.last_name_null);
  EXPECT_EQ(pack.last_file, "");
  sres::SRes_Resource* res = pack.held[0].get();
  void* intf = nullptr;
  ASSERT_EQ(res->query_if(nullptr, &intf), 0);
  // The caller receives the interface that query_if hands out for a null name, not the address of
  // the resource object, so both are compared as plain addresses.
  EXPECT_EQ(static_cast<void*>(m), intf);
  EXPECT_EQ(res->cfg()->mode(), 0);
  EXPECT_EQ(res->cfg()->preload(), 1);
  EXPECT_EQ(res->cfg()->access(), 0);
  EXPECT_EQ(res->type(), 9);
  EXPECT_FALSE(res->flag_a());
  EXPECT_TRUE(res->data_loaded());
  EXPECT_STREQ(res->name(), "spk_adapt_2026");
  EXPECT_EQ(res->package(), &pack);

  // A successful release sets m to null, so a copy is needed to try the same address again. The
  // failed second release leaves that copy as it was.
  sres::matrix_res_i* kept = m;
  ASSERT_EQ(release_matrix_resource(&m), 0);
  EXPECT_EQ(m, nullptr);
  EXPECT_TRUE(pack.held.empty());
  EXPECT_EQ(release_matrix_resource(&kept), -1);  // not one of ours any more
  EXPECT_EQ(kept, static_cast<void*>(intf));
  published_mngr().current = nullptr;
}

TEST(MatrixResource, NothingToMakeItWith) {
  // Its own address serves as an arbitrary non-null value, so that the null checks prove the
  // output is cleared on failure.
  sres::matrix_res_i* m = reinterpret_cast<sres::matrix_res_i*>(&m);
  published_mngr().current = nullptr;
  EXPECT_EQ(create_matrix_resource("x", &m), -1);
  EXPECT_EQ(m, nullptr);
  model_pack refusing;
  // Two ways to fail give the same answer: no current package at all, and a package that makes
  // nothing.
  refusing.refuse = true;
  published_mngr().current = &refusing;
  EXPECT_EQ(create_matrix_resource("x", &m), -1);
  EXPECT_EQ(m, nullptr);
  published_mngr().current = nullptr;
  EXPECT_EQ(release_matrix_resource(nullptr), -1);
  // m is null by now, so a null argument and an argument pointing at null are both answered with
  // -1.
  EXPECT_EQ(release_matrix_resource(&m), -1);
}

// ---- paper information through the data-manager module ----------------------------------------

TEST(PaperInfo, FromTheDataManagerModuleUntilItLeaves) {
  scom::main_module();
  // An address that belongs to no paper object. A failed release has to leave such a pointer
  // unchanged, whereas a failed acquire sets it to null.
  paper_info_mgr_i* dummy = reinterpret_cast<paper_info_mgr_i*>(&dummy);
  paper_info_mgr_i* kept = dummy;
  // Not loaded yet: no foundry.
  EXPECT_EQ(scom::release_if(&kept), -1);
  EXPECT_EQ(kept, dummy);
  paper_info_mgr_i* p = dummy;
  EXPECT_EQ(scom::acquire_if(&p), -1);
  EXPECT_EQ(p, nullptr);

  sp::lib_loader lib;
  ASSERT_TRUE(load_module_dll(&lib, DATATREES_PATH)) << lib.last_error();
  paper_info_mgr_i* a = nullptr;
  paper_info_mgr_i* b = nullptr;
  ASSERT_EQ(scom::acquire_if(&a), 0);
  ASSERT_EQ(scom::acquire_if(&b), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);  // a new object on every call

  // The object's own binary form carries its tree.
  DOMElement* root = nullptr;
  ASSERT_EQ(a->create_root("paper", &root, nullptr), 0);
  DOMElement* sent = a->create_child(root, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
  // The tree becomes one sentence with two words, which gives the count of 2 below and a null
  // after the second word.
  ASSERT_NE(a->create_child(sent, -1, "word", paper_info_mgr_i::kind_paper, 1, 1), nullptr);
  ASSERT_NE(a->create_child(sent, -1, "word", paper_info_mgr_i::kind_paper, 1, 1), nullptr);
  std::int32_t size = 0;
  // The size is asked for first because serialize writes into a buffer of the caller and takes the
  // size through a pointer.
  ASSERT_EQ(a->get_serialize_size(&size), 0);
  std::vector<char> bytes(static_cast<std::size_t>(size));
  ASSERT_EQ(a->serialize(bytes.data(), &size), 0);
  ASSERT_EQ(b->unserialize(bytes.data(), size), 0);
  DOMElement* b_root = b->get_root();
  EXPECT_EQ(b->count_descendants(b_root, "word", paper_info_mgr_i::kind_node), 2);
  DOMElement* w = b->first_at_level(b_root, "word", paper_info_mgr_i::kind_node);
  ASSERT_NE(w, nullptr);
  DOMElement* second = b->next_of_kind(w, paper_info_mgr_i::kind_node, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(b->next_of_kind(second, paper_info_mgr_i::kind_node, nullptr), nullptr);
  // A cut block is refused and leaves the tree as it was.
  paper_info_mgr_i* c = nullptr;
  ASSERT_EQ(scom::acquire_if(&c), 0);
  EXPECT_NE(c->unserialize(bytes.data(), size - 1), 0);
  EXPECT_EQ(c->get_root(), nullptr);
  ASSERT_EQ(scom::release_if(&c), 0);

  // An evaluation tree of the module, built with its own type information, takes the values of
  // its nodes from the pools this program made: registry keys are type names, not identities.
  {
    // Declared outside the data manager's lifetime: the manager is released at the end of this
    // block, before the heap that holds the values of its nodes is destroyed.
    heap_mgr heap;
    void* made = nullptr;
    auto* foundry = static_cast<scom::data_mngr_foundry_i*>(*scom::data_mngr_foundry());
    ASSERT_EQ(foundry->create(eva_data_mgr_i::if_name(), &made), 0);
    auto* dm = static_cast<eva_data_mgr_i*>(made);
    DOMElement* eval = nullptr;
    ASSERT_EQ(dm->create_root("eval", &eval, &heap), 0);
    DOMElement* node = dm->create_by_path("NODE_PAPER", eval, 1, 1, 1);
    ASSERT_NE(node, nullptr);
    int32_list amplitudes{1, 2};
    ASSERT_EQ(put_slot_data(nullptr, node, dm, &amplitudes), 0);
    EXPECT_EQ(attr_pool_of(&heap)->in_use_count(), 1u);
    ASSERT_EQ(dm->set_paper_info(node, a), 0);
    EXPECT_EQ(dm->get_paper_info(node), a);
    // Made by the foundry, so it goes back through the foundry under the same interface name. The
    // attached paper stays with the test, which releases it afterwards.
    EXPECT_EQ(foundry->release(eva_data_mgr_i::if_name(), made), 0);
  }

  // Both papers run on code of the module, so they have to be released before the module is
  // unloaded.
  ASSERT_EQ(scom::release_if(&a), 0);
  EXPECT_EQ(a, nullptr);
  ASSERT_EQ(scom::release_if(&b), 0);

  // The module leaves the ring: the kept foundry is forgotten.
  ASSERT_TRUE(lib.unload());
  EXPECT_EQ(*scom::data_mngr_foundry(), nullptr);
  EXPECT_EQ(scom::release_if(&kept), -1);
  EXPECT_EQ(kept, dummy);
}

}  // namespace
