// The decoder over records these resources fill: the same words and boundaries as through the
// decoder's own fixture, which fills the record straight from the builder's blobs.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/res/decdict/testutil/decdict_fixture.h"
#include "tests/engine/trellis/decoder/testutil/decode_fixture.h"
#include "engine/trellis/trellis_api.h"

namespace decdict_decode_test {

using namespace decdict_test;

// Decodes one sampled utterance on a record that has already been initialized, filled and
// allocated. The last frame carries a true flag: with 50 frames, the call for i = 49. TrellisStop
// is left to the caller, which must call it before the record takes the next utterance.
std::vector<trvd_word_result> decode_words(trvd_inst* r, const decode_fixture::Sampled& s) {
  EXPECT_EQ(TrellisStart(r), 0);
  for (std::size_t i = 0; i < s.frames.size(); ++i) TrellisProcessFrame(r, s.frames[i].data(), i + 1 == s.frames.size());
  std::vector<trvd_word_result> out(16);
  // The count goes in as the room in out, 16 results, and comes back as the number filled in. A
  // negative count is clamped to 0 before the resize, since converted to size_t it would ask for
  // an enormous vector.
  std::int32_t count = static_cast<std::int32_t>(out.size());
  EXPECT_EQ(TrellisGetResult(r, out.data(), &count), 0);
  out.resize(static_cast<std::size_t>(std::max(count, 0)));
  return out;
}

TEST(DecdictDecode, RecordFilledByTheResourcesDecodesAsTheFixture) {
  ASSERT_TRUE(decode_fixture::resources().ok()) << decode_fixture::resources().error();
  // The fixture's model as an HMM set, its dictionary and tree saved and cloned, its two models.
  sres::hmm_res hmm_set;
  ASSERT_EQ(acoustic_test::load_image(hmm_set, acoustic_test::form3_file(trvd_testkit::ci_model_desc(
                                                   decode_fixture::phones(), decode_fixture::kStates, 2, 12, 7), 12, 40)),
            0);
  sres::test::temp_folder dir;
  sres::test::write_file(dir.file("d.txt"), decode_fixture::dict_text());
  sres::test::write_file(dir.file("d.res"), text_form("trvd_dict", 22, "dict_name", dir.file("d.txt")));
  sres::trvd_dict_res text_dict(lib());
  text_dict.set_hmm_res(&hmm_set);
  ASSERT_EQ(text_dict.LoadFromTextFile(dir.file("d.res").c_str(), true), 0);
  ASSERT_EQ(text_dict.SaveToBinaryFile(dir.file("d.bin").c_str(), true, false), 0);
  sres::trvd_lexnet_res text_lex(lib());
  text_lex.set_dict_res(&text_dict);
  ASSERT_EQ(text_lex.SaveToBinaryFile(dir.file("l.bin").c_str(), true, false), 0);

  sres::trvd_dict_res dict_file(lib()), dict(lib());
  sres::trvd_lexnet_res lex_file(lib()), lex(lib());
  ASSERT_EQ(dict_file.LoadFromBinaryFile(dir.file("d.bin").c_str(), true), 0);
  ASSERT_EQ(lex_file.LoadFromBinaryFile(dir.file("l.bin").c_str(), true), 0);
  // The binary file loads without an HMM set, but one must be attached before the clone: dict has
  // no model of its own and takes this one from its source.
  dict_file.set_hmm_res(&hmm_set);
  ASSERT_EQ(dict.clone_from(&dict_file), 0);
  // The tree is cloned against the working dictionary, not the one loaded from the file, so dict
  // must be cloned first.
  ASSERT_EQ(lex.clone_from(&lex_file, &dict), 0);
  sres::trvd_lm_res fwd(lib()), bwd(lib());
  fwd.set_dict_res(&dict);
  bwd.set_dict_res(&dict);
  ASSERT_EQ(fwd.load_from_memory(decode_fixture::arpa(false).c_str(), 0), 0);
  ASSERT_EQ(bwd.load_from_memory(decode_fixture::arpa(true).c_str(), 0), 0);

  // The record stores the addresses of these two views, so they have to live in this scope until
  // decoding is finished and the record is freed.
  trvd::LmBigramView fwd_view{};
  trvd::LmTrigramView bwd_view{};
  decode_fixture::Record ours = decode_fixture::new_record();
  ASSERT_EQ(TrellisInitialize(ours.get()), 0);
  ours->m_pAcModel = hmm_set.GetACHMMSet();
  ours->m_pAcModelPhone = hmm_set.GetACHMMPhone();
  ASSERT_EQ(dict.assign_to(ours.get()), 0);
  ASSERT_EQ(lex.assign_to(ours.get()), 0);
  ASSERT_EQ(fwd.assign_to(&fwd_view), 0);
  ASSERT_EQ(bwd.assign_to(&bwd_view), 0);
  ours->m_pForwardLm = &fwd_view;
  ours->m_pBackwardLm = &bwd_view;
  // Allocation comes after the acoustic model, dictionary, tree and both language models are in
  // the record.
  ASSERT_EQ(TrellisAlloc(ours.get()), 0);
  decode_fixture::Record theirs = decode_fixture::open_record(decode_fixture::resources(), false);

  // Both utterances run on the same two records, so the second pass also checks that a stopped
  // record can be started again.
  for (const auto& words : std::vector<std::vector<std::string>>{{"test", "desk"}, {"bad", "a", "cab"}}) {
    const decode_fixture::Sampled s = decode_fixture::sample(words);
    const auto a = decode_words(ours.get(), s);
    const auto b = decode_words(theirs.get(), s);
    // Equal sizes are asserted, not just expected, because the loop below indexes b by the size of
    // a.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), words.size() + 2);  // with the sentence ends
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_STREQ(a[i].text, b[i].text);
      EXPECT_EQ(a[i].start, b[i].start);
      EXPECT_EQ(a[i].end, b[i].end);
    }
    // Agreement between the records would not show that either is right, so the text is also held
    // against the sampled words. Result 0 is the sentence start, hence the shift by one: for "test
    // desk", results 1 and 2 of 4.
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_STREQ(a[i + 1].text, words[i].c_str());
    TrellisStop(ours.get());
    TrellisStop(theirs.get());
  }
  // Teardown mirrors the setup, the allocation released before the initialization is undone.
  EXPECT_EQ(TrellisFree(ours.get()), 0);
  EXPECT_EQ(TrellisUninitialize(ours.get()), 0);
  decode_fixture::close_record(theirs.get());
}

}  // namespace decdict_decode_test
