// Road test: one run through the real libraries from end to end, as a program would drive them.
// The whole road of evaluation data: a tree is built into a container with the element lists the
// instance uses, the container is read back by another operator and parsed into a second tree.
// User-model matrix sets are made by a package of the resource package manager, through the
// small-resource loader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/data/params/param_set.h"
#include "engine/data/inner/inner_data_operator.h"
#include "engine/data/inner/user_model.h"
#include "tests/engine/data/inner/testutil/inner_fixture.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/cfgunit.h"
#include "engine/res/models/matrix_res.h"
#include "engine/resmanage/res_mgmt.h"
#include "engine/resmanage/res_pack.h"

namespace {

using inner_test::tree;
namespace fs = std::filesystem;

// build() and parse() both take such a list to choose elements. The result and user-model roads
// pass the same list on both sides; the snapshot road builds with this one but parses in two
// passes with other arguments.
constexpr const char* k_result_list = k_inner_data_elements;
constexpr const char* k_snapshot_list = k_snapshot_elements;
constexpr const char* k_user_model_list = k_user_model_elements;

// The resource package manager of an engine home whose bin folder holds the small-resource
// loader, with one package "en" selected and published in this program's module ring.
struct resource_home {
  // Members are destroyed in reverse order, so the manager goes first, then the unit tree it was
  // given a node of, and the folder last.
  inner_test::temp_dir home;
  std::unique_ptr<cfgunit_ini_root> units = std::make_unique<cfgunit_ini_root>();
  sr_res_pack_mngr mngr;
  // Turns true only when both initialize() and select_package() return 0. A constructor cannot use
  // the ASSERT macros, so the test asserts this flag instead.
  bool ready = false;

  resource_home() {
    fs::create_directories(home.file("bin"));
    fs::create_directories(home.file("data/en"));
    fs::copy_file(SMALLRES_PATH, home.file("bin/libsmallres.so"));
    // The two path values, "data" and "en", match the data/en folder created above. The unit is
    // found below as "pexares\resource", the root name given here plus the section name.
    cfgunit_ini::parse_text(units.get(),
                            "[resource]\ndefault_pack = en\npath = data\n[resource\\en]\nname = en\npath = en\n", 0,
                            "pexares", "pexares.cfu");
    sr_res_mgmt::instance().set_res_dll_names("smallres");
    sr_res_mgmt::instance().open(home.file("bin"));
    sr_res_mgmt::instance().set_pack_mngr(&mngr);
    mngr.set_unit(units->find_child("pexares\\resource"));
    mngr.set_res_path(home.path().c_str());
    ready = mngr.initialize(nullptr, 0, nullptr) == 0 && mngr.select_package("en") == 0;
    static sres::SRes_Pack_Mngr* published = nullptr;
    if (!published) {
      published = &mngr;
      scom::main_module()->add_if(sres::SRes_Pack_Mngr::if_name(), published, 1);
    }
  }
  // The order matters: the manager lets go of its packages while the loader library is still open,
  // since that library made the objects they hold. Only then is the manager withdrawn and the
  // loader closed.
  ~resource_home() {
    mngr.uninitialize();
    sr_res_mgmt::instance().set_pack_mngr(nullptr);
    sr_res_mgmt::instance().close();
  }
  // Gives -1 when no package is current, so a missing package cannot be mistaken for an empty one,
  // which gives 0.
  int held() { return mngr.current_package() ? mngr.current_package()->resource_count() : -1; }
};

// Runs the writing half of a road: build() fills the operator from the tree, serialize_size()
// sizes the buffer, and serialize() writes into it. The size is only meaningful after build(). A
// null list stands for every element. Failures are reported with EXPECT because ASSERT cannot be
// used in a function that returns a value.
std::vector<unsigned char> build_container(tree& t, const char* names) {
  inner_data_operator op;
  op.set_data_mgr(&t.dm);
  op.set_heap_mgr(&t.heap);
  EXPECT_EQ(op.build(names), 0);
  std::vector<unsigned char> buf(static_cast<std::size_t>(op.serialize_size()));
  int size = static_cast<int>(buf.size());
  EXPECT_EQ(op.serialize(buf.data(), &size), 0);
  return buf;
}

// The source of every road: a tree with a paper, a recognised paper, a result, lists, parameters,
// audio, features and a user model.
struct source {
  tree t;
  paper_info_mgr_i* paper = nullptr;
  paper_info_mgr_i* rec = nullptr;
  // The tree is given the addresses of these lists and of the model below, so they are members and
  // not locals of the constructor: they must still be there when a test builds a container from
  // the tree.
  eftr::score_list features{{"fluency", eftr::score_struct{2.5f, true}}};
  int32_list amplitudes{3, 1, 4, 1, 5};
  tonal_ns::tonal_list items{{1, 0x7012, 9, 10}};
  std::vector<short> samples{10, 20, -30, 40, 50, 60};
  std::vector<float> frames{1, 2, 3, 4, 5, 6};
  sres::matrix_res matrix;
  usm::score_map shared{{"rate", 0.75f}, {"pitch", 180.0f}};
  usm::user_model_t model;

  // The interfaces come from the module ring, so a test must call data_mngr_module() before it
  // makes a source. If either one is missing, the constructor leaves early and the tree stays
  // empty.
  source() {
    scom::acquire_if(&paper);
    scom::acquire_if(&rec);
    if (!paper || !rec) return;
    // Calls nest from the inside out: the root is made first, then a sentence below it, then a
    // word below the sentence. The recognised paper gets a sentence only, so the two can be told
    // apart after the road.
    inner_test::paper_child(paper, inner_test::paper_child(paper, inner_test::paper_root(paper), "sentence"), "word");
    inner_test::paper_child(rec, inner_test::paper_root(rec), "sentence");
    t.dm.set_paper_info(t.node("NODE_PAPER"), paper);
    t.dm.set_paper_info(t.node("rec_paper"), rec);
    put_named_list(&t.heap, rec->get_root(), "score_eftr", &features);

    DOMElement* result = t.node("NODE_RESULT");
    // Four separate slots get distinct values, so a shifted or swapped word would show up when
    // they are read back.
    tagPXEScoreResult s;
    s.words[0] = 88;
    s.words[4] = 77;
    s.words[7] = 66;
    s.words[8] = 55;
    put_score_result(&t.heap, result, "score_struct", s, 0x101);
    // The exception comes from a pool of the tree's heap, as do the audio and feature buffers
    // below, so the source does not delete it.
    TException* ex = nullptr;
    alloc_pooled(&t.heap, &ex);
    ex->set_code(0x7006, true);
    put_exception_attr(&t.heap, result, ex);
    put_heap_float(&t.heap, result, "snr_value", 21.0f, 0x101);
    put_slot_data(&t.heap, t.node("NODE_WAV_AMPLITUDE"), &t.dm, &amplitudes);
    put_slot_data(&t.heap, t.node("NODE_AUDIO_INFO"), &t.dm, &items);

    param_set set;
    set.add_param("volume", "int", "5|[0,10]");
    // The value is moved away from the declared 5, so reading back 9 shows that the current value
    // travelled and not just the declaration.
    set.set_param("volume", "9");
    put_param_set("ATTR_PARAMETERS", &t.heap, 0x101, set, t.root);

    audio_buffer* audio = nullptr;
    alloc_pooled(&t.heap, &audio);
    // Sizes are in bytes: 6 samples of 2 bytes make 12 here, and 6 floats of 4 bytes make 24 for
    // the features below.
    audio->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    put_audio_buffer(&t.heap, t.node("NODE_ORI_WAV"), audio);
    feature_buffer<float>* ftr = nullptr;
    alloc_pooled(&t.heap, &ftr);
    ftr->set_dims(2, 1, 10);
    ftr->write(frames.data(), static_cast<std::uint32_t>(frames.size() * 4));
    put_slot_data(&t.heap, t.node("NODE_WORKED_MFCC"), &t.dm, ftr);

    std::vector<float> cells(39 * 39);
    // A repeating 0 to 6 pattern fills the 39 by 39 cells (cell 8 holds 1), so the content hash
    // covers more than a constant block.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<float>(i % 7);
    std::vector<float> bias(39, 0.5f);
    sres::matrix_block block{39, cells.data()};
    sres::matrix_transform tr{0, 0, 1, 39, &block, bias.data()};
    const char* names[] = {"sil", "aa"};
    matrix.AddMatrix(&tr, names, 2);
    model.noise_rate = 0.125f;
    model.pitch_bias = -2.0f;
    // Each mean depends on its index, so a wrong position is visible: mean 12 is 0.5 * 12 = 6.
    for (int i = 0; i < usm::k_cmn_means; ++i) model.cmn_means[i] = 0.5f * static_cast<float>(i);
    model.set_adapt("mllr", "mllr_source", &matrix);
    model.set_shared("speaker", &shared);
    put_private_object(&t.heap, t.dm.create_by_path("NODE_USER_MODEL", t.root, 1, 0, 0), "cont_data", &model);
  }
  ~source() {
    // Each pointer is checked on its own, because the constructor may have acquired only one of
    // them.
    if (paper) scom::release_if(&paper);
    if (rec) scom::release_if(&rec);
  }
};

// One source feeds two containers, each parsed into its own tree, so nothing the first road made
// can satisfy a check of the second.
TEST(InnerRoad, BinaryResultAndSnapshot) {
  ASSERT_NE(inner_test::data_mngr_module(), nullptr);
  source src;
  ASSERT_NE(src.rec, nullptr);
  tree dst, snap;
  {
    std::vector<unsigned char> buf = build_container(src.t, k_result_list);
    inner_data_operator op;
    op.set_data_mgr(&dst.dm);
    op.set_heap_mgr(&dst.heap);
    // Reading takes two steps: unserialize() only fills the operator's message, whose element
    // counts can be checked at once, and parse() then puts the chosen elements into the tree.
    ASSERT_EQ(op.unserialize(buf.data(), static_cast<int>(buf.size())), 0);
    EXPECT_EQ(op.message().elem_parameters_size(), 0);
    EXPECT_EQ(op.message().elem_eva_ftr_list_size(), 1);  // no rejection list on the paper
    ASSERT_EQ(op.parse(k_result_list), 0);

    DOMElement* result = dst.find("NODE_RESULT");
    tagPXEScoreResult s;
    ASSERT_EQ(get_score_result("score_struct", result, &dst.dm, &s), 0);
    EXPECT_FLOAT_EQ(s.words[0], 88);
    EXPECT_FLOAT_EQ(s.words[4], 77);
    EXPECT_FLOAT_EQ(s.words[7], 66);
    EXPECT_FLOAT_EQ(s.words[8], 55);
    TException* ex = nullptr;
    ASSERT_EQ(get_exception_attr(result, &ex), 0);
    EXPECT_EQ(ex->code(), 0x7006);
    int32_list* amp = nullptr;
    ASSERT_EQ(get_slot_data(&dst.dm, dst.find("NODE_WAV_AMPLITUDE"), &amp), 0);
    EXPECT_EQ(*amp, src.amplitudes);
    paper_info_mgr_i* rec = dst.dm.get_paper_info(dst.find("rec_paper"));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->count_descendants(rec->get_root(), "sentence", paper_info_mgr_i::kind_node), 1);
    EXPECT_EQ(dst.find("NODE_PAPER"), nullptr);  // not in a binary result
  }
  {
    std::vector<unsigned char> buf = build_container(src.t, k_snapshot_list);
    inner_data_operator op;
    op.set_data_mgr(&snap.dm);
    op.set_heap_mgr(&snap.heap);
    ASSERT_EQ(op.unserialize(buf.data(), static_cast<int>(buf.size())), 0);
    // The first pass makes only the leading elements, the parameters among them. The same operator
    // keeps its message, so the later parse(nullptr) can add the rest without reading the buffer
    // again.
    ASSERT_EQ(op.parse(k_snapshot_first_elements), 0);
    param_set set;
    ASSERT_EQ(get_param_set(snap.root, "ATTR_PARAMETERS", &set, &snap.heap), 0);
    param_entry* e = nullptr;
    ASSERT_EQ(set.find_param("volume", &e), 0);
    EXPECT_EQ(e->value(), "9");
    EXPECT_EQ(snap.find("NODE_PAPER"), nullptr);  // the rest waits for the recorded input
    ASSERT_EQ(op.parse(nullptr), 0);
    paper_info_mgr_i* paper = snap.dm.get_paper_info(snap.find("NODE_PAPER"));
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->count_descendants(paper->get_root(), "word", paper_info_mgr_i::kind_node), 1);
    tonal_ns::tonal_list* items = nullptr;
    ASSERT_EQ(get_slot_data(&snap.dm, snap.find("NODE_AUDIO_INFO"), &items), 0);
    EXPECT_EQ((*items)[0].err_info, 0x7012);
  }
}

TEST(InnerRoad, AudioAndFeaturesOfEveryElement) {
  ASSERT_NE(inner_test::data_mngr_module(), nullptr);
  source src;
  tree dst;
  // The null list takes in the user model too, hence the count of 1 checked below.
  std::vector<unsigned char> buf = build_container(src.t, nullptr);
  inner_data_operator op;
  op.set_data_mgr(&dst.dm);
  op.set_heap_mgr(&dst.heap);
  ASSERT_EQ(op.unserialize(buf.data(), static_cast<int>(buf.size())), 0);
  EXPECT_EQ(op.message().elem_user_model_size(), 1);
  op.message().clear_elem_user_model();  // this tree keeps no user model
  ASSERT_EQ(op.parse(nullptr), 0);
  audio_buffer* audio = nullptr;
  ASSERT_EQ(get_slot_data(&dst.dm, dst.find("NODE_ORI_WAV"), &audio), 0);
  ASSERT_EQ(audio->data_size(), 12u);
  EXPECT_EQ(std::memcmp(audio->buffer_begin(), src.samples.data(), 12), 0);
  feature_buffer<float>* ftr = nullptr;
  ASSERT_EQ(get_slot_data(&dst.dm, dst.find("NODE_WORKED_MFCC"), &ftr), 0);
  // These are the values that the source's set_dims(2, 1, 10) leads to, so the shape travels along
  // with the frames.
  EXPECT_EQ(ftr->dim(), 13);
  EXPECT_EQ(ftr->order(), 3);
  ASSERT_EQ(ftr->data_size(), 24u);
  EXPECT_EQ(std::memcmp(ftr->buffer_begin(), src.frames.data(), 24), 0);
  // The source never filled this node, and parsing every element does not create it.
  EXPECT_EQ(dst.find("NODE_WORKED_WAV"), nullptr);
  // The reset hands the audio buffer back to its pool, so the pointers fetched above must not be
  // used after it.
  op.reset();
  EXPECT_EQ(dst.heap.find_pool<pool_with_reset<audio_buffer>>()->in_use_count(), 0u);
}

// The package home is made before the source, the tree and the model, and is therefore destroyed
// after them. The sets parsed into the model live in its current package, so the package must
// outlast their use.
TEST(InnerRoad, UserModelWithMatrixSetsOfTheCurrentPackage) {
  ASSERT_NE(inner_test::data_mngr_module(), nullptr);
  resource_home res;
  ASSERT_TRUE(res.ready);
  source src;
  std::vector<unsigned char> buf = build_container(src.t, k_user_model_list);

  tree dst;
  usm::user_model_t model;
  // The receiving record has to hang on the node before parse(), which fills this very object; the
  // checks below read it directly.
  ASSERT_EQ(put_private_object(&dst.heap, dst.dm.create_by_path("NODE_USER_MODEL", dst.root, 1, 0, 0),
                               "cont_data", &model),
            0);
  inner_data_operator op;
  op.set_data_mgr(&dst.dm);
  op.set_heap_mgr(&dst.heap);
  ASSERT_EQ(op.unserialize(buf.data(), static_cast<int>(buf.size())), 0);
  ASSERT_EQ(op.parse(k_user_model_list), 0);
  EXPECT_FLOAT_EQ(model.noise_rate, 0.125f);
  EXPECT_FLOAT_EQ(model.pitch_bias, -2.0f);
  EXPECT_FLOAT_EQ(model.cmn_means[12], 6.0f);
  EXPECT_STREQ(model.adapt[0].name, "mllr");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(model.adapt[0].res_name).rfind("mllr", 0), 0u);
  EXPECT_GT(std::strlen(model.adapt[0].res_name), 4u);  // the name and a unique stamp
  ASSERT_NE(model.adapt[0].matrix, nullptr);
  EXPECT_EQ(res.held(), 1);
  EXPECT_EQ(model.adapt[0].matrix->matrix_count(), 1);
  std::string a, b;
  // The two sets are different objects, so their contents are compared through the hash strings.
  ASSERT_EQ(model.adapt[0].matrix->hash_str(&a), 0);
  ASSERT_EQ(src.matrix.hash_str(&b), 0);
  EXPECT_EQ(a, b);
  sres::matrix_res copy;  // a set of this program copies one the loader library made
  ASSERT_EQ(copy.CopyMatrix(model.adapt[0].matrix), 0);
  EXPECT_EQ(copy.matrix_count(), 1);
  ASSERT_NE(model.shared[0].scores, nullptr);
  EXPECT_EQ(*model.shared[0].scores, src.shared);

  // A model that does not load keeps what was made before it until the reset.
  op.reset();
  EXPECT_EQ(model.adapt[0].matrix, nullptr);  // the record forgets what goes
  EXPECT_EQ(model.shared[0].scores, nullptr);
  EXPECT_EQ(res.held(), 0);
  // A fresh container is built from the unchanged source, and the same record is used again now
  // that the reset has emptied it.
  std::vector<unsigned char> broken = build_container(src.t, k_user_model_list);
  inner_data_operator op2;
  op2.set_data_mgr(&dst.dm);
  op2.set_heap_mgr(&dst.heap);
  ASSERT_EQ(op2.unserialize(broken.data(), static_cast<int>(broken.size())), 0);
  // The byte is dropped from the message after unserialize() has succeeded, so the container
  // itself reads well and only the loading of the matrix set fails, in parse().
  op2.message().mutable_elem_user_model(0)->mutable_adp_model_set(0)->mutable_buffer()->pop_back();
  EXPECT_EQ(op2.parse(k_user_model_list), 1290);
  // The set was already made in the package when its loading failed, so it still counts until op2
  // is reset.
  EXPECT_EQ(res.held(), 1);
  op2.reset();
  EXPECT_EQ(res.held(), 0);
}

}  // namespace
