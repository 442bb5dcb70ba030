// The element wrappers on trees of the test data manager: each builds its message from one tree
// and writes it into another.
#include "engine/data/inner/inner_elems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "tests/engine/data/inner/testutil/inner_fixture.h"
#include "engine/data/inner/tree_values.h"
#include "engine/res/models/matrix_res.h"

namespace {

using namespace data_format;
using inner_test::error_log;
using inner_test::tree;

// Checks the wrappers that translate between nodes of an evaluation tree and protobuf messages.
// The usual path is to put values on a source tree, call construct_pb on a wrapper bound to it,
// carry the message to a wrapper bound to another tree, call parse_pb there and read the values
// back. Restored buffers, papers and exceptions are given back by the wrapper's reset, which the
// pool and object counts confirm. The closing test covers the plain readers and writers of numbers
// and scores.
template <class W>
struct wrapper {
  W w;
  // The context holds the addresses of the tree's manager and heap, so the tree has to outlive the
  // wrapper; the tests declare their trees first. The name selects the node or attribute the
  // wrapper works on.
  wrapper(const char* name, tree& t) {
    w.set_name(name);
    w.set_context({&t.dm, &t.heap});
  }
};

// Builds W's message from one tree and copies it into a wrapper of another.
template <class W>
void carry(W& from, W& to) {
  // Has to come before parse_pb on the receiving side, since a wrapper without a message parses
  // nothing and still answers 0.
  to.copy_from(&from);
}

TEST(InnerElems, AudioAndFeaturesTravelByteForByte) {
  tree src, dst;
  audio_buffer* audio = nullptr;
  ASSERT_EQ(alloc_pooled(&src.heap, &audio), 0);
  const std::vector<short> samples = {1, -2, 300, 4};
  ASSERT_EQ(audio->write(samples.data(), 8), 0);
  ASSERT_EQ(put_audio_buffer(&src.heap, src.node("NODE_ORI_WAV"), audio), 0);
  feature_buffer<float>* ftr = nullptr;
  ASSERT_EQ(alloc_pooled(&src.heap, &ftr), 0);
  // Chosen to differ from the 13 and 3 that the restored buffer reports below. A result above zero
  // means success here, unlike the neighbouring calls, which answer 0.
  ASSERT_GT(ftr->set_dims(2, 1, 10), 0);
  const std::vector<float> values = {0.5f, 1.5f, -2.0f, 8.0f};
  ASSERT_EQ(ftr->write(values.data(), 16), 0);
  ASSERT_EQ(put_slot_data(&src.heap, src.node("NODE_ORI_MFCC"), &src.dm, ftr), 0);

  wrapper<inner_elem_audio> a_out("NODE_ORI_WAV", src), a_in("NODE_ORI_WAV", dst);
  wrapper<inner_elem_order_ac_ftr> f_out("NODE_ORI_MFCC", src), f_in("NODE_ORI_MFCC", dst);
  ASSERT_EQ(a_out.w.construct_pb(), 0);
  EXPECT_EQ(a_out.w.msg().name(), "NODE_ORI_WAV");
  EXPECT_EQ(a_out.w.msg().size(), 8);
  // The message carries the samples as they lie in memory, four shorts in 8 bytes, with no
  // conversion of byte order.
  EXPECT_EQ(a_out.w.msg().buffer(), std::string(reinterpret_cast<const char*>(samples.data()), 8));
  ASSERT_EQ(f_out.w.construct_pb(), 0);
  EXPECT_FALSE(f_out.w.msg().has_dim());  // dim and order are not carried
  EXPECT_FALSE(f_out.w.msg().has_order());

  carry(a_out.w, a_in.w);
  carry(f_out.w, f_in.w);
  ASSERT_EQ(a_in.w.parse_pb(), 0);
  ASSERT_EQ(f_in.w.parse_pb(), 0);
  DOMElement* node = dst.find("NODE_ORI_WAV");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(inner_test::tree::marks(node), 1);  // marked for serialisation only
  audio_buffer* restored = nullptr;
  ASSERT_EQ(get_slot_data(&dst.dm, node, &restored), 0);
  std::vector<short> got(4);
  // Goes in as the room available, with space for a frame head besides the samples, and comes back
  // as the bytes copied. The 8 that come back show that no head was written.
  std::uint32_t size = 8 + sizeof(frame_head);
  std::vector<char> raw(size);
  ASSERT_TRUE(restored->copy_out(raw.data(), &size, false, true));
  ASSERT_EQ(size, 8u);
  std::memcpy(got.data(), raw.data(), 8);
  EXPECT_EQ(got, samples);
  feature_buffer<float>* restored_ftr = nullptr;
  ASSERT_EQ(get_slot_data(&dst.dm, dst.find("NODE_ORI_MFCC"), &restored_ftr), 0);
  EXPECT_EQ(restored_ftr->dim(), 13);  // the defaults, whatever the buffer had
  EXPECT_EQ(restored_ftr->order(), 3);
  EXPECT_EQ(restored_ftr->data_size(), 16u);

  // Reset gives the buffers back to the heap.
  auto* pool = dst.heap.find_pool<pool_with_reset<audio_buffer>>();
  ASSERT_NE(pool, nullptr);
  // Source and destination have heaps of their own, so this pool counts the restored buffer alone.
  EXPECT_EQ(pool->in_use_count(), 1u);
  a_in.w.reset();
  f_in.w.reset();
  EXPECT_EQ(pool->in_use_count(), 0u);
  EXPECT_EQ(dst.heap.find_pool<pool_with_reset<feature_buffer<float>>>()->in_use_count(), 0u);

  // Absent on either side: nothing built, nothing written.
  wrapper<inner_elem_audio> none_out("NODE_WORKED_WAV", src), none_in("NODE_WORKED_WAV", dst);
  // The two directions treat absence differently: constructing from a missing node answers -1,
  // while parsing without a message answers 0 and does not create the node.
  EXPECT_EQ(none_out.w.construct_pb(), -1);
  EXPECT_EQ(none_in.w.parse_pb(), 0);
  EXPECT_EQ(dst.find("NODE_WORKED_WAV"), nullptr);
}

TEST(InnerElems, PaperTreesThroughTheDataManagerModule) {
  ASSERT_NE(inner_test::data_mngr_module(), nullptr);
  // The counts below are taken relative to this value, so papers that already exist in the process
  // do not disturb them.
  const int live = inner_test::live_papers();
  tree src, dst;
  paper_info_mgr_i* paper = nullptr;
  ASSERT_EQ(scom::acquire_if(&paper), 0);
  DOMElement* sent = inner_test::paper_child(paper, inner_test::paper_root(paper), "sentence");
  // The inner call makes a word under the sentence and the outer one a syllable under that word.
  // The syllable is the deepest level and is what gets counted after the restore.
  inner_test::paper_child(paper, inner_test::paper_child(paper, sent, "word"), "syll");
  ASSERT_EQ(src.dm.set_paper_info(src.node("NODE_PAPER"), paper), 0);
  {
    wrapper<inner_elem_paper_tree> out("NODE_PAPER", src), in("NODE_PAPER", dst);
    ASSERT_EQ(out.w.construct_pb(), 0);
    std::int32_t size = 0;
    paper->get_serialize_size(&size);
    EXPECT_EQ(out.w.msg().size(), size);
    EXPECT_EQ(out.w.msg().language(), paper_tree::ENGLISH);
    carry(out.w, in.w);
    ASSERT_EQ(in.w.parse_pb(), 0);
    DOMElement* node = dst.find("NODE_PAPER");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(inner_test::tree::marks(node), 3);  // serialisation and output
    paper_info_mgr_i* restored = dst.dm.get_paper_info(node);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->count_descendants(restored->get_root(), "syll", paper_info_mgr_i::kind_node), 1);
    // The original paper and the restored one are alive now; the reset that follows gives back the
    // restored one and leaves the original.
    EXPECT_EQ(inner_test::live_papers(), live + 2);
    in.w.reset();
    EXPECT_EQ(inner_test::live_papers(), live + 1);

    // A paper node without paper information builds nothing.
    wrapper<inner_elem_paper_tree> bare("NODE_SPLIT_TREE_BN", src);
    // The node exists this time, unlike the missing audio node of the previous test; it is the
    // paper information on it that is lacking.
    src.node("NODE_SPLIT_TREE_BN");
    EXPECT_EQ(bare.w.construct_pb(), -1);
  }
  // The wrappers are gone with their block, so releasing the original brings the count back to
  // where it started.
  ASSERT_EQ(scom::release_if(&paper), 0);
  EXPECT_EQ(inner_test::live_papers(), live);
}

TEST(InnerElems, RecognisedPaperStoresScoresAndExceptionOnTheResult) {
  ASSERT_NE(inner_test::data_mngr_module(), nullptr);
  tree src, dst, lone;
  paper_info_mgr_i* paper = nullptr;
  ASSERT_EQ(scom::acquire_if(&paper), 0);
  inner_test::paper_child(paper, inner_test::paper_root(paper), "sentence");
  ASSERT_EQ(src.dm.set_paper_info(src.node("NODE_REC_PAPER_BN"), paper), 0);
  {
    wrapper<inner_elem_rec_paper_tree> out("NODE_REC_PAPER_BN", src), in("NODE_REC_PAPER_BN", dst),
        alone("NODE_REC_PAPER_BN", lone);
    ASSERT_EQ(out.w.construct_pb(), 0);
    carry(out.w, in.w);
    carry(out.w, alone.w);

    // Without "NODE_RESULT" the scores stay on the paper only, and the attach reports it.
    EXPECT_EQ(alone.w.parse_pb(), 6);

    // Has to exist before the parse, because the wrapper attaches scores and exception to a result
    // node it finds and otherwise answers 6, as just seen.
    DOMElement* result = dst.node("NODE_RESULT");
    // Every exception object of the heap's first block was left with a code by its last user.
    std::vector<TException*> earlier(20);
    for (TException*& e : earlier) {
      ASSERT_EQ(alloc_pooled(&dst.heap, &e), 0);
      e->set_code(0x7004, true);
    }
    for (TException* e : earlier) ASSERT_EQ(free_pooled(e, &dst.heap), 0);
    ASSERT_EQ(in.w.parse_pb(), 0);
    paper_info_mgr_i* restored = dst.dm.get_paper_info(dst.find("NODE_REC_PAPER_BN"));
    ASSERT_NE(restored, nullptr);
    tagPXEScoreResult on_root, on_result;
    EXPECT_EQ(get_score_result("score_struct", restored->get_root(), &dst.dm, &on_root), 0);
    EXPECT_EQ(get_score_result("score_struct", result, &dst.dm, &on_result), 0);
    // The source had no score record, yet records are stored on the paper root and on the result
    // node, filled with zeros.
    EXPECT_FLOAT_EQ(on_result.words[0], 0.0f);
    TException* a = nullptr;
    TException* b = nullptr;
    ASSERT_EQ(get_exception_attr(restored->get_root(), &a), 0);
    ASSERT_EQ(get_exception_attr(result, &b), 0);
    // Both nodes refer to one exception object, so a code set through either of them is seen
    // through the other.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->code(), 0x7004);  // no "except_info": code 0 leaves the object as it was
  }
  ASSERT_EQ(scom::release_if(&paper), 0);
}

// A list of evaluation features.
eftr::score_list features(std::initializer_list<std::tuple<const char*, float, bool>> items) {
  eftr::score_list l;
  // Each tuple is a feature name, its score and its valid flag.
  for (const auto& [n, s, v] : items) l.push_back({n, eftr::score_struct{s, v}});
  return l;
}

TEST(InnerElems, EvaluationFeatureListsOfARecognisedPaper) {
  ASSERT_NE(inner_test::data_mngr_module(), nullptr);
  tree src, dst;
  paper_info_mgr_i* paper = nullptr;
  ASSERT_EQ(scom::acquire_if(&paper), 0);
  DOMElement* sent = inner_test::paper_child(paper, inner_test::paper_root(paper), "sentence");
  DOMElement* word = inner_test::paper_child(paper, sent, "word");
  DOMElement* syll1 = inner_test::paper_child(paper, word, "syll");
  // The second syllable gets no list, so the restoring side has to leave it out and not hand it
  // the next pair.
  inner_test::paper_child(paper, word, "syll");
  eftr::score_list root_list = features({{"fluency", 1.5f, true}, {"speed", 2.5f, false}});
  eftr::score_list syll_list = features({{"tone", 3.0f, false}});
  eftr::score_list word_list = features({{"stress", 4.0f, true}});
  ASSERT_EQ(put_named_list(&src.heap, paper->get_root(), "score_eftr", &root_list), 0);
  ASSERT_EQ(put_named_list(&src.heap, syll1, "score_eftr", &syll_list), 0);
  ASSERT_EQ(put_named_list(&src.heap, word, "score_eftr", &word_list), 0);
  // The name "score_eftr_NODE_REC_PAPER" leads to the paper on "rec_paper", while the form ending
  // in "_BN" looks at NODE_REC_PAPER_BN, as the end of this test shows.
  ASSERT_EQ(src.dm.set_paper_info(src.node("rec_paper"), paper), 0);
  {
    wrapper<inner_elem_total_eva_ftr> out("score_eftr_NODE_REC_PAPER", src), in("score_eftr_NODE_REC_PAPER", dst);
    ASSERT_EQ(out.w.construct_pb(), 0);
    const eva_ftr_list& m = out.w.msg();
    EXPECT_EQ(m.description(), "chapter total eval feature(score_eftr_NODE_REC_PAPER) from NODE_REC_PAPER_BN");
    EXPECT_EQ(m.terminator(), ".");
    ASSERT_EQ(m.eftr_pairs_size(), 4);  // the paper's list, then syllables, words, sentences
    // The lists of all levels are joined into one flat run of pairs: two from the paper root, one
    // from the first syllable, one from the word. The syllable comes before the word although it
    // lies deeper in the tree.
    const char* order[] = {"fluency", "speed", "tone", "stress"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.eftr_pairs(i).name(), order[i]);
    EXPECT_FALSE(m.eftr_pairs(1).is_ftr_valid());
    // A flag that is present and false differs from one that is absent: the paper's pairs carry
    // it, those of the lower levels do not.
    EXPECT_TRUE(m.eftr_pairs(1).has_is_ftr_valid());
    EXPECT_FALSE(m.eftr_pairs(2).has_is_ftr_valid());  // lower levels carry name and score only

    // The paper first, then the counts the restoring side keeps on its nodes.
    wrapper<inner_elem_paper_tree> p_out("rec_paper", src), p_in("rec_paper", dst);
    ASSERT_EQ(p_out.w.construct_pb(), 0);
    carry(p_out.w, p_in.w);
    // The paper has to be restored first, because the feature lists are attached to its nodes and
    // need their counts there.
    ASSERT_EQ(p_in.w.parse_pb(), 0);
    paper_info_mgr_i* restored = dst.dm.get_paper_info(dst.find("rec_paper"));
    ASSERT_NE(restored, nullptr);
    DOMElement* r_root = restored->get_root();
    DOMElement* r_syll1 = restored->first_at_level(r_root, "syll", paper_info_mgr_i::kind_node);
    DOMElement* r_syll2 = restored->next_of_kind(r_syll1, paper_info_mgr_i::kind_node, nullptr);
    DOMElement* r_word = restored->first_at_level(r_root, "word", paper_info_mgr_i::kind_node);
    // These counts cut the flat run of four pairs into lists again: pairs 0 and 1 go to the root,
    // pair 2 to the first syllable and pair 3 to the word. They have to agree with the order in
    // which the pairs were built.
    ASSERT_EQ(put_private_value<int>(&dst.heap, r_root, "score_eftr_size", 2, 0x101), 0);
    ASSERT_EQ(put_private_value<int>(&dst.heap, r_syll1, "score_eftr_size", 1, 0x101), 0);
    ASSERT_EQ(put_private_value<int>(&dst.heap, r_word, "score_eftr_size", 1, 0x101), 0);
    carry(out.w, in.w);
    ASSERT_EQ(in.w.parse_pb(), 0);
    eftr::score_list* l = nullptr;
    ASSERT_EQ(get_private_attr_data("score_eftr", r_root, &l), 0);
    ASSERT_EQ(l->size(), 2u);
    EXPECT_FALSE((*l)[1].second.valid);
    ASSERT_EQ(get_private_attr_data("score_eftr", r_syll1, &l), 0);
    ASSERT_EQ(l->size(), 1u);
    EXPECT_EQ((*l)[0].first, "tone");
    EXPECT_TRUE((*l)[0].second.valid);  // valid below the paper level
    // This syllable has no count, so it received no list and the read fails.
    EXPECT_NE(get_private_attr_data("score_eftr", r_syll2, &l), 0);
    ASSERT_EQ(get_private_attr_data("score_eftr", r_word, &l), 0);
    EXPECT_EQ((*l)[0].first, "stress");

    // A count of 3 with only 2 pairs: list 0 gets both, no lower list is attached.
    tree third;
    wrapper<inner_elem_paper_tree> p3("rec_paper", third);
    carry(p_out.w, p3.w);
    ASSERT_EQ(p3.w.parse_pb(), 0);
    paper_info_mgr_i* r3 = third.dm.get_paper_info(third.find("rec_paper"));
    ASSERT_EQ(put_private_value<int>(&third.heap, r3->get_root(), "score_eftr_size", 3, 0x101), 0);
    DOMElement* t_syll = r3->first_at_level(r3->get_root(), "syll", paper_info_mgr_i::kind_node);
    ASSERT_EQ(put_private_value<int>(&third.heap, t_syll, "score_eftr_size", 1, 0x101), 0);
    // What the syllable holds now (its value as the paper's block brought it, if any) stays.
    void* syll_value = nullptr;
    get_private_attr_data("score_eftr", t_syll, &syll_value);
    wrapper<inner_elem_total_eva_ftr> in3("score_eftr_NODE_REC_PAPER", third);
    // Filled by hand and not carried over, so that it holds just two of the four pairs while the
    // root asks for three.
    in3.w.msg().set_name("score_eftr_NODE_REC_PAPER");
    *in3.w.msg().add_eftr_pairs() = out.w.msg().eftr_pairs(0);
    *in3.w.msg().add_eftr_pairs() = out.w.msg().eftr_pairs(1);
    ASSERT_EQ(in3.w.parse_pb(), 0);
    ASSERT_EQ(get_private_attr_data("score_eftr", r3->get_root(), &l), 0);
    EXPECT_EQ(l->size(), 2u);
    void* after = nullptr;
    get_private_attr_data("score_eftr", t_syll, &after);
    // Comparing addresses shows that the syllable's value was not replaced: its count asks for one
    // pair, but the root's list has used up both.
    EXPECT_EQ(after, syll_value);

    // The rejection list has none on this paper; "_BN" names its own node.
    wrapper<inner_elem_total_eva_ftr> rej("rej_eftr_NODE_REC_PAPER", src), bn("score_eftr_NODE_REC_PAPER_BN", src);
    EXPECT_EQ(rej.w.construct_pb(), -1);
    EXPECT_EQ(bn.w.construct_pb(), -1);
    // The same paper on the second node is enough for the "_BN" wrapper to build, so its failure
    // just before was due to that node having no paper.
    ASSERT_EQ(src.dm.set_paper_info(src.node("NODE_REC_PAPER_BN"), paper), 0);
    EXPECT_EQ(bn.w.construct_pb(), 0);
    p_in.w.reset();
    p3.w.reset();
  }
  ASSERT_EQ(scom::release_if(&paper), 0);
}

TEST(InnerElems, UserModelBuildsAndRefusesWhatDoesNotFit) {
  tree src, dst;
  sres::matrix_res matrix;
  // A block of dimension 2 needs four cells and two bias values. The block and the transform point
  // into these vectors, so the vectors must still exist when AddMatrix reads them.
  std::vector<float> cells(4, 0.5f), bias(2, 1.0f);
  sres::matrix_block block{2, cells.data()};
  sres::matrix_transform t{0, 0, 1, 2, &block, bias.data()};
  const char* names[] = {"sil"};
  ASSERT_EQ(matrix.AddMatrix(&t, names, 1), 0);
  // Given as b before a on purpose: the map sorts by key, and the message below starts with "a".
  usm::score_map scores{{"b", 2.0f}, {"a", 1.0f}};
  usm::user_model_t rec;
  rec.noise_rate = 0.25f;
  rec.pitch_bias = 3.0f;
  for (int i = 0; i < usm::k_cmn_means; ++i) rec.cmn_means[i] = static_cast<float>(i);
  ASSERT_EQ(rec.set_adapt("mllr", "mllr_res", &matrix), 0);
  ASSERT_EQ(rec.set_shared("spk", &scores), 0);
  ASSERT_EQ(put_private_object(&src.heap, src.dm.create_by_path("NODE_USER_MODEL", src.root, 1, 0, 0),
                               "cont_data", &rec),
            0);

  wrapper<inner_elem_user_model> out("NODE_USER_MODEL", src);
  ASSERT_EQ(out.w.construct_pb(), 0);
  const user_model& m = out.w.msg();
  EXPECT_FLOAT_EQ(m.noise_rate(), 0.25f);
  // Counts bytes and not values: it equals the length of the buffer string, and a claim of 53 is
  // refused further down.
  EXPECT_EQ(m.cmn_mean_size(), 52);
  ASSERT_EQ(m.cmn_mean_buf().size(), 52u);
  ASSERT_EQ(m.adp_model_set_size(), 1);
  EXPECT_EQ(m.adp_model_set(0).name(), "mllr");
  EXPECT_EQ(m.adp_model_set(0).size(), matrix.mem_size());
  ASSERT_EQ(m.shared_ftr_set_size(), 1);
  EXPECT_EQ(m.shared_ftr_set(0).eftr_pairs(0).name(), "a");  // key order

  // Refusals on the restoring side, before any resource is made.
  usm::user_model_t target;
  DOMElement* node = dst.dm.create_by_path("NODE_USER_MODEL", dst.root, 1, 0, 0);
  // The node refers to this very object, so assigning to target or changing it inside the loop
  // changes what the wrapper finds on the tree.
  ASSERT_EQ(put_private_object(&dst.heap, node, "cont_data", &target), 0);
  // Each row starts from the valid message and a new record and changes one side: the message
  // where something is too long, the record where its entries are used up.
  const struct {
    const char* what;
    std::function<void(user_model&, usm::user_model_t&)> change;
    const char* message;
  } cases[] = {
      {"cepstral means of 53 bytes",
       [](user_model& u, usm::user_model_t&) {
         u.set_cmn_mean_size(53);
         u.mutable_cmn_mean_buf()->append("x");
       },
       "cmn_mean_size 53"},
      {"model name of 64 bytes", [](user_model& u, usm::user_model_t&) { u.mutable_adp_model_set(0)->set_name(std::string(64, 'm')); },
       "does not fit the user model"},
      {"list name of 64 bytes",
       [](user_model& u, usm::user_model_t&) {
         // With the adaptation part cleared, the shared list is what is left to cause the refusal.
         u.clear_adp_model_set();
         u.mutable_shared_ftr_set(0)->set_name(std::string(64, 's'));
       },
       "does not fit the user model"},
      {"no free adaptation entry",
       [](user_model&, usm::user_model_t& r) {
         // Three entries under other names fill the table, so "mllr" finds neither an entry of its
         // own nor a free one. The null matrices keep the check on entry 0 below meaningful.
         r.set_adapt("a1", "r", nullptr);
         r.set_adapt("a2", "r", nullptr);
         r.set_adapt("a3", "r", nullptr);
       },
       "no free adaptation entry for \"mllr\""},
      {"no free shared-feature entry",
       [](user_model& u, usm::user_model_t& r) {
         // Without this the adaptation model would be handled as well; clearing it leaves the full
         // shared table as the reason for the refusal.
         u.clear_adp_model_set();
         r.set_shared("s1", nullptr);
         r.set_shared("s2", nullptr);
         r.set_shared("s3", nullptr);
       },
       "no free shared-feature entry for \"spk\""},
  };
  for (const auto& c : cases) {
    // Starts each row with an unused record; otherwise the entries filled by an earlier row would
    // still be taken.
    target = usm::user_model_t();
    wrapper<inner_elem_user_model> in("NODE_USER_MODEL", dst);
    carry(out.w, in.w);
    c.change(in.w.msg(), target);
    error_log log;
    EXPECT_EQ(in.w.parse_pb(), -1) << c.what;
    EXPECT_TRUE(log.has(c.message)) << c.what << "\n" << log.text();
    EXPECT_EQ(target.adapt[0].matrix, nullptr) << c.what;
  }

  // A record that is not there: -1; a wrapper with nothing to parse: 0.
  tree empty;
  wrapper<inner_elem_user_model> nowhere("NODE_USER_MODEL", empty);
  EXPECT_EQ(nowhere.w.construct_pb(), -1);
  EXPECT_EQ(nowhere.w.parse_pb(), 0);
  carry(out.w, nowhere.w);
  // The wrapper has a message now, so the missing record is an error: unlike audio or papers, a
  // user model is written into a record that already hangs on the tree.
  EXPECT_EQ(nowhere.w.parse_pb(), -1);
}

TEST(InnerElems, NewUserModelRecord) {
  usm::user_model_t rec;
  EXPECT_FLOAT_EQ(rec.noise_rate, -1.0f);
  EXPECT_FLOAT_EQ(rec.pitch_bias, 0.0f);
  // Entries of a new record have empty names. set_adapt refuses an empty name, which keeps a used
  // entry distinguishable from an unused one.
  for (const auto& e : rec.adapt) EXPECT_EQ(e.name[0], 0);
  for (const auto& e : rec.shared) EXPECT_EQ(e.name[0], 0);
  EXPECT_EQ(rec.set_adapt("", "r", nullptr), -1);
  EXPECT_EQ(rec.set_adapt("a", std::string(128, 'r').c_str(), nullptr), -1);
  EXPECT_EQ(rec.adapt[0].name[0], 0);  // nothing written for a refused resource name
  // 127 characters are accepted and 128 refused, so the longest resource name together with its
  // closing zero takes 128 bytes.
  EXPECT_EQ(rec.set_adapt("a", std::string(127, 'r').c_str(), nullptr), 0);
  // Entries are found by name: setting "a" again replaces its resource name in entry 0 and leaves
  // entry 1 unused.
  EXPECT_EQ(rec.set_adapt("a", "again", nullptr), 0);  // the same entry
  EXPECT_STREQ(rec.adapt[0].res_name, "again");
  EXPECT_EQ(rec.adapt[1].name[0], 0);
}

TEST(InnerElems, ParametersKeepTheirDefaultsAndTypes) {
  tree src, dst;
  param_set set;
  // The rule gives the default first and the permitted range after the bar. The value is then set
  // to 7, so that value and default can be told apart after the trip.
  ASSERT_EQ(set.add_param("volume", "int", "5|[0,10]"), 0);
  ASSERT_EQ(set.set_param("volume", "7"), 0);
  ASSERT_EQ(set.add_param("mode", "string", "fast|slow"), 0);
  ASSERT_EQ(set.add_param("gain", "float", "0.5|(0,1]"), 0);
  ASSERT_EQ(put_param_set("ATTR_PARAMETERS", &src.heap, 0x101, set, src.root), 0);

  wrapper<inner_elem_parameters> out("ATTR_PARAMETERS", src), in("ATTR_PARAMETERS", dst);
  ASSERT_EQ(out.w.construct_pb(), 0);
  const parameters& m = out.w.msg();
  // The pairs come sorted by key and not in the order of adding: gain at 0, mode at 1, volume at
  // 2. The edits further down rely on volume being at index 2.
  ASSERT_EQ(m.param_pair_set_size(), 3);
  EXPECT_EQ(m.param_pair_set(0).key(), "gain");  // key order
  EXPECT_EQ(m.param_pair_set(0).value_type(), param_pair::PT_FLOAT);
  EXPECT_EQ(m.param_pair_set(1).value_type(), param_pair::PT_STRING);
  EXPECT_EQ(m.param_pair_set(2).value(), "7");
  EXPECT_EQ(m.param_pair_set(2).value_rule(), "5|[0,10]");
  EXPECT_EQ(m.param_pair_set(2).value_type(), param_pair::PT_INT);

  carry(out.w, in.w);
  // The blanks around the word are ignored, and the word itself stands for the default in the
  // rule, so volume ends as 5 and not as the 7 that was carried.
  in.w.msg().mutable_param_pair_set(2)->set_value(" default ");
  ASSERT_EQ(in.w.parse_pb(), 0);
  param_set back;
  ASSERT_EQ(get_param_set(dst.root, "ATTR_PARAMETERS", &back, &dst.heap), 0);
  param_entry* e = nullptr;
  ASSERT_EQ(back.find_param("volume", &e), 0);
  EXPECT_EQ(e->value(), "5");  // "default" keeps the default
  ASSERT_EQ(back.find_param("gain", &e), 0);
  EXPECT_EQ(e->value_type(), k_param_float);

  // A value the rules refuse stops the parse; nothing is stored on the root.
  tree third;
  wrapper<inner_elem_parameters> bad("ATTR_PARAMETERS", third);
  carry(out.w, bad.w);
  // 11 lies outside [0,10]. Volume is the last of the three pairs, and as nothing at all is found
  // on the root afterwards, the set is stored as a whole and not pair by pair.
  bad.w.msg().mutable_param_pair_set(2)->set_value("11");
  EXPECT_NE(bad.w.parse_pb(), 0);
  EXPECT_EQ(get_param_set(third.root, "ATTR_PARAMETERS", &back, &third.heap), 2055);
  wrapper<inner_elem_parameters> none("ATTR_PARAMETERS", third);
  // A missing set is reported with 2055, the code get_param_set gives, and not with the -1 of the
  // other wrappers.
  EXPECT_EQ(none.w.construct_pb(), 2055);
}

TEST(InnerElems, AmplitudesAudioInfoAndResult) {
  tree src, dst;
  int32_list amplitudes = {5, -7, 1200};
  tonal_ns::tonal_list items = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  ASSERT_EQ(put_slot_data(&src.heap, src.node("NODE_WAV_AMPLITUDE"), &src.dm, &amplitudes), 0);
  ASSERT_EQ(put_slot_data(&src.heap, src.node("NODE_AUDIO_INFO"), &src.dm, &items), 0);
  DOMElement* result = src.node("NODE_RESULT");
  tagPXEScoreResult scores;
  scores.words[0] = 91;
  scores.words[4] = 80;
  scores.words[7] = 70;
  scores.words[8] = 60;
  // Set to a non-zero value so that the 0 read back shows the loss: words 0, 4, 7 and 8 are filled
  // besides it, and word 3 has no place in the message.
  scores.words[3] = 5;  // not carried
  ASSERT_EQ(put_score_result(&src.heap, result, "score_struct", scores, 0x101), 0);
  TException* ex = nullptr;
  ASSERT_EQ(alloc_pooled(&src.heap, &ex), 0);
  // Forced, so the code is taken over whatever rank the pooled object holds from an earlier use.
  ex->set_code(0x7008, true);
  ASSERT_EQ(put_exception_attr(&src.heap, result, ex), 0);
  ASSERT_EQ(put_heap_float(&src.heap, result, "snr_value", 12.5f, 0x101), 0);

  wrapper<inner_elem_audio_amplitude> a_out("NODE_WAV_AMPLITUDE", src), a_in("NODE_WAV_AMPLITUDE", dst);
  wrapper<inner_elem_tonal_result> t_out("NODE_AUDIO_INFO", src), t_in("NODE_AUDIO_INFO", dst);
  wrapper<inner_elem_result_node> r_out("NODE_RESULT", src), r_in("NODE_RESULT", dst);
  ASSERT_EQ(a_out.w.construct_pb(), 0);
  ASSERT_EQ(t_out.w.construct_pb(), 0);
  ASSERT_EQ(r_out.w.construct_pb(), 0);
  // The fluency score is word 4 of the record.
  EXPECT_FLOAT_EQ(r_out.w.msg().fluency_score(), 80);
  EXPECT_EQ(r_out.w.msg().exception_value(), 0x7008);
  EXPECT_FLOAT_EQ(r_out.w.msg().snr_value(), 12.5f);
  carry(a_out.w, a_in.w);
  carry(t_out.w, t_in.w);
  carry(r_out.w, r_in.w);
  ASSERT_EQ(a_in.w.parse_pb(), 0);
  ASSERT_EQ(t_in.w.parse_pb(), 0);
  ASSERT_EQ(r_in.w.parse_pb(), 0);

  int32_list* a = nullptr;
  ASSERT_EQ(get_slot_data(&dst.dm, dst.find("NODE_WAV_AMPLITUDE"), &a), 0);
  // Compares the values, the negative one included; the restored list is a separate object in the
  // destination tree.
  EXPECT_EQ(*a, amplitudes);
  tonal_ns::tonal_list* t = nullptr;
  ASSERT_EQ(get_slot_data(&dst.dm, dst.find("NODE_AUDIO_INFO"), &t), 0);
  ASSERT_EQ(t->size(), 2u);
  // The second item was {5, 6, 7, 8}, and val2 receives the last of the four.
  EXPECT_EQ((*t)[1].val2, 8);
  tagPXEScoreResult back;
  ASSERT_EQ(get_score_result("score_struct", dst.find("NODE_RESULT"), &dst.dm, &back), 0);
  EXPECT_FLOAT_EQ(back.words[0], 91);
  EXPECT_FLOAT_EQ(back.words[8], 60);
  EXPECT_FLOAT_EQ(back.words[3], 0);
  TException* restored = nullptr;
  ASSERT_EQ(get_exception_attr(dst.find("NODE_RESULT"), &restored), 0);
  EXPECT_EQ(restored->code(), 0x7008);
  float snr = 0;
  ASSERT_EQ(get_private_attr_float("snr_value", dst.find("NODE_RESULT"), &dst.dm, &snr), 0);
  EXPECT_FLOAT_EQ(snr, 12.5f);
  r_in.w.reset();
  // Reading the code has to come before the reset, which returns the restored exception to its
  // pool and makes it available to other users.
  EXPECT_EQ(dst.heap.find_pool<pool_no_reset<TException>>()->in_use_count(), 0u);

  // A node without its list builds nothing.
  tree bare;
  bare.node("NODE_AUDIO_INFO");
  wrapper<inner_elem_tonal_result> t_bare("NODE_AUDIO_INFO", bare);
  EXPECT_EQ(t_bare.w.construct_pb(), -1);
  // A result node without a score record gives zero scores.
  bare.node("NODE_RESULT");
  wrapper<inner_elem_result_node> r_bare("NODE_RESULT", bare);
  // A bare result node is enough to build a message, whereas the audio-information node above
  // needs its list. The exception field is then absent and not 0.
  ASSERT_EQ(r_bare.w.construct_pb(), 0);
  EXPECT_FALSE(r_bare.w.msg().has_exception_value());
  EXPECT_FLOAT_EQ(r_bare.w.msg().total_score(), 0);
}

}  // namespace

namespace {

TEST(TreeValues, NumbersScoresAndTheirErrors) {
  inner_test::tree t;
  DOMElement* n = t.node("NODE_X");
  // Stored as a float and the next one as an int, so that each can be read through the other
  // type's reader: 2.75 becomes 2, and -4 becomes -4.0.
  ASSERT_EQ(put_heap_float(&t.heap, n, "f", 2.75f, 0x101), 0);
  ASSERT_EQ(put_private_value<int>(&t.heap, n, "i", -4, 0x101), 0);
  float f = 0;
  std::int32_t i = 0;
  EXPECT_EQ(get_private_attr_int(&t.dm, n, "f", &i, false), 0);
  EXPECT_EQ(i, 2);  // a float read as an integer is truncated
  EXPECT_EQ(get_private_attr_float("i", n, &t.dm, &f), 0);
  EXPECT_FLOAT_EQ(f, -4.0f);
  f = 9;
  EXPECT_EQ(get_private_attr_float("missing", n, &t.dm, &f), 2055);
  EXPECT_FLOAT_EQ(f, 9);  // untouched
  // A null name or node is a bad argument and gives 6, while a valid request for something absent
  // gives 2055, so a caller can tell the two apart.
  EXPECT_EQ(get_private_attr_float(nullptr, n, &t.dm, &f), 6);
  EXPECT_EQ(get_private_attr_int(&t.dm, nullptr, "i", &i, false), 6);
  tagPXEScoreResult s;
  EXPECT_EQ(get_score_result("score_struct", n, &t.dm, &s), 2055);
  EXPECT_EQ(put_score_result(&t.heap, nullptr, "score_struct", s, 0x101), 6);
  eva_data_mgr bare;  // a tree without a heap
  DOMElement* bare_root = nullptr;
  ASSERT_EQ(bare.create_root("eval", &bare_root, nullptr), 0);
  // Neither the argument nor the tree supplies a heap, so there is nowhere to place the value and
  // the call answers 6.
  EXPECT_EQ(put_heap_float(nullptr, bare.create_by_path("N", bare_root, 1, 0, 0), "f", 1.0f, 0x101), 6);
}

}  // namespace
