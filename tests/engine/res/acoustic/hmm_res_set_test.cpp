// The HMM-set resource in the set forms 0 and 2: binary resources written by hmmimage, pairs and
// look-ups by the built-in ids, heads, copies, merging, renaming and damaged images.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/phone_ids.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using namespace acoustic_test;
using sres::hmm_res;
using sres::test::temp_folder;
using sres::test::write_file;


bytes set_file(const std::string& desc) { return hmmimage::write_resource(parse_set(desc)); }

TEST(HmmSetForm0, ImagePairsAndLookups) {
  temp_folder dir;
  hmm_res r;
  ASSERT_EQ(load_file(r, dir.file("set.bin"), set_file(small_set_desc(0))), 0);
  EXPECT_EQ(r.GetModelForm(), 0u);
  EXPECT_EQ(r.GetPackVecSize(), 4);
  EXPECT_EQ(r.GetVecSize(), 3u);
  const sres::hmm_set_head* set = r.GetHMMSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->size, sizeof(sres::hmm_set_head));
  ASSERT_EQ(set->hmm_count, 3u);
  EXPECT_STREQ(set->hmms[0]->name, "a-1");  // written sorted by name
  EXPECT_STREQ(set->hmms[2]->name, "sil-a+b");
  EXPECT_EQ(r.GetStateNum(), 6u);
  EXPECT_EQ(set->hmms[2]->states[1]->id, 5);  // states numbered across the set
  // Values as stored: log probabilities, inverse variances, zero-padded aligned vectors.
  const sres::hmm_def* sab = set->hmms[2];
  EXPECT_EQ(sab->state_count, 4u);
  EXPECT_FLOAT_EQ(sab->transp[1], 0.0f);
  EXPECT_FLOAT_EQ(sab->transp[4 + 1], std::log(0.6f));
  EXPECT_FLOAT_EQ(sab->transp[4 + 2], std::log(0.4f));
  EXPECT_FLOAT_EQ(sab->transp[0], sres::k_log_zero);
  const sres::hmm_mix* mx = sab->states[0]->mixes[1];
  EXPECT_FLOAT_EQ(mx->mean[2], 0.3f);
  EXPECT_FLOAT_EQ(mx->ivar[0], 2.0f);
  EXPECT_EQ(mx->mean[3], 0.0f);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mx->mean) % 16, 0u);
  EXPECT_NEAR(mx->gconst, 3 * std::log(2 * M_PI) + 3 * std::log(0.5), 1e-5);
  EXPECT_EQ(mx->term, 0.0f);

  std::uint32_t pairs = 0;
  const sres::hmm_dict_pair* rows = r.GetHMMDictPair(&pairs);
  ASSERT_EQ(pairs, 2u);
  EXPECT_EQ(rows[0].id, 72);  // sorted by id
  const std::int32_t sab_id = sres::phone_ids::builtin_hmm_id("sil-a+b");
  EXPECT_EQ(rows[1].id, sab_id);
  EXPECT_EQ(r.GetHMMById(72), set->hmms[1]);
  EXPECT_EQ(r.GetHMMById(sab_id), sab);
  EXPECT_EQ(r.GetHMMById(71), nullptr);
  EXPECT_EQ(r.GetHMMByName("sil-a+b"), sab);
  EXPECT_EQ(name_of(r.GetHMMByName("a-1")), "a-1");  // one digit on the right: looked up whole
  EXPECT_EQ(name_of(r.GetSilHMM()), "sil");
  EXPECT_EQ(r.GetHMMByPhoneIds(72, 6, 18), sab);
  EXPECT_EQ(r.GetHMMByPhoneNames("sil", "a", "b"), sab);
  EXPECT_EQ(r.GetPhoneId("sil"), 72);
  EXPECT_EQ(r.GetPhoneId("TONE1"), 1);
  EXPECT_STREQ(r.GetPhoneName(200), "err");
  EXPECT_STREQ(r.GetPhoneName(72), "sil");
  EXPECT_EQ(r.GetState(0), nullptr);  // no state table outside forms 2 and 3
  const std::string key = r.GetEncryptKey();
  EXPECT_EQ(key.size(), 40u);
  EXPECT_EQ(key.back(), 'h');
  EXPECT_EQ(r.GetEncryptData(nullptr, nullptr), 3);
  EXPECT_EQ(r.SetEncryptData2(nullptr, 0), 3);
}

TEST(HmmSetForm0, NamesWithoutPairsAreFoundByName) {
  std::string desc = small_set_desc(0);
  desc.resize(desc.find("pair"));
  hmm_res r;
  ASSERT_EQ(load_image(r, set_file(desc)), 0);
  EXPECT_EQ(r.GetHMMById(72), nullptr);
  EXPECT_EQ(name_of(r.GetHMMByName("sil-a+b")), "sil-a+b");
  EXPECT_EQ(name_of(r.GetHMMByName("sil")), "sil");
  EXPECT_EQ(r.GetHMMByName("sil-a+c"), nullptr);
}

TEST(HmmSetForm2, CompanionModelAndStateTable) {
  temp_folder dir;
  const std::string path = dir.file("set2.res");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bytes file = set_file(small_set_desc(2));
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  hmm_res r;
  EXPECT_EQ(r.LoadFromBinaryFile(path.c_str(), true), 0x307);  // no ".ac": 775, the set loaded
  ASSERT_NE(r.GetHMMSet(), nullptr);
  EXPECT_EQ(r.GetHMMSet()->hmm_count, 3u);
  EXPECT_EQ(r.GetACHMMSet(), nullptr);
  ASSERT_NE(r.GetState(4), nullptr);
  EXPECT_EQ(r.GetState(4)->id, 4);

  const bytes model = model_file(small_desc());
  std::FILE* f = std::fopen(dir.file("set2.ac").c_str(), "wb");
  std::fwrite(model.data(), 1, model.size(), f);
  std::fclose(f);
  hmm_res with_model;
  EXPECT_EQ(with_model.LoadFromBinaryFile(path.c_str(), true), 0);
  EXPECT_NE(with_model.GetACHMMSet(), nullptr);
  EXPECT_EQ(with_model.GetACModelSize(), model.size() - 1024);
  EXPECT_EQ(with_model.GetModelForm(), 2u);
  EXPECT_EQ(name_of(with_model.GetHMMByName("sil")), "sil");  // still the built-in ids

  // Clones point only inside the copy; the pair table is an array of its own.
  sres::hmm_set_head* copy = with_model.CloneHMMSet();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(points_inside(copy, with_model.GetHMMSetSize()));
  ASSERT_EQ(copy->pair_count, 2u);
  EXPECT_NE(copy->pairs, with_model.GetHMMSet()->pairs);
  EXPECT_EQ(copy->pairs[0].hmm, sres::FindHMMInSet(copy, "sil"));
  sres::free_hmm_image(copy);

  // A skeleton copies HMMs and states and shares mixtures and, in form 2, the matrices.
  sres::hmm_set_head* skel = with_model.CopyHMMSkeleton();
  ASSERT_NE(skel, nullptr);
  const sres::hmm_set_head* set = with_model.GetHMMSet();
  EXPECT_EQ(skel->hmms[2]->transp, set->hmms[2]->transp);
  EXPECT_NE(skel->hmms[2]->states[0], set->hmms[2]->states[0]);
  EXPECT_EQ(skel->hmms[2]->states[0]->mixes, set->hmms[2]->states[0]->mixes);
  ASSERT_EQ(skel->pair_count, 2u);
  EXPECT_EQ(skel->pairs[1].hmm, skel->hmms[2]);
  sres::free_hmm_image(skel);
}

TEST(HmmSetForm0, ClonesAndSkeletonsOfTheSequentialForm) {
  hmm_res r;
  ASSERT_EQ(load_image(r, set_file(small_set_desc(0))), 0);
  sres::hmm_set_head* copy = r.CloneHMMSet();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(points_inside(copy, r.GetHMMSetSize()));
  EXPECT_EQ(copy->pairs[1].hmm, sres::FindHMMInSet(copy, "sil-a+b"));
  EXPECT_EQ(copy->hmms[2]->states[1]->mixes[0]->mean[1], 0.2f);
  sres::free_hmm_image(copy);
  sres::hmm_set_head* skel = r.CopyHMMSkeleton();
  ASSERT_NE(skel, nullptr);
  const sres::hmm_set_head* set = r.GetHMMSet();
  EXPECT_NE(skel->hmms[2]->transp, set->hmms[2]->transp);  // matrices copied
  EXPECT_FLOAT_EQ(skel->hmms[2]->transp[5], set->hmms[2]->transp[5]);
  EXPECT_EQ(skel->hmms[2]->states[0]->mixes, set->hmms[2]->states[0]->mixes);
  sres::free_hmm_image(skel);
  EXPECT_LT(r.GetSkeletonSize(), r.GetHMMSetSize());

  // Another resource takes the copy in place of its set.
  hmm_res other;
  other.SetModelForm(2);
  other.SetHMMSetSize(r.GetHMMSetSize());
  other.ReplaceHMMSet(r.CloneHMMSet());
  ASSERT_NE(other.GetState(3), nullptr);
  EXPECT_EQ(other.GetState(3)->id, 3);
}

TEST(HmmSetHeads, FormsAndVectorSizes) {
  temp_folder dir;
  struct row {
    const char* what;
    std::int32_t res_type_ex, packed, vec;
    int rc;
    std::uint32_t form;
  };
  const row rows[] = {
      {"form kept", 0, 40, 39, 0, 2},      {"form 0", 1, 40, 39, 0, 0},
      {"type 6", 6, 40, 39, 1289, 2},      {"packed 42", 1, 42, 39, k_fail, 0},
      {"vector 0", 1, 40, 0, 1289, 0},     {"vector above packed", 1, 40, 41, 1289, 0},
      {"packed 68", 1, 68, 39, 1289, 0},   {"packed 64", 1, 64, 39, 0, 0},
  };
  for (const row& c : rows) {
    hmm_res r;
    r.SetModelForm(2);
    sres::hmm_head_desc head;
    head.res_type_ex = c.res_type_ex;
    head.values = sres::hmm_head_values{c.packed, c.vec, 0.0f, -1};
    const bytes file = sres::make_hmm_res_file(head, {});
    write_file(dir.file("h.bin"), std::string(file.begin(), file.end()));
    EXPECT_EQ(r.read_head_bin(dir.file("h.bin").c_str()), c.rc) << c.what;
    EXPECT_EQ(r.GetModelForm(), c.form) << c.what;
  }
  // Text heads: form 1 reads nothing; a head without "vector_size" fails.
  write_file(dir.file("t.txt"), "Norvane Resource File\n[head]\nname = t\nres_type_ex = 2\npacked_vector_size = 40\n"
                                "vector_size = 39\n[data]\n");
  hmm_res text;
  sres::sr_res_cfg cfg;
  cfg.set_file(dir.file("t.txt").c_str());
  cfg.set_mode(sres::res_mode_text);
  EXPECT_EQ(text.load(&cfg), 1281);
  EXPECT_EQ(text.GetModelForm(), 1u);
  write_file(dir.file("t.txt"), "Norvane Resource File\n[head]\nname = t\nres_type_ex = 2\npacked_vector_size = 40\n[data]\n");
  EXPECT_EQ(text.read_head_txt(dir.file("t.txt").c_str()), -1);
  write_file(dir.file("t.txt"), "Norvane Resource File\n[head]\nres_type_ex = 9\nvector_size = 39\n[data]\n");
  EXPECT_EQ(text.read_head_txt(dir.file("t.txt").c_str()), 1289);
  hmm_res none;
  EXPECT_EQ(none.load(nullptr), k_fail);
  EXPECT_EQ(none.LoadFromMemory(nullptr, 0, false), 517);
}

TEST(HmmSetMerge, IntoAnEmptySetSortedAndFoundByName) {
  hmm_res empty, full;
  ASSERT_EQ(load_image(empty, set_file("vecsize 3\npacked 4\n")), 0);
  EXPECT_EQ(empty.GetHMMSet()->hmm_count, 0u);
  ASSERT_EQ(load_image(full, set_file(small_set_desc(0))), 0);
  EXPECT_EQ(empty.MergeHMMSet(nullptr), 1);
  ASSERT_EQ(empty.MergeHMMSet(&full), 0);
  const sres::hmm_set_head* set = empty.GetHMMSet();
  ASSERT_EQ(set->hmm_count, 3u);
  EXPECT_STREQ(set->hmms[0]->name, "a-1");
  EXPECT_STREQ(set->hmms[2]->name, "sil-a+b");
  EXPECT_TRUE(points_inside(set, empty.GetHMMSetSize()));
  EXPECT_EQ(set->pair_count, 0u);
  EXPECT_EQ(name_of(empty.GetHMMByName("sil-a+b")), "sil-a+b");  // no pairs: by name
  EXPECT_EQ(empty.GetHMMByName("sil-a+b")->states[1]->mixes[0]->mean[2], 0.3f);

  // Two sets of HMMs merge into one sorted set; the source keeps its own.
  hmm_res more;
  ASSERT_EQ(load_image(more, set_file("vecsize 3\npacked 4\nhmm b\nstate 0.5 0.5\nmix 1 1 2 3 1 1 1\nhmm zz\n")), 0);
  ASSERT_EQ(more.MergeHMMSet(&full), 0);
  const sres::hmm_set_head* merged = more.GetHMMSet();
  ASSERT_EQ(merged->hmm_count, 5u);
  const char* order[] = {"a-1", "b", "sil", "sil-a+b", "zz"};
  for (int h = 0; h < 5; ++h) EXPECT_STREQ(merged->hmms[h]->name, order[h]);
  EXPECT_TRUE(points_inside(merged, more.GetHMMSetSize()));
  EXPECT_FLOAT_EQ(merged->hmms[1]->states[0]->mixes[0]->mean[2], 3.0f);
  EXPECT_EQ(full.GetHMMSet()->hmm_count, 3u);
}

TEST(HmmSetNames, PrefixKeepsSilenceAndRefusesLongNames) {
  hmm_res r;
  ASSERT_EQ(load_image(r, set_file(small_set_desc(0) + "hmm sp\nhmm filler\nhmm silent\n")), 0);
  EXPECT_FALSE(r.PrefixHMMNames(std::string(60, 'p').c_str()));
  EXPECT_STREQ(r.GetHMMSet()->hmms[0]->name, "a-1");  // nothing changed
  ASSERT_TRUE(r.PrefixHMMNames("u7"));
  std::vector<std::string> names;
  for (std::uint32_t h = 0; h < r.GetHMMSet()->hmm_count; ++h) names.push_back(r.GetHMMSet()->hmms[h]->name);
  EXPECT_EQ(names, (std::vector<std::string>{"u7_a-1", "filler", "sil", "u7_sil-a+b", "u7_silent", "sp"}));
  EXPECT_FALSE(r.PrefixHMMNames(nullptr));
}

TEST(HmmSetDamage, TruncatedImagesAreRefusedAtEveryByte) {
  const hmmimage::Desc desc = parse_set(small_set_desc(0));
  const bytes body = hmmimage::write_body(desc);
  const std::size_t image = hmmimage::image_size(desc);
  for (std::size_t cut = 0; cut < image; ++cut) {
    sres::hmm_head_desc head;
    head.data_size = static_cast<std::int32_t>(cut);
    head.values = sres::hmm_head_values{4, 3, 0.0f, -1};
    hmm_res r;
    EXPECT_EQ(load_image(r, sres::make_hmm_res_file(head, bytes(body.begin(), body.begin() + static_cast<long>(cut)))), 1290)
        << cut;
    EXPECT_EQ(r.GetHMMSet(), nullptr) << cut;
  }
  // Pairs past the bytes, and a head that claims more image than there is.
  hmm_res r;
  bytes whole = set_file(small_set_desc(0));
  EXPECT_EQ(load_image(r, bytes(whole.begin(), whole.end() - 1)), 1290);
  EXPECT_EQ(r.GetHMMSet(), nullptr);
}

TEST(HmmSetDamage, CountsAndSizeWordsPastTheBytesAreRefused) {
  const bytes whole = set_file(small_set_desc(0));
  const std::size_t image = 1024;  // where the set header starts
  const std::size_t first = image + 200 + 4 * 3;  // the first HMM record ("a-1")
  const std::size_t state = first + 89 + 4 * 9 + 4;
  const std::size_t mix = state + 48 + 4;
  struct row {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  const row rows[] = {
      {"header size", image, 100},           {"header size past the image", image, 100000},
      {"HMM count", image + 140, 0x40000000}, {"HMM size word", first, 90},
      {"state count 1", first + 72, 1},      {"state count 9", first + 72, 9},
      {"state size word", state, 47},        {"mixture count", state + 4, 0x10000000},
      {"mixture size word", mix, 64},        {"mixture size word short", mix, 47},
      {"pair count", image + 196, 1000},
  };
  for (const row& c : rows) {
    bytes file = whole;
    std::memcpy(file.data() + c.at, &c.value, 4);
    hmm_res r;
    EXPECT_EQ(load_image(r, file), 1290) << c.what;
    EXPECT_EQ(r.GetHMMSet(), nullptr) << c.what;
  }
}

}  // namespace
