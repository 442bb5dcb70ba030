// Named data of the control module: typed values and attachments on data-tree nodes, byte
// allocation, the interface holders through the module ring, configuration-variable lookup,
// the "en" resource lookup and the frame fetch of a reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "engine/control/ifaces/pcd_if.h"
#include "engine/control/named/frame_fetch.h"
#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "engine/control/named/named_sets.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/inner/user_model.h"
#include "engine/framework/getters.h"
#include "engine/framework/module.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

namespace x = XERCES_CPP_NAMESPACE;

// A document with a root carrying a registry, and a bare node without one.
class Nodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tree.create_root("root", &root, &heap), 0);
    bare = datatrees_test::child(root, "bare");
  }

  datatrees_test::plain_tree tree;
  DOMElement* root = nullptr;
  DOMElement* bare = nullptr;
  heap_mgr heap;
};

TEST_F(Nodes, TypedValuesRoundTrip) {
  // Values stored with the node's own registry (none given) and read back through each form.
  ASSERT_EQ(set_ref_attr(root, "count", std::int32_t{42}, 0x101, nullptr), 0);
  // The flags go into the record exactly as given, here 0x21 where the other two values use 0x101.
  // The table below checks them together with the type and size that follow from the C++ type of
  // the value.
  ASSERT_EQ(set_ref_attr(root, "flag", true, 0x21, nullptr), 0);
  ASSERT_EQ(set_ref_attr(root, "score", 2.5f, 0x101, nullptr), 0);

  struct record_case {
    const char* name;
    std::int32_t type, flags, size;
  } cases[] = {{"count", 1, 0x101, 4}, {"flag", 6, 0x21, 1}, {"score", 3, 0x101, 4}};
  for (const auto& c : cases) {
    data_mgr_impl::private_attr* rec = find_private_attr(c.name, root);
    ASSERT_NE(rec, nullptr) << c.name;
    EXPECT_EQ(rec->type, c.type) << c.name;
    EXPECT_EQ(rec->flags, c.flags) << c.name;
    EXPECT_EQ(rec->size, c.size) << c.name;
    // Besides the private record, the value is also declared as a DOM attribute of the same name.
    // Xerces wants UTF-16 text, so the name is widened character by character, which holds for
    // ASCII names.
    EXPECT_TRUE(root->hasAttribute(std::u16string(c.name, c.name + std::strlen(c.name)).c_str())) << c.name;
  }
  std::int32_t n = 0;
  bool b = false;
  float f = 0;
  // The overloads differ in where the name goes: the integer form takes it after the node, the
  // bool and float forms before it. The unused position is null.
  EXPECT_EQ(get_ref_attr(nullptr, root, "count", &n, nullptr), 0);
  EXPECT_EQ(get_ref_attr("flag", root, nullptr, &b), 0);
  EXPECT_EQ(get_ref_attr("score", root, nullptr, &f), 0);
  EXPECT_EQ(n, 42);
  EXPECT_TRUE(b);
  EXPECT_FLOAT_EQ(f, 2.5f);

  // Storing again replaces the node's record.
  ASSERT_EQ(set_ref_attr(root, "count", std::int32_t{7}, 0x101, &heap), 0);
  EXPECT_EQ(get_ref_attr(nullptr, root, "count", &n, nullptr), 0);
  EXPECT_EQ(n, 7);
}

TEST_F(Nodes, ReadsOfMissingValuesLeaveTheOutput) {
  // Each output starts with a recognisable value, so an overwrite on failure would show. For
  // example, `p` points at `n` and must still do so after the failed read.
  std::int32_t n = 99;
  bool b = true;
  float f = 1.5f;
  void* p = &n;
  param_set set;
  set.add_param("keep", "string", "a|b");
  // A value that does not exist gives 2055, while a null node or a null name gives 6. Callers can
  // thus tell an absent value from a wrong call.
  EXPECT_EQ(get_ref_attr(nullptr, root, "never", &n, &heap), 2055);
  EXPECT_EQ(get_ref_attr("never", root, nullptr, &b), 2055);
  EXPECT_EQ(get_ref_attr("never", root, nullptr, &f), 2055);
  EXPECT_EQ(get_ref_attr("never", root, &p), 2055);
  EXPECT_EQ(get_ref_attr(nullptr, root, "never", &set, nullptr), 2055);
  EXPECT_EQ(n, 99);
  EXPECT_TRUE(b);
  EXPECT_FLOAT_EQ(f, 1.5f);
  EXPECT_EQ(p, &n);
  EXPECT_EQ(set.params().count("keep"), 1u);
  // Missing node or name.
  EXPECT_EQ(get_ref_attr(nullptr, nullptr, "x", &n, nullptr), 6);
  EXPECT_EQ(get_ref_attr(nullptr, root, nullptr, &n, nullptr), 6);
  EXPECT_EQ(get_ref_attr("x", nullptr, &p), 6);
}

TEST_F(Nodes, StoresNeedANodeANameAndARegistry) {
  EXPECT_EQ(set_ref_attr(bare, "x", std::int32_t{1}, 1, nullptr), 6);  // no registry anywhere
  EXPECT_EQ(set_ref_attr(nullptr, "x", std::int32_t{1}, 1, &heap), 6);
  EXPECT_EQ(set_ref_attr(root, nullptr, std::int32_t{1}, 1, &heap), 6);
  EXPECT_EQ(find_private_attr("x", bare), nullptr);
  // A registry given explicitly serves a node that has none.
  EXPECT_EQ(set_ref_attr(bare, "x", std::int32_t{1}, 1, &heap), 0);
}

TEST_F(Nodes, ParameterSetsAreCopiedBothWays) {
  param_set mine;
  // The alternatives are separated by "|" and the first one becomes the current value, so "a|b"
  // reads back as "a" below until set_param chooses "b".
  ASSERT_EQ(mine.add_param("mode", "string", "a|b"), 0);
  ASSERT_EQ(set_ref_attr(root, "param", mine, 0x101, nullptr), 0);
  ASSERT_EQ(mine.set_param("mode", "b"), 0);  // the stored copy is not the caller's set
  data_mgr_impl::private_attr* rec = find_private_attr("param", root);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->type, 0);
  EXPECT_EQ(rec->size, static_cast<std::int32_t>(sizeof(param_set)));

  param_set out;
  ASSERT_EQ(get_ref_attr(nullptr, root, "param", &out, nullptr), 0);
  ASSERT_EQ(out.params().count("mode"), 1u);
  EXPECT_EQ(out.params().at("mode").value(), "a");

  // The store's reads: "param" and "module" of a store node.
  orvo_cfg_mngr_imp store;
  // The node `bare` has no registry of its own, so both records are put into the store's heap.
  // `mine` was switched to "b" before this second store, hence the "b" read back here and the "a"
  // read from root above.
  pcd_set flow{{"m1", "m2"}, "c\\module"};
  ASSERT_EQ(put_private_value(store.heap(), bare, "module", flow, 0x101), 0);
  ASSERT_EQ(set_ref_attr(bare, "param", mine, 0x101, store.heap()), 0);
  param_set read;
  pcd_set read_flow;
  EXPECT_EQ(get_store_param_set(&store, &read, bare, "param"), 0);
  EXPECT_EQ(read.params().at("mode").value(), "b");
  EXPECT_EQ(get_store_pcd_set(&store, &read_flow, bare, "module"), 0);
  EXPECT_EQ(read_flow.modules, flow.modules);
  EXPECT_EQ(read_flow.key, flow.key);
  // Root has a "param" record from the start of the test but was never given a "module", so the
  // read reports an absent value.
  EXPECT_EQ(get_store_pcd_set(&store, &read_flow, root, "module"), 2055);
}

TEST_F(Nodes, RestoredValuesAreStoredAgainAsLive) {
  ASSERT_EQ(set_ref_attr(root, "n", std::int32_t{5}, k_attr_kind_restored, nullptr), 0);
  data_mgr_impl::private_attr* restored = find_private_attr("n", root);
  std::int32_t n = 0;
  ASSERT_EQ(get_ref_attr(nullptr, root, "n", &n, nullptr), 0);  // no registry: left as it is
  EXPECT_EQ(find_private_attr("n", root), restored);
  // Given a registry, the read returns the value and also replaces the restored record by a new
  // one with flags 1. A record pointer found before such a read is therefore no longer the node's
  // current record.
  ASSERT_EQ(get_ref_attr(nullptr, root, "n", &n, &heap), 0);
  EXPECT_EQ(n, 5);
  data_mgr_impl::private_attr* live = find_private_attr("n", root);
  ASSERT_NE(live, restored);
  EXPECT_EQ(live->flags, 1);
  EXPECT_EQ(*static_cast<std::int32_t*>(live->data), 5);
}

TEST_F(Nodes, AttachmentsKeepTheCallersObjects) {
  eva_data_mgr dm;  // content slot "cont_data"
  DOMElement* paper = datatrees_test::child(root, "NODE_PAPER");
  DOMElement* wav = datatrees_test::child(root, "NODE_ORI_WAV");
  DOMElement* model_node = datatrees_test::child(root, "NODE_USER_MODEL");
  const char text[] = "paper text";
  audio_buffer audio;
  usm::user_model_t model;

  // The attaching calls run while this table is being built, row by row from the top, because a
  // braced list is evaluated in order. By the time the loop starts, all three objects are attached
  // and `rc` holds each outcome.
  struct attach_case {
    const char* what;
    DOMElement* node;
    int rc;
    const void* object;
    std::int32_t type, size;
  } cases[] = {
      {"paper", paper, set_test_paper(&heap, paper, &dm, text), text, 5, 1},
      {"audio", wav, set_audio_data(&heap, wav, &dm, &audio), &audio, 0, static_cast<std::int32_t>(sizeof(audio))},
      {"model", model_node, set_user_model_data(&heap, model_node, &dm, &model), &model, 0,
       static_cast<std::int32_t>(sizeof(model))},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.rc, 0) << c.what;
    data_mgr_impl::private_attr* rec = find_private_attr("cont_data", c.node);
    ASSERT_NE(rec, nullptr) << c.what;
    // The record points at the caller's own object, not at a copy, so the object must outlive its
    // use through the tree. For the paper the recorded size is 1 although the text has ten
    // characters, so that size cannot serve as a length.
    EXPECT_EQ(rec->data, c.object) << c.what;
    EXPECT_EQ(rec->type, c.type) << c.what;
    EXPECT_EQ(rec->flags, 0x101) << c.what;
    EXPECT_EQ(rec->size, c.size) << c.what;
    EXPECT_FALSE(c.node->hasAttribute(u"cont_data")) << c.what;  // not declared
    void* p = nullptr;
    EXPECT_EQ(get_content_ptr(&dm, c.node, &p), 0);
    EXPECT_EQ(p, c.object);
  }
}

TEST_F(Nodes, AttachmentRefusedUnderANodeWithChildren) {
  eva_data_mgr dm;
  DOMElement* paper = datatrees_test::child(root, "NODE_PAPER");
  // One child is enough to make the node unfit for content. The three calls must answer 8 and
  // leave no "cont_data" record behind.
  datatrees_test::child(paper, "sentence");
  const char text[] = "x";
  audio_buffer audio;
  usm::user_model_t model;
  EXPECT_EQ(set_test_paper(&heap, paper, &dm, text), 8);
  EXPECT_EQ(set_audio_data(&heap, paper, &dm, &audio), 8);
  EXPECT_EQ(set_user_model_data(&heap, paper, &dm, &model), 8);
  EXPECT_EQ(find_private_attr("cont_data", paper), nullptr);
  EXPECT_EQ(set_test_paper(&heap, nullptr, &dm, text), 6);
  // The leaf hangs under `bare`, so with a null heap argument there is no registry to allocate
  // from. The node itself would be acceptable, as it has no children.
  DOMElement* lonely = datatrees_test::child(bare, "leaf");
  EXPECT_EQ(set_test_paper(nullptr, lonely, &dm, text), 6);  // no registry
}

TEST(Allocation, BytesAndRecordsFromARegistry) {
  heap_mgr heap;
  char* a = nullptr;
  char* b = nullptr;
  ASSERT_EQ(alloc_heap_bytes(10, 64, 16, &heap, &a), 0);
  ASSERT_EQ(alloc_heap_bytes(100, 1, 1, &heap, &b), 0);  // larger than a block: the pool grows
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both areas are filled to their full length, the second after the first. The last byte of `a`
  // still being 'a' shows that the two do not overlap. Both came from the one text pool that the
  // registry holds.
  std::memset(a, 'a', 10);
  std::memset(b, 'b', 100);
  EXPECT_EQ(a[9], 'a');
  EXPECT_EQ(heap.find_pool<text_pool>(), text_pool_of(&heap));

  // The outputs start as non-null pointers, so the checks prove that a failed allocation sets them
  // to null. The cast value of `rec` is merely a marker and is never dereferenced.
  char* none = a;
  EXPECT_EQ(alloc_heap_bytes(10, 64, 16, nullptr, &none), 520);
  EXPECT_EQ(none, nullptr);
  data_mgr_impl::private_attr* rec = reinterpret_cast<data_mgr_impl::private_attr*>(&heap);
  EXPECT_EQ(alloc_private_attr(nullptr, &rec), 520);
  EXPECT_EQ(rec, nullptr);
  ASSERT_EQ(alloc_private_attr(&heap, &rec), 0);
  EXPECT_NE(rec, nullptr);
}

// ---- frame fetch --------------------------------------------------------------------------------

class float_buffer : public data_buffer<float> {
 public:
  // The starting capacity is set before any write, and the mode decides how fetch_at numbers
  // frames. The overrides below are stubs, since these tests open their readers through
  // open_reader.
  explicit float_buffer(bool consume) {
    init_capacity_ = 4096;
    set_consume_mode(consume);
  }
  data_buffer* make_new() override { return nullptr; }
  reader* reader_by_kind(int, const char*) override { return nullptr; }
  frame_head* frame_info(frame_head* head, bool) override { return head; }
};

// The value written equals its index, so the content of a fetched frame tells which frame it is.
void fill(float_buffer* buf, int count) {
  for (int i = 0; i < count; ++i) {
    const float v = static_cast<float>(i);
    ASSERT_EQ(buf->write(&v, sizeof v), 0);
  }
}

TEST(FetchAt, FramesCountedFromTheReadPosition) {
  float_buffer buf(false);
  fill(&buf, 10);  // 40 bytes
  auto* r = buf.open_reader(4, 4, "r");
  ASSERT_NE(r, nullptr);
  // The first advance puts the reader on frame 0. With 4-byte frames and 4-byte steps, 40 bytes
  // give frames 0 to 9, so n = 9 is the last one present and n = 10 has no frame.
  ASSERT_EQ(r->advance(), 0);
  char* pos = r->position();

  // The row for 3 comes after the two misses on purpose of order: a fetch that found nothing must
  // not spoil the next one.
  struct fetch_case {
    std::int64_t n;
    bool present;
    float value;
  } cases[] = {{0, true, 0.f}, {9, true, 9.f}, {10, false, 0.f}, {-1, false, 0.f}, {3, true, 3.f}};
  for (const auto& c : cases) {
    EXPECT_EQ(fetch_at(r, c.n), r);
    if (c.present) {
      ASSERT_NE(r->frame(), nullptr) << c.n;
      EXPECT_FLOAT_EQ(r->frame()[0], c.value) << c.n;
    } else {
      EXPECT_EQ(r->frame(), nullptr) << c.n;
    }
    EXPECT_EQ(r->position(), pos) << c.n;  // the reader does not move
    EXPECT_EQ(r->frames_advanced(), 1u);
  }
  EXPECT_EQ(fetch_at<float>(nullptr, 0), nullptr);
}

TEST(FetchAt, ConsumeModeNumbersFramesByAdvances) {
  float_buffer buf(true);
  fill(&buf, 10);
  auto* r = buf.open_reader(8, 4, "r");  // two values a frame, one value a step
  ASSERT_NE(r, nullptr);
  // Frame k covers values k and k + 1, so ten values give frames 0 to 8, and frame 8 holds 8 and
  // 9. After four advances frames 0 to 3 are behind the reader. The number passed to fetch_at
  // counts from the start of the stream here, so 4 is the next frame and not the fourth one ahead.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(r->advance(), 0);
  // The only reader: everything behind it is released, frames 4..8 are ahead of it.
  EXPECT_EQ(fetch_at(r, 3)->frame(), nullptr);
  ASSERT_NE(fetch_at(r, 4)->frame(), nullptr);
  EXPECT_FLOAT_EQ(r->frame()[0], 4.f);
  ASSERT_NE(fetch_at(r, 8)->frame(), nullptr);
  EXPECT_FLOAT_EQ(r->frame()[1], 9.f);
  EXPECT_EQ(fetch_at(r, 9)->frame(), nullptr);
  EXPECT_EQ(r->frames_advanced(), 4u);
}

// ---- resources ----------------------------------------------------------------------------------

TEST(EnResource, FoundInTheEnglishPackage) {
  scom::main_module();
  // The manager and the pack are locals while the holder is process-wide, so the holder is set
  // back to null at the end. The checks are EXPECTs, which lets the test reach that line even when
  // one of them fails.
  fake_res::pack_mngr mngr;
  fake_res::pack pack("en");
  auto* marker = reinterpret_cast<sres::SRes_Resource*>(&pack);  // only compared, never used
  pack.resources["simple_expression_pw"] = marker;
  *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  EXPECT_EQ(find_en_resource("simple_expression_pw"), nullptr);  // no package "en" yet
  mngr.packages.push_back(&pack);
  EXPECT_EQ(find_en_resource("simple_expression_pw"), marker);
  EXPECT_EQ(find_en_resource("other"), nullptr);
  EXPECT_EQ(find_en_resource(nullptr), nullptr);
  *pexa::get_res_pack_mngr() = nullptr;
}

// ---- interface holders through the module ring --------------------------------------------------

TEST(Holders, OnlyWhileTheModulesAreLoaded) {
  scom::main_module();
  // The address is a marker that is not dereferenced. It shows the two failure rules: a refused
  // release leaves the caller's pointer alone, whereas a refused acquire sets it to null.
  pcd::pcd_mngr_i* kept = reinterpret_cast<pcd::pcd_mngr_i*>(&kept);
  pcd::pcd_mngr_i* held = kept;
  EXPECT_EQ(release_pcd_mngr(&held), -1);  // module "pcd_mngr" not loaded
  EXPECT_EQ(held, kept);
  EXPECT_EQ(acquire_pcd_mngr(&held), -1);
  EXPECT_EQ(held, nullptr);
  eva_data_mgr_i* data = nullptr;
  EXPECT_EQ(acquire_eva_data_mgr(&data), -1);

  sp::lib_loader pcd_lib, dm_lib;
  // Loading the libraries is what makes the two interfaces available. The same acquire calls that
  // answered -1 above succeed from here on.
  ASSERT_TRUE(load_module_dll(&pcd_lib, PROCMANAGE_PATH)) << pcd_lib.last_error();
  ASSERT_TRUE(load_module_dll(&dm_lib, DATATREES_PATH)) << dm_lib.last_error();

  pcd::pcd_mngr_i* a = nullptr;
  pcd::pcd_mngr_i* b = nullptr;
  ASSERT_EQ(acquire_pcd_mngr(&a), 0);
  ASSERT_EQ(acquire_pcd_mngr(&b), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);  // the process's one manager
  EXPECT_EQ(a->procedure_count(), 0);
  // A successful release clears the pointer it was given and no other: `b` still refers to the
  // shared manager and is given back separately further down.
  EXPECT_EQ(release_pcd_mngr(&a), 0);
  EXPECT_EQ(a, nullptr);

  ASSERT_EQ(acquire_eva_data_mgr(&data), 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->item_count(), 0);
  eva_data_mgr_i* other = nullptr;
  ASSERT_EQ(acquire_eva_data_mgr(&other), 0);
  EXPECT_NE(other, data);  // a new tree for every request
  EXPECT_EQ(release_eva_data_mgr(&other), 0);
  EXPECT_EQ(release_eva_data_mgr(&data), 0);
  EXPECT_EQ(data, nullptr);
  eva_data_mgr_i* foreign = reinterpret_cast<eva_data_mgr_i*>(&kept);
  EXPECT_EQ(release_eva_data_mgr(&foreign), -1);  // the foundry refuses what it did not hand out
  EXPECT_NE(foreign, nullptr);
  // The last reference goes back before the library is unloaded, because the manager's code lives
  // in that library and the pointer would be useless afterwards.
  EXPECT_EQ(release_pcd_mngr(&b), 0);

  // Once the module leaves, its foundry is gone again.
  ASSERT_TRUE(pcd_lib.unload());
  // The acquire that worked earlier in this test must now fail again, so availability follows the
  // module and is not remembered from the first success.
  pcd::pcd_mngr_i* late = nullptr;
  EXPECT_EQ(acquire_pcd_mngr(&late), -1);
  EXPECT_EQ(late, nullptr);
}

}  // namespace
