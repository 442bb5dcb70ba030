// The HMM-set resource in the decoder-model forms: form-3 resources written by acblob (binary and
// text), the float set derived from the model, look-ups by phones, copies, the phone-table side,
// damaged models and form 4's filler penalty.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/res/acoustic/hmm_image.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using namespace acoustic_test;
using sres::hmm_res;
using sres::test::temp_folder;
using sres::test::write_file;



// Each test gets its own resource, loaded from a file, and beside it the parsed description that
// file was written from. The expected numbers come from model_, so a test compares the loaded
// floats with the integers that were stored. dir_ is declared before r_, so the resource is
// destroyed before its folder.
class AcForm : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = parse_model(small_desc());
    ASSERT_EQ(load_file(r_, dir_.file("hmm_main.bin"), form3_file(small_desc())), 0);
  }
  temp_folder dir_;
  acblob::Model model_;
  hmm_res r_;
};

TEST_F(AcForm, DerivesOneHmmPerPhysicalModel) {
  EXPECT_EQ(r_.GetModelForm(), 3u);
  ASSERT_NE(r_.GetACHMMSet(), nullptr);
  const sres::hmm_set_head* set = r_.GetHMMSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->phone_count, 4u);
  EXPECT_EQ(set->vec_size, 39u);
  // Pointer equality matters here: the derived set borrows the triphone table from the model
  // block, so it depends on that block staying in place.
  EXPECT_EQ(set->tri_map, r_.GetACHMMPhone()->tri_map);  // shared with the model
  ASSERT_EQ(set->hmm_count, 5u);
  // Named through the first triphone position whose centre is the model's own; sil stays bare.
  const char* names[] = {"ah-ah+ah", "ah-k+ah", "sil", "ah-t+ah", "k-ah+t"};
  for (std::uint32_t h = 0; h < 5; ++h) {
    EXPECT_STREQ(set->hmms[h]->name, names[h]);
    EXPECT_EQ(set->hmms[h]->id, static_cast<std::int32_t>(h));
  }
  // State ids run from 0 to 12, so 12 is the last usable one and 13 gives null instead of reading
  // past the table.
  EXPECT_EQ(r_.GetStateNum(), 13u);
  EXPECT_EQ(r_.GetState(12)->mix_count, 2u);
  EXPECT_EQ(r_.GetState(13), nullptr);
  // The triphone's third emitting state is the same object as state 12 of the set, not a copy, so
  // a change to one is seen through both.
  EXPECT_EQ(set->hmms[4]->states[2], r_.GetState(12));
}

TEST_F(AcForm, TransitionMatricesOfOneAndThreeStates) {
  const sres::hmm_set_head* set = r_.GetHMMSet();
  struct row {
    int hmm, phone, side;
  };
  // The side counts the entry and exit states too: side 3 has one emitting state and side 5 has
  // three. The rows pair an HMM index with the phone whose costs it was built from.
  for (const row& c : {row{3, 3, 3}, row{0, 0, 5}}) {
    const sres::hmm_def* h = set->hmms[c.hmm];
    ASSERT_EQ(h->state_count, static_cast<std::uint32_t>(c.side));
    const acblob::Phone& ph = model_.phones[c.phone];
    for (int i = 0; i < c.side; ++i)
      for (int j = 0; j < c.side; ++j) {
        // Cells hold log probabilities, and a forbidden move holds k_log_zero. Entry to the first
        // emitting state costs nothing, so its log is 0. A stored cost is a negated log times 256:
        // a self cost of 128 would give -0.5. For side 3 only row 1 has costs, in cells (1,1) and
        // (1,2), both read at index 0.
        float want = sres::k_log_zero;
        if (i == 0 && j == 1) want = 0.0f;
        if (i >= 1 && i <= c.side - 2 && j == i) want = -ph.self_cost[i - 1] / 256.0f;
        if (i >= 1 && i <= c.side - 2 && j == i + 1) want = -ph.exit_cost[i - 1] / 256.0f;
        EXPECT_FLOAT_EQ(h->transp[i * c.side + j], want) << c.hmm << " " << i << "," << j;
      }
    // The first emitting state repeats the two costs of matrix row 1, so both places must be kept
    // in agreement.
    EXPECT_FLOAT_EQ(h->states[0]->self_loop, -ph.self_cost[0] / 256.0f);
    EXPECT_FLOAT_EQ(h->states[0]->forward, -ph.exit_cost[0] / 256.0f);
  }
}

TEST_F(AcForm, GaussianFromTheQuantisedModel) {
  const sres::hmm_mix* mx = r_.GetState(12)->mixes[1];
  const acblob::Gaussian& g = model_.states.at(12)[1];
  double log_ivar = 0;
  for (int j = 0; j < 39; ++j) {
    const double s = model_.scale(j);
    // The scale belongs to the features, so it multiplies the precision and divides the mean. With
    // s = 2, a stored precision of 32 gives (32 * 2 / 64)^2 = 1, and a stored mean of 16384 gives
    // 0.5. The tolerance for ivar is relative because its size changes with the scale of the
    // dimension.
    const double ivar = std::pow(g.prec[j] * s / 64.0, 2);
    EXPECT_NEAR(mx->ivar[j], ivar, 1e-5 * ivar) << j;
    EXPECT_NEAR(mx->mean[j], g.mean[j] / (s * 16384.0), 1e-6) << j;
    log_ivar += std::log(ivar);
  }
  // Vectors of 39 values are padded to 40. A zero inverse variance makes the extra element add
  // nothing when a loop runs over whole groups of four.
  EXPECT_EQ(mx->mean[39], 0.0f);  // the packed tail
  EXPECT_EQ(mx->ivar[39], 0.0f);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mx->mean) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mx->ivar) % 16, 0u);
  // The constant is n ln(2 pi) plus the log determinant of the covariance. With a diagonal
  // covariance, that determinant's log is minus the sum of ln(ivar).
  const double C = 39 * std::log(2 * M_PI);
  EXPECT_NEAR(mx->gconst, C - log_ivar, 1e-3);
  EXPECT_FLOAT_EQ(mx->qconst, static_cast<float>(g.qconst));
  // The term is the log of the mixture weight alone, so gconst has to be taken back out of the
  // stored constant: adding it leaves 2 ln w, and half of that is ln 0.75, about -0.288.
  EXPECT_NEAR(mx->term, std::log(0.75), 1e-3);  // acblob stored 2 ln w - gconst
}

TEST_F(AcForm, LookupsByPhones) {
  sres::hmm_def* kaht = r_.GetHMMByPhoneNames("k", "ah", "t");
  EXPECT_EQ(name_of(kaht), "k-ah+t");
  EXPECT_EQ(r_.GetHMMByName("k-ah+t"), kaht);
  EXPECT_EQ(r_.FindHMMByName("k-ah+t"), kaht);
  EXPECT_EQ(name_of(r_.GetHMMByName("ah")), "ah-ah+ah");  // empty contexts take the centre
  EXPECT_EQ(name_of(r_.GetHMMByName("t-ah+k")), "ah-ah+ah");  // other contexts back off
  // Backing off covers contexts the model has no entry for, but a centre that is not a phone has
  // nothing to fall back to and gives null.
  EXPECT_EQ(r_.GetHMMByPhoneNames("k", "zz", "t"), nullptr);
  EXPECT_EQ(r_.GetHMMByPhoneIds(1, 0, 3), kaht);
  // 255 is what GetPhoneId returns for an unknown name, so its result can be passed on unchecked
  // and still ends in null.
  EXPECT_EQ(r_.GetHMMByPhoneIds(255, 0, 3), nullptr);
  EXPECT_EQ(r_.GetHMMByPhoneIds(4, 0, 3), nullptr);  // past the phone table
  EXPECT_EQ(r_.GetHMMById(-1), nullptr);
  EXPECT_EQ(r_.GetHMMById(5), nullptr);
  EXPECT_EQ(r_.GetPhoneId("sil"), 2);
  EXPECT_EQ(r_.GetPhoneId("zz"), 255);
  EXPECT_STREQ(r_.GetPhoneName(3), "t");
  // An id past the table gives a printable text here, unlike the HMM look-ups, which give null.
  EXPECT_STREQ(r_.GetPhoneName(4), "err");
  std::string tri;
  r_.MakeTriPhoneName(&tri, 1, 0, 3);
  EXPECT_EQ(tri, "k-ah+t");
  EXPECT_STREQ(r_.GetToneName(1), "TONE1");
  EXPECT_STREQ(r_.GetFinalName(0), "a1");
  EXPECT_EQ(r_.GetHMMByName(("k-" + std::string(32, 'a') + "+t").c_str()), nullptr);
}

TEST(AcFormSil, LookedUpAgainUntilFound) {
  temp_folder dir;
  hmm_res r;
  // This early call finds nothing, and that miss must not be remembered, or the call after the
  // load would still return null.
  EXPECT_EQ(r.GetSilHMM(), nullptr);
  ASSERT_EQ(load_file(r, dir.file("m.bin"), form3_file(small_desc())), 0);
  EXPECT_EQ(name_of(r.GetSilHMM()), "sil");
  EXPECT_EQ(r.GetSilHMM(), r.GetHMMByName("sil"));
}

TEST(AcFormScale, FeatureScaleFactors) {
  std::string scale = "scale raw";
  for (int d = 0; d < 39; ++d) scale += " 3 1";  // 3 / 2^1
  hmm_res r;
  ASSERT_EQ(load_image(r, form3_file(small_desc(39, "") + scale + "\n")), 0);
  float out[40] = {};
  r.GetFeatureScale(out);
  // The factor 3 / 2^1 = 1.5 is multiplied by 1, 10 and 100 for the three groups of 13 dimensions,
  // so dimension 12 gives 1.5, 13 gives 15 and 26 gives 150.
  for (int d = 0; d < 39; ++d) EXPECT_FLOAT_EQ(out[d], d < 13 ? 1.5f : d < 26 ? 15.0f : 150.0f) << d;
  EXPECT_EQ(out[39], 0.0f);  // only the vector size is written
}

TEST(AcFormWide, PhoneTableSideGrowsAndStays) {
  // One object takes three loads in a row, because the table side is kept in it from one load to
  // the next.
  hmm_res r;
  ASSERT_EQ(load_image(r, res_file(model_file_of_blob(wide_model_blob(92, 92)))), 0);
  EXPECT_EQ(r.phone_dim(), 92);
  EXPECT_FALSE(r.wide_phone_dim());
  // The last phone is looked up because its index lies furthest into the table and would show a
  // wrong side first.
  EXPECT_EQ(name_of(r.GetHMMByName("p091")), "p000-p091+p000");

  ASSERT_EQ(load_image(r, res_file(model_file_of_blob(wide_model_blob(93, 228)))), 0);
  EXPECT_EQ(r.phone_dim(), 228);
  EXPECT_TRUE(r.wide_phone_dim());
  EXPECT_EQ(r.GetHMMSet()->hmm_count, 93u);
  EXPECT_EQ(name_of(r.GetHMMByName("p092")), "p000-p092+p000");

  // The side stays 228: a model of 92 phones is read with it, and one whose table is only 92
  // wide no longer fits.
  ASSERT_EQ(load_image(r, res_file(model_file_of_blob(wide_model_blob(92, 228)))), 0);
  EXPECT_EQ(r.phone_dim(), 228);
  EXPECT_EQ(name_of(r.GetHMMByName("p091")), "p000-p091+p000");
  hmm_res fresh;
  // Setting the side by hand puts a new object in the state a wide load leaves behind. Read with
  // side 228, 92 phones reach (91 * 228 + 91) * 228 + 92 = 4751384 entries, while a table of side
  // 92 has at most 92^3 = 778688.
  fresh.m_nPhoneDim = 228;
  EXPECT_EQ(load_image(fresh, res_file(model_file_of_blob(wide_model_blob(92, 92)))), 1290);
}

TEST(AcFormDamage, UnsortedPhoneNamesKeepNothing) {
  bytes blob = acblob::write_blob(parse_model(small_desc()));
  const auto pd = trvd::rd<std::int32_t>(blob.data(), trvd::AW_PHONE_DATA);
  // Names sit in slots of 26 bytes, so 26 * 2 is the third one, and the three bytes copied include
  // the terminator. The blob keeps its size and offsets; only the order is broken, which gives -1
  // and not the 1290 of a damaged layout.
  std::memcpy(blob.data() + pd + trvd::AC_PHONE_NAMES_AT + 26 * 2, "aa", 3);  // "sil" -> "aa" after "k"
  hmm_res r;
  EXPECT_EQ(load_image(r, res_file(model_file_of_blob(blob))), -1);
  EXPECT_EQ(r.GetHMMSet(), nullptr);
  EXPECT_EQ(r.GetACHMMSet(), nullptr);
  EXPECT_EQ(r.GetACModelSize(), 0u);
}

// A patch of the model blob: the int32 (or uint16) at a byte offset computed from the blob.
struct patch {
  const char* what;
  // A function, because most positions depend on where the writer placed the tables in this blob.
  std::function<std::size_t(const bytes&)> at;
  std::int32_t value;
  // When set, only two bytes are written, so the field next to a 16-bit one keeps its value.
  bool u16 = false;
};

// Here w counts 32-bit words, not bytes: word(b, trvd::AW_STATE) reads the header field at byte 4
// * trvd::AW_STATE, which is the form the patches use when they overwrite a header field.
std::int32_t word(const bytes& b, int w) { return trvd::rd<std::int32_t>(b.data(), static_cast<std::size_t>(w)); }

TEST(AcFormDamage, ModelsThatDoNotHoldWhatTheyPromiseAreRefused) {
  const bytes good = acblob::write_blob(parse_model(small_desc()));
  // Each row breaks one field of an otherwise good blob, so a load that succeeds points to one
  // check. State records take 8 bytes, with the Gaussian count first and the first Gaussian's
  // index at byte 4, so state 3 has them at bytes 24 and 28 of its table.
  const patch patches[] = {
      {"table offset past the blob", [](const bytes&) { return 4 * trvd::AW_GAUSS; }, 0x7FFFFF00},
      {"negative offset", [](const bytes&) { return 4 * trvd::AW_STATE; }, -16},
      {"phone count", [](const bytes& b) { return word(b, trvd::AW_PHONE_DATA) + trvd::AC_PHONE_COUNT_AT; }, 300},
      {"state count above 10000", [](const bytes&) { return 4 * trvd::AW_STATE_COUNT; }, 10001},
      {"state count past the state ids", [](const bytes&) { return 4 * trvd::AW_STATE_COUNT; }, 5},
      {"Gaussian index past the table", [](const bytes& b) { return word(b, trvd::AW_STATE) + 8 * 3 + 4; }, 100000},
      {"Gaussian count past the table", [](const bytes& b) { return word(b, trvd::AW_STATE) + 8 * 3; }, 60000, true},
      {"seven emitting states", [](const bytes& b) { return word(b, trvd::AW_HMM); }, 7, true},
      {"no emitting state", [](const bytes& b) { return word(b, trvd::AW_HMM) + 4; }, 0, true},
      {"precision 0 in a used dimension", [](const bytes& b) { return word(b, trvd::AW_GAUSS) + 96 + 2 * 5; }, 0, true},
      {"triphone entry past the records", [](const bytes& b) {
         // The entry for phones 1, 0, 3 (k-ah+t) has index 1 * 92 * 92 + 0 * 92 + 3 = 8467. The
         // four names of 26 bytes come before the table, and each entry takes 4 bytes.
         return word(b, trvd::AW_PHONE_DATA) + trvd::AC_PHONE_NAMES_AT + 26 * 4 + 4 * (1 * 92 * 92 + 0 * 92 + 3);
       }, 0x7FFFFFF0},
      {"record of a model past the phones", [](const bytes& b) { return word(b, trvd::AW_TRIPHONE) + 12 * 4 + 8; }, 9},
      {"state id past the states", [](const bytes& b) { return word(b, trvd::AW_STATE_ID) + 2 * 12; }, 40, true},
  };
  for (const patch& p : patches) {
    bytes blob = good;
    const std::size_t at = p.at(blob);
    if (p.u16) {
      const auto v = static_cast<std::uint16_t>(p.value);
      std::memcpy(blob.data() + at, &v, 2);
    } else {
      std::memcpy(blob.data() + at, &p.value, 4);
    }
    hmm_res r;
    EXPECT_EQ(load_image(r, res_file(model_file_of_blob(blob))), 1290) << p.what;
    EXPECT_EQ(r.GetHMMSet(), nullptr) << p.what;
    EXPECT_EQ(r.GetACHMMSet(), nullptr) << p.what;
  }
}

TEST(AcFormDamage, FilesCutAtEachSectionAreRefused) {
  const bytes model = model_file(small_desc());
  const bytes blob(model.begin() + 1024, model.end());
  // The blob starts at byte 2048, after two heads of 1024 bytes. These cuts end inside the first
  // head, after it, after both, and 64 bytes into the blob. A cut at a table's start leaves that
  // table without its first byte.
  std::vector<std::size_t> cuts = {1, 500, 1024, 2048, 2048 + 64};
  for (int w : {0, 1, 2, 4, 5, 7, 12, 23, 25, 26}) cuts.push_back(2048 + word(blob, w));  // table starts
  const std::size_t map = word(blob, trvd::AW_PHONE_DATA) + trvd::AC_PHONE_NAMES_AT + 26 * 4;
  // With four phones the last entry in reach is number (3 * 92 + 3) * 92 + 4 = 25672, counted from
  // 1. Taking one byte off its end leaves that entry incomplete.
  cuts.push_back(2048 + map + 4 * ((3 * 92 + 3) * 92 + 4) - 1);  // the last reached entry
  const bytes whole = res_file(model);
  temp_folder dir;
  for (std::size_t cut : cuts) {
    hmm_res r;
    const bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
    EXPECT_EQ(load_image(r, part), 1290) << cut;
    EXPECT_EQ(r.GetHMMSet(), nullptr) << cut;
    EXPECT_EQ(r.GetACHMMSet(), nullptr) << cut;
    // A file is read into the model's block directly: the same refusals, and nothing kept.
    if (cut < whole.size() - blob.size() - 1024) continue;  // no whole resource head
    // Of the cuts, only 1 and 500 are shorter than the first head and are skipped; from 1024 up,
    // the file path must refuse what the memory path refuses.
    hmm_res from_file;
    EXPECT_EQ(load_file(from_file, dir.file("cut.bin"), part), 1290) << cut;
    EXPECT_EQ(from_file.GetHMMSet(), nullptr) << cut;
    EXPECT_EQ(from_file.GetACHMMSet(), nullptr) << cut;
  }
}

TEST(AcFormReload, AFailingReloadKeepsTheEarlierModel) {
  temp_folder dir;
  hmm_res r;
  const std::string path = dir.file("m.bin");
  ASSERT_EQ(load_file(r, path, form3_file(small_desc())), 0);
  const trvd::AcModel* before = r.GetACHMMSet();
  bytes cut = form3_file(small_desc());
  // 3000 bytes keep both heads and the first 952 bytes of the blob, so the cut shows only once the
  // model itself is read.
  cut.resize(3000);
  EXPECT_EQ(load_file(r, path, cut), 0);  // the model of the earlier load is still held
  EXPECT_EQ(r.GetACHMMSet(), before);
  // The same file is refused by an object that holds no model, so the 0 above comes from the
  // earlier model and not from the file.
  hmm_res fresh;
  EXPECT_EQ(load_file(fresh, path, cut), 1290);
}

TEST(AcFormText, ModelNamedByTheTextHead) {
  temp_folder dir;
  // The small model with a one-state "fil" between ah and k (phone names stay sorted).
  const std::string base = small_desc();
  // The new phone takes state 13, after the existing ones, so the state lines of the base
  // description can be reused with their numbers unchanged.
  const std::string sorted = "dims 39\nphone ah 0 0.5 1 0.6 2 0.7\nphone fil 13 0.5\nphone k 3 0.5 4 0.6 5 0.7\n"
                             "phone sil 6 0.9 7 0.8 8 0.7\nphone t 9 0.4\ntri k ah t 10 11 12\n" +
                             base.substr(base.find("state 0 ")) + "state 13 " + gauss(39, 1) + "\n";
  const bytes model = model_file(sorted);
  {
    std::FILE* f = std::fopen(dir.file("am.acb").c_str(), "wb");
    std::fwrite(model.data(), 1, model.size(), f);
    std::fclose(f);
  }
  auto text = [](const std::string& model_line, const std::string& penalty) {
    return "Norvane Resource File\n[head]\nname = hmm_txt\nres_type = 1\nres_type_ex = 4\npacked_vector_size = 40\n"
           "vector_size = 39\n" + model_line + penalty + "[data]\n";
  };
  auto load_text = [&](hmm_res& r, const std::string& t) {
    write_file(dir.file("hmm.txt"), t);
    sres::sr_res_cfg cfg;
    cfg.set_file(dir.file("hmm.txt").c_str());
    cfg.set_mode(sres::res_mode_text);
    return r.load(&cfg);
  };
  hmm_res plain, penalised;
  ASSERT_EQ(load_text(plain, text("acmodel_bin_file = am.acb\n", "")), 0);
  ASSERT_EQ(load_text(penalised, text("acmodel_bin_file = am.acb\n", "fil_penalty = 0.5\n")), 0);
  // The head's res_type_ex is one more than the form: 4 in the text is form 3.
  EXPECT_EQ(plain.GetModelForm(), 3u);
  ASSERT_NE(plain.GetHMMSet(), nullptr);
  EXPECT_EQ(name_of(plain.GetHMMByName("k-ah+t")), "k-ah+t");
  sres::hmm_def* a = plain.GetHMMByName("fil");
  sres::hmm_def* b = penalised.GetHMMByName("fil");
  ASSERT_EQ(name_of(a), "fil");
  ASSERT_EQ(name_of(b), "fil");
  // The penalty goes into gconst, which counts against a Gaussian's likelihood, so 0.5 more makes
  // the filler less likely. The weight term must stay the same, or the penalty would count twice.
  EXPECT_NEAR(b->states[0]->mixes[0]->gconst, a->states[0]->mixes[0]->gconst + 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(b->states[0]->mixes[0]->term, a->states[0]->mixes[0]->term);
  // Names outside the resource's folder, and no name at all, are refused.
  for (const std::string& line : {std::string("acmodel_bin_file = ../am.acb\n"),
                                  "acmodel_bin_file = " + dir.file("am.acb") + "\n", std::string("")}) {
    hmm_res r;
    // The second name is the full path of a file that exists, so it is refused for its form and
    // not because nothing is there.
    EXPECT_EQ(load_text(r, text(line, "")), -1) << line;
    EXPECT_EQ(r.GetHMMSet(), nullptr);
  }
  hmm_res missing;
  EXPECT_EQ(load_text(missing, text("acmodel_bin_file = none.acb\n", "")), k_fail);
}

TEST_F(AcForm, ClonesPointInsideTheCopy) {
  const sres::hmm_set_head* set = r_.GetHMMSet();
  sres::hmm_set_head* copy = r_.CloneHMMSet();
  ASSERT_NE(copy, nullptr);
  // The clone is one block of GetHMMSetSize bytes, and its inner pointers must be moved to the new
  // block or they would still lead into the original.
  EXPECT_TRUE(points_inside(copy, r_.GetHMMSetSize()));
  // The triphone table is the exception: it is still the model's, so the clone can use it only
  // while the resource holds that model.
  EXPECT_EQ(copy->tri_map, r_.GetACHMMPhone()->tri_map);
  ASSERT_NE(copy->phone_names, nullptr);
  EXPECT_NE(copy->phone_names, set->phone_names);
  EXPECT_EQ(std::memcmp(copy->phone_names, set->phone_names, 26 * 4), 0);
  EXPECT_EQ(copy->pairs, nullptr);
  EXPECT_STREQ(copy->hmms[4]->name, "k-ah+t");
  EXPECT_EQ(copy->hmms[4]->states[2]->mixes[1]->gconst, set->hmms[4]->states[2]->mixes[1]->gconst);
  sres::free_hmm_image(copy);

  sres::hmm_set_head* skel = r_.CopyHMMSkeleton();
  ASSERT_NE(skel, nullptr);
  // states lists emitting states only, two fewer than state_count. Adding 2 to s avoids an
  // unsigned subtraction, which would wrap for a count below 2.
  for (std::uint32_t h = 0; h < set->hmm_count; ++h)
    for (std::uint32_t s = 0; s + 2 < set->hmms[h]->state_count; ++s) {
      EXPECT_NE(skel->hmms[h]->states[s], set->hmms[h]->states[s]);
      EXPECT_EQ(skel->hmms[h]->states[s]->mixes, set->hmms[h]->states[s]->mixes);  // shared mixtures
    }
  sres::free_hmm_image(skel);
  EXPECT_GT(r_.GetSkeletonSize(), 0);
  EXPECT_LT(r_.GetSkeletonSize(), r_.GetHMMSetSize());
}

TEST_F(AcForm, ModelDataCopiesAndReplacement) {
  void* copy = r_.CopyACModelData();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, r_.m_pACModelData, r_.GetACModelSize()), 0);
  // The resource keeps this very pointer, as the next check shows, so the test does not free the
  // copy itself.
  EXPECT_EQ(r_.SetACModelData(copy), 0);  // mapped; the set now reads the new table
  EXPECT_EQ(r_.m_pACModelData, copy);
  EXPECT_EQ(r_.GetHMMSet()->tri_map, r_.GetACHMMPhone()->tri_map);
  EXPECT_EQ(name_of(r_.GetHMMByName("k-ah+t")), "k-ah+t");
  // Deriving the set again replaces it: the count stays 5 and does not grow to 10.
  EXPECT_EQ(r_.LoadACModel2HMMSet(), 0);
  EXPECT_EQ(r_.GetHMMSet()->hmm_count, 5u);
  EXPECT_EQ(r_.unload(), 0);
  EXPECT_EQ(r_.GetHMMSet(), nullptr);
  EXPECT_EQ(r_.GetACHMMSet(), nullptr);
}

TEST(AcForm4, FillerPenaltyLowersTheFillerConstants) {
  struct row {
    float penalty;
    std::int32_t index;
    std::int32_t delta;  // added to the constants of Gaussians 1-3
  };
  // A penalty of 0.25 takes off 256, or 1024 per unit, so Gaussian 1 goes from 2000 to 1744; -0.25
  // adds 255 and gives 2255. Index 0 and index 7 change nothing, and Gaussian 0 keeps 1000 in each
  // row.
  for (const row& c : {row{0.25f, 1, -256}, row{-0.25f, 1, 255}, row{0.25f, 0, 0}, row{0.25f, 7, 0}}) {
    hmm_res r;
    ASSERT_EQ(load_image(r, res_file(model_file_of_blob(form4_blob()), 39, 40, 5, c.penalty, c.index)), 0);
    EXPECT_EQ(r.GetModelForm(), 4u);
    ASSERT_NE(r.GetACModelEx(), nullptr);
    // Form 4 is reached only through GetACModelEx; no float set is derived, so callers must expect
    // null from the other two.
    EXPECT_EQ(r.GetHMMSet(), nullptr);
    EXPECT_EQ(r.GetACHMMSet(), nullptr);
    EXPECT_EQ(form4_constant(r, 0), 1000) << c.penalty;
    for (int g = 1; g < 4; ++g) EXPECT_EQ(form4_constant(r, g), 1000 * (g + 1) + c.delta) << c.penalty << " " << g;
  }
  temp_folder dir;
  hmm_res r;
  EXPECT_EQ(load_file(r, dir.file("m4.bin"), res_file(model_file_of_blob(form4_blob()), 43, 44, 5)), 0);
  EXPECT_EQ(r.GetVecSize(), 43u);
  bytes short_blob = form4_blob();
  // 290 words are 1160 bytes, so 1000 bytes cannot hold them and the load must stop before reading
  // fields there.
  short_blob.resize(1000);  // under 290 words
  hmm_res refused;
  EXPECT_EQ(load_image(refused, res_file(model_file_of_blob(short_blob), 39, 40, 5)), 1290);
  EXPECT_EQ(refused.GetACModelEx(), nullptr);
}

}  // namespace
