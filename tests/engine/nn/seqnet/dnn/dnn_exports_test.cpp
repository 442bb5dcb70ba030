// Feed-forward networks (kinds 1, 4, 5 and 6) through the exports of both library builds, loaded
// from the engine home's bin folder: windows pushed, flushed and waited for, their 16-bit scores
// against the fixtures' oracles (double precision for the float form, the integer rules for the
// fixed-point forms).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/nn/seqnet/seqnet_api.h"
#include "tests/engine/nn/seqnet/testutil/exports_library.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/seqnetfix/dnn_reference.h"
#include "tools/seqnetfix/dnnfix.h"

namespace {

using seqnet_test::k_builds;
using seqnet_test::library;
using seqnet_test::runnable;
using scores_t = std::vector<std::vector<std::int16_t>>;
using params_t = std::vector<std::pair<const char*, const char*>>;

// Seeded generator of n windows with values in [-2, 2). The same seed and width give the same
// windows again, and fewer windows are a prefix of more, which lets tests compare scores across
// builds and calls. With seed 1 the first state is 1103527590; shifted by 9 it is 2155327, modulo
// 2000 it is 1327, and the value is 0.654. The shift drops the low bits, which repeat after short
// periods in such a generator.
seqnetfix::windows_t windows(int n, int width, unsigned seed) {
  seqnetfix::windows_t w(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(width)));
  unsigned s = seed;
  for (auto& v : w)
    for (float& x : v) {
      s = s * 1103515245u + 12345u;
      x = static_cast<float>((s >> 9) % 2000) / 500.0f - 2.0f;
    }
  return w;
}

// Pushes the windows (of one handle, or alternately of several), flushes and waits: the scores.
scores_t run(library& lib, const std::vector<SeqnetHandle>& hs, const seqnetfix::windows_t& w, int out_dim) {
  // The scores start at -7777, so one the library leaves unwritten shows up in the comparison. All
  // rows are allocated before the first push because the library gets pointers into them and fills
  // them later.
  scores_t out(w.size(), std::vector<std::int16_t>(static_cast<std::size_t>(out_dim), -7777));
  std::vector<void*> records(w.size());
  // Task i goes to handle i % hs.size(). With two handles the even tasks belong to the first and
  // the odd ones to the second, and the callers choose their oracle parameters by that rule.
  for (std::size_t i = 0; i < w.size(); ++i)
    EXPECT_EQ(lib.push(hs[i % hs.size()], w[i].data(), out[i].data(), &records[i]), 0);
  // All handles are flushed before the first wait, since handles on one model can share a call and
  // a task may sit beside another handle's tasks.
  for (SeqnetHandle h : hs) lib.flush(h);
  for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(lib.wait(hs[i % hs.size()], records[i], 20000), 1) << "task " << i;
  return out;
}

// Maps the tests' loop index to the parameter value: 0 is float, 1 is 8-bit, and anything else is
// 16-bit.
const char* use_name(int use) { return use == 0 ? "MLP_USE_FLOAT" : use == 1 ? "MLP_USE_8BIT" : "MLP_USE_16BIT"; }

// Float scores against the double oracle: each score is the score of a value within 1e-4 of it.
void expect_float_scores(const scores_t& got, const std::vector<std::vector<double>>& want, const float* prior,
                         const seqnetfix::dnn_params& p, const std::string& what) {
  // A failed ASSERT returns from this helper only; it keeps the loops from reading past the end of
  // want, and the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t j = 0; j < got[i].size(); ++j) {
      // The tolerance applies to the network's output value, not to the integer score. Where both
      // ends round to the same integer the score has to match exactly; where a rounding step lies
      // between them either neighbour passes. Taking min and max keeps the check valid when a
      // higher value gives a lower score.
      const int lo = seqnetfix::dnn_reference_score(want[i][j] - 1e-4, prior[j], p);
      const int hi = seqnetfix::dnn_reference_score(want[i][j] + 1e-4, prior[j], p);
      EXPECT_TRUE(got[i][j] >= std::min(lo, hi) && got[i][j] <= std::max(lo, hi))
          << what << ": task " << i << " score " << j << " = " << got[i][j] << ", want " << want[i][j];
    }
}

// Scores w through a new handle and compares with the oracle for the use type. The parameters are
// given twice, as params for the handle and as p for the oracle, and the two must describe the
// same settings; p.ivec goes to both sides. got_out is filled even when a score differs, but stays
// as it was when the handle cannot be made.
void expect_form(library& lib, seqnetfix::dnn_fixture& fix, int use, const params_t& params,
                 const seqnetfix::dnn_params& p, const seqnetfix::windows_t& w, const std::string& what,
                 scores_t* got_out = nullptr) {
  const seqnet::DnnModelRes& m = *fix.model();
  SeqnetHandle h = lib.handle(fix.mutable_model(), m.res_type, use_name(use), params, p.ivec);
  ASSERT_NE(h, nullptr) << what;
  EXPECT_EQ(lib.wind(h), m.win_frames);
  EXPECT_EQ(lib.outputs(h), m.out_dim);
  const scores_t got = run(lib, {h}, w, m.out_dim);
  // Float scores get a tolerance because builds may round their sums differently. The fixed-point
  // forms follow integer rules and have to be equal in each score.
  if (use == MLP_USE_FLOAT) expect_float_scores(got, seqnetfix::dnn_float_reference(m, w, p), m.prior, p, what);
  else EXPECT_EQ(got, seqnetfix::dnn_fixed_reference(m, use, w, p)) << what;
  if (got_out) *got_out = got;
  EXPECT_EQ(lib.stop(h), 0);
  lib.destroy(h);
}

struct net_case {
  const char* what;
  seqnetfix::dnn_shape shape;
};
// Inputs are features times window frames: 48, 80 and 48. These and the hidden widths are
// multiples of 16; narrower layouts have a test of their own further down. Other tests pick
// entries by index (0 for the plain network, 1 for the general one), so the order matters.
const net_case k_nets[] = {
    {"plain network", seqnetfix::dnn_shape{MLP_RES_DNN, 16, 3, {32, 32}, 6, 2, 8, false, 1}},
    {"general network of three hidden layers", seqnetfix::dnn_shape{MLP_RES_DNN_GENERAL, 16, 5, {48, 32, 32}, 10, 2, 8, false, 2}},
    {"low-rank network (odd layers linear)", seqnetfix::dnn_shape{MLP_RES_DNN_LR, 16, 3, {48, 16, 48}, 8, 2, 8, false, 3}},
};

TEST(SeqnetDnn, EveryFormFollowsItsRulesInBothBuilds) {
  for (int active : {0, 1}) {
    // The library-wide activation comes from ferrow.cfg in the current folder at initialisation.
    testutil::ScratchDir dir("/tmp/vek_seqnet_dnn_XXXXXX");
    testutil::WriteText(dir / "ferrow.cfg", "[mlp]\nseqnet_param_active_func = " + std::to_string(active) + "\n");
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The folder is changed before any library is loaded in this turn, because initialisation is
    // when ferrow.cfg is read.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    // Scores of the first build that runs, by network and use type. The array is new for each
    // activation, so results of different activations are not compared. The float entries stay
    // empty.
    scores_t first_build[3][3];
    for (const char* file : k_builds) {
      if (!runnable(file)) continue;
      library lib(file);
      ASSERT_NE(lib.lib, nullptr) << ::dlerror();
      for (std::size_t n = 0; n < std::size(k_nets); ++n) {
        seqnetfix::dnn_fixture fix(k_nets[n].shape);
        // The seed depends on the network alone, so both builds score the same windows. Nine
        // windows make two groups of four and one left over.
        const auto w = windows(9, fix.model()->in_dim, 7 + static_cast<unsigned>(n));
        for (int use = 0; use < 3; ++use) {
          const std::string what = std::string(file) + ", active_func " + std::to_string(active) + ", " + k_nets[n].what +
                                   ", " + use_name(use);
          // The oracle follows the library-wide activation while the handle is given the opposite
          // value, so a handle value that took effect would show as wrong scores.
          seqnetfix::dnn_params p;
          p.active_func = active;
          scores_t got;
          // A handle's own active_func is not the one the layers use.
          expect_form(lib, fix, use, {{"seqnet_param_is_softmax", "0"}, {"seqnet_param_active_func", active ? "0" : "1"}}, p, w,
                      what, &got);
          // Float results may differ between builds in their last bits and are held to the
          // oracle's tolerance only.
          if (use == MLP_USE_FLOAT) continue;
          if (first_build[n][use].empty()) first_build[n][use] = got;
          else EXPECT_EQ(got, first_build[n][use]) << what << ": the builds agree";
        }
      }
    }
    // Back to the old folder before dir goes out of scope at the end of this turn.
    ASSERT_EQ(::chdir(cwd), 0);
  }
}

TEST(SeqnetDnn, ScoresUseEachHandlesOwnParametersAndHoldTheirRange) {
  for (const char* file : k_builds) {
    if (!runnable(file)) continue;
    SCOPED_TRACE(file);
    library lib(file);
    ASSERT_NE(lib.lib, nullptr) << ::dlerror();
    // The handles a, b and big below are all made on this one model, so a mix-up of their scoring
    // parameters has nowhere to hide behind different weights.
    seqnetfix::dnn_fixture fix(k_nets[0].shape);
    seqnet::DnnModelRes* m = fix.mutable_model();
    const auto w = windows(8, m->in_dim, 3);
    for (int use = 0; use < 3; ++use) {
      SCOPED_TRACE(use_name(use));
      // Two handles on one model and use type share the calls; each is scored with its own prior
      // and factors, and the handle without softmax ignores its factors.
      SeqnetHandle a = lib.handle(m, m->res_type, use_name(use),
                                  {{"seqnet_param_acmodel_factor", "1.5"}, {"seqnet_param_acmodel_prior_factor", "0.25"}});
      // The factor of 9 must have no effect here, which is why pb below keeps its default values.
      SeqnetHandle b = lib.handle(m, m->res_type, use_name(use),
                                  {{"seqnet_param_is_softmax", "0"}, {"seqnet_param_acmodel_factor", "9"}});
      SeqnetHandle big = lib.handle(m, m->res_type, use_name(use), {{"seqnet_param_acmodel_factor", "3000"}});
      ASSERT_TRUE(a && b && big);
      // One run deals the windows alternately to a and b, four each, so that frames with different
      // scoring parameters can meet in one call.
      const scores_t got = run(lib, {a, b}, w, m->out_dim);
      seqnetfix::dnn_params pa, pb, pbig;
      pa.is_softmax = true;
      pa.factor = 1.5;
      pa.prior_factor = 0.25;
      pbig.is_softmax = true;
      pbig.factor = 3000;
      for (std::size_t i = 0; i < w.size(); ++i) {
        // The oracle is asked for one window at a time, since neighbouring tasks need different
        // parameters; its single row is then [0].
        const seqnetfix::windows_t one{w[i]};
        const auto& p = i % 2 == 0 ? pa : pb;
        if (use == MLP_USE_FLOAT)
          expect_float_scores({got[i]}, seqnetfix::dnn_float_reference(*m, one, p), m->prior, p, "task " + std::to_string(i));
        else EXPECT_EQ(got[i], seqnetfix::dnn_fixed_reference(*m, use, one, p)[0]) << "task " << i;
      }
      // Scores past the 16-bit range are held at its ends (a wrap turned the best into the worst).
      const scores_t held = run(lib, {big}, w, m->out_dim);
      // Each comparison adds 0 or 1. At least one score has to reach an end of the range, or the
      // factor of 3000 would not have put the limit to the test at all.
      int at_ends = 0;
      for (const auto& row : held)
        for (std::int16_t s : row) at_ends += s == 32767 || s == -32768;
      EXPECT_GT(at_ends, 0);
      // For the fixed-point forms the held scores must also equal the oracle's one by one; the
      // float form is checked here just for reaching the ends.
      if (use != MLP_USE_FLOAT) {
        EXPECT_EQ(held, seqnetfix::dnn_fixed_reference(*m, use, w, pbig));
      }
      for (SeqnetHandle h : {a, b, big}) lib.destroy(h);
    }
  }
}

TEST(SeqnetDnn, AdaptationRecordsChangeOnlyTheirOwnFrames) {
  library lib(k_builds[0]);
  ASSERT_NE(lib.lib, nullptr) << ::dlerror();
  seqnetfix::dnn_fixture fix(k_nets[0].shape);
  seqnet::DnnModelRes* m = fix.mutable_model();
  const auto w = windows(8, m->in_dim, 5);
  // applies says whether the record should act on this model. The first hidden layer has 32 rows,
  // so the "other dims" record is made for 32 + 16 = 48 and has to leave the scores as they are
  // without it.
  struct {
    const char* what;
    const seqnet::DnnIvecRes* record;
    bool applies;
  } const cases[] = {
      {"matching dims", fix.ivec(4), true},
      {"matching dims, vectors at other bits than the bias", fix.ivec(6, -1, -2), true},
      {"other dims", fix.ivec(4, m->dims[0] + 16), false},
      {"a recurrent decoders' record (kind 1): not bound", fix.ivec(4, -1, 0, 1), false},
  };
  for (const auto& c : cases) {
    for (int use = 0; use < 3; ++use) {
      const std::string what = std::string(c.what) + ", " + use_name(use);
      SeqnetHandle adapted = lib.handle(m, m->res_type, use_name(use), {{"seqnet_param_is_softmax", "0"}}, c.record);
      SeqnetHandle plain = lib.handle(m, m->res_type, use_name(use), {{"seqnet_param_is_softmax", "0"}});
      ASSERT_TRUE(adapted && plain) << what;
      // The adapted handle gets the even tasks and the plain one the odd. A vector that leaked
      // into a neighbour's frame within a shared call would show in an odd task.
      const scores_t got = run(lib, {adapted, plain}, w, m->out_dim);
      seqnetfix::dnn_params with, without;
      // without keeps its defaults and describes the plain handle, and also the adapted one when
      // its record does not apply.
      with.ivec = c.record;
      bool changed = false;
      for (std::size_t i = 0; i < w.size(); ++i) {
        const seqnetfix::windows_t one{w[i]};
        const auto& p = i % 2 == 0 && c.applies ? with : without;
        if (use == MLP_USE_FLOAT) {
          expect_float_scores({got[i]}, seqnetfix::dnn_float_reference(*m, one, p), m->prior, p, what);
        } else {
          EXPECT_EQ(got[i], seqnetfix::dnn_fixed_reference(*m, use, one, p)[0]) << what << ", task " << i;
          // Compares the oracle with itself, with and without the record. Together with the
          // equality above it shows that the library's scores moved too; a vector too weak to
          // change a score would otherwise pass unnoticed.
          changed = changed || seqnetfix::dnn_fixed_reference(*m, use, one, with)[0] != seqnetfix::dnn_fixed_reference(*m, use, one, without)[0];
        }
      }
      if (use != MLP_USE_FLOAT && c.applies) {
        EXPECT_TRUE(changed) << what << ": the vector moves the scores";
      }
      lib.destroy(adapted);
      lib.destroy(plain);
    }
  }
}

TEST(SeqnetDnn, ShortCallsAlternateFloatWeightsAndGrownBuffers) {
  for (const char* file : k_builds) {
    if (!runnable(file)) continue;
    SCOPED_TRACE(file);
    library lib(file);
    ASSERT_NE(lib.lib, nullptr) << ::dlerror();
    seqnetfix::dnn_fixture fix(k_nets[1].shape);
    seqnet::DnnModelRes* m = fix.mutable_model();
    const auto w = windows(4, m->in_dim, 9);
    for (int use = 0; use < 3; ++use) {
      SeqnetHandle h = lib.handle(m, m->res_type, use_name(use), {{"seqnet_param_is_softmax", "0"}});
      ASSERT_NE(h, nullptr);
      // These four scores are the base for the shorter call below; one handle serves both runs.
      const scores_t four = run(lib, {h}, w, m->out_dim);
      // A call of three frames (the flush sends them alone) scores them as the call of four did.
      const scores_t three = run(lib, {h}, seqnetfix::windows_t(w.begin(), w.begin() + 3), m->out_dim);
      // Equality holds for the float form too: within one build, a frame's scores must not depend
      // on how many frames share its call.
      EXPECT_EQ(three, scores_t(four.begin(), four.begin() + 3)) << use_name(use);
      lib.destroy(h);
    }
    // Weights only in float_block_alt: the float form reads them there.
    seqnetfix::dnn_shape alt_shape = k_nets[1].shape;
    // Nothing but the place of the weights changes, so the input width stays at 80 and the windows
    // in w still fit.
    alt_shape.alt_float = true;
    seqnetfix::dnn_fixture alt(alt_shape);
    expect_form(lib, alt, MLP_USE_FLOAT, {{"seqnet_param_is_softmax", "0"}}, {}, w, "float_block_alt");
    // A model wider than every earlier one (in_dim past the first buffers' 9,024 values) grows them
    // before its windows are copied.
    seqnetfix::dnn_fixture wide(seqnetfix::dnn_shape{MLP_RES_DNN, 400, 25, {16}, 4, 2, 8, false, 4});
    // 400 x 25 = 10,000 inputs. The check keeps the case meaningful if the shape is edited: at
    // 9,024 or fewer the buffers would not have to grow. The same library has already scored the
    // smaller models, so buffers exist by now.
    ASSERT_GT(wide.model()->in_dim, 9024);
    for (int use = 0; use < 3; ++use)
      expect_form(lib, wide, use, {{"seqnet_param_is_softmax", "0"}}, {}, windows(5, wide.model()->in_dim, 2),
                  std::string("wide model, ") + use_name(use));
  }
}

TEST(SeqnetDnn, BlockNetworksScoreKFramesPerPass) {
  seqnetfix::dnn_shape shape{MLP_RES_DNN_TREE, 16, 3, {32, 32}, 6, 2, 8, false, 11};
  seqnetfix::dnn_fixture fix(shape);
  seqnet::DnnModelRes* m = fix.mutable_model();
  // Taken from the model, as the numbers of tasks below must be whole multiples of its block size.
  const int K = m->block_frames;
  scores_t first_build;
  for (const char* file : k_builds) {
    if (!runnable(file)) continue;
    SCOPED_TRACE(file);
    library lib(file);
    ASSERT_NE(lib.lib, nullptr) << ::dlerror();
    // Float and 8-bit only; the 16-bit form is the refusal checked at the end of the loop.
    for (int use = 0; use < 2; ++use) {
      SCOPED_TRACE(use_name(use));
      // 4K tasks: four blocks in one call; 4K - 1: the last block repeats task 4K - 2's centre and
      // right context, as a call whose last window is a copy of task 4K - 2's does.
      auto w = windows(4 * K, m->in_dim, 13);
      scores_t full;
      expect_form(lib, fix, use, {{"seqnet_param_is_softmax", "0"}}, {}, w, "4K tasks", &full);
      // Checks tasks 0 and 1, 2 and 3, and so on. Writing the bound as i + 1 keeps it valid for an
      // empty result, which expect_form leaves when no handle could be made.
      for (std::size_t i = 0; i + 1 < full.size(); i += 2) EXPECT_EQ(full[i], full[i + 1]) << "sub-frames " << i << ", " << i + 1;
      scores_t short_call;
      expect_form(lib, fix, use, {{"seqnet_param_is_softmax", "0"}}, {}, seqnetfix::windows_t(w.begin(), w.end() - 1),
                  "4K - 1 tasks", &short_call);
      // The last window becomes a copy of the one before it: with K = 2, window 7 takes the values
      // of window 6. This must come after the two runs above, which need the original.
      w.back() = w[w.size() - 2];
      scores_t repeated;
      expect_form(lib, fix, use, {{"seqnet_param_is_softmax", "0"}}, {}, w, "last window repeated", &repeated);
      // The repeated call has one score row more than the short one; that last row has no
      // counterpart and is left out.
      EXPECT_EQ(short_call, scores_t(repeated.begin(), repeated.end() - 1));
      EXPECT_NE(scores_t(full.begin(), full.end() - 2), scores_t()) << "scores written";
      if (use == MLP_USE_8BIT) {
        if (first_build.empty()) first_build = full;
        else EXPECT_EQ(full, first_build) << "the builds agree";
      }
    }
    // No 16-bit block path: refused at start.
    SeqnetHandle h = nullptr;
    // Created and started step by step instead of through lib.handle, because the code returned by
    // start is what is checked. The handle exists even though start refuses it, so it still has to
    // be destroyed.
    ASSERT_EQ(lib.create(&h), 0);
    lib.set(h, "seqnet_param_mlp_use_type", "MLP_USE_16BIT");
    SeqnetResEntry e{m, MLP_RES_DNN_TREE};
    EXPECT_EQ(lib.start(h, &e, 1), 17016);
    lib.destroy(h);
  }
  // The 8-bit block path takes the table logistic whatever the library-wide activation is.
  testutil::ScratchDir dir("/tmp/vek_seqnet_dnn_XXXXXX");
  testutil::WriteText(dir / "ferrow.cfg", "[mlp]\nseqnet_param_active_func = 1\n");
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  {
    // Loaded after the change of folder so that it reads active_func = 1, and unloaded at the end
    // of this block before the folder is restored.
    library lib(k_builds[0]);
    ASSERT_NE(lib.lib, nullptr);
    scores_t got;
    expect_form(lib, fix, MLP_USE_8BIT, {{"seqnet_param_is_softmax", "0"}}, {}, windows(4 * K, m->in_dim, 13), "active_func 1", &got);
    // The windows come from seed 13 as above, so the scores have to repeat those made without the
    // setting. If no build ran above there is nothing to compare with, and got is held against
    // itself.
    EXPECT_EQ(got, first_build.empty() ? got : first_build);
  }
  ASSERT_EQ(::chdir(cwd), 0);
}

TEST(SeqnetDnn, RecordsOfAnyWidthAreLaidOutForTheKernels) {
  // Widths no kernel takes as they are (39 inputs, hidden 30 and 20, 5 outputs; a block network's
  // first factor of 7 rows): the handles compute a padded copy and score as the caller's record.
  struct {
    // 13 x 3 gives the 39 inputs. uses lists the forms each kind can start with; the block network
    // has no 16-bit one.
    const char* what;
    seqnetfix::dnn_shape shape;
    std::vector<int> uses;
  } const cases[] = {
      {"plain", seqnetfix::dnn_shape{MLP_RES_DNN, 13, 3, {30, 20}, 5, 2, 8, false, 31, false}, {0, 1, 2}},
      {"low-rank", seqnetfix::dnn_shape{MLP_RES_DNN_LR, 13, 3, {30, 10, 20}, 5, 2, 8, false, 32, false}, {0, 1, 2}},
      {"block network", seqnetfix::dnn_shape{MLP_RES_DNN_TREE, 13, 3, {30, 20}, 5, 2, 7, false, 33, false}, {0, 1}},
  };
  library lib(k_builds[0]);
  ASSERT_NE(lib.lib, nullptr) << ::dlerror();
  for (const auto& c : cases) {
    seqnetfix::dnn_fixture fix(c.shape);
    // Fails if an edited shape would no longer need padding, as the test would then prove nothing
    // about the copy.
    ASSERT_NE(fix.model()->in_dim % 16, 0) << c.what;
    const auto w = windows(8, fix.model()->in_dim, 17);
    for (int use : c.uses) {
      // expect_form compares window, output count and scores with the caller's own unpadded
      // record, so the padding must not show anywhere outside the handle.
      expect_form(lib, fix, use, {{"seqnet_param_is_softmax", "0"}}, {}, w, std::string(c.what) + ", " + use_name(use));
      if (c.shape.kind == MLP_RES_DNN_TREE) continue;
      // An adaptation record of the caller's first width (30) applies to the padded layer.
      seqnetfix::dnn_params p;
      // The record is set in p, from which expect_form passes it to the handle as well as to the
      // oracle.
      p.ivec = fix.ivec(5);
      expect_form(lib, fix, use, {{"seqnet_param_is_softmax", "0"}}, p, w, std::string(c.what) + " adapted, " + use_name(use));
    }
  }
}

TEST(SeqnetDnn, RecordsTheKernelsCannotTakeAreRefusedAtStart) {
  library lib(k_builds[0]);
  ASSERT_NE(lib.lib, nullptr);
  struct {
    const char* what;
    const char* use;
    std::int32_t kind;
    // Changes one thing in a record that was valid until then, so that the refusal can be put down
    // to that change. The lambdas capture nothing and convert to this plain function pointer. For
    // instance, an in_dim of 32 is short of the 16 x 3 = 48 values of the window, and 33 layers is
    // a raised count with no layers added.
    void (*spoil)(seqnet::DnnModelRes*);
  } const cases[] = {
      {"one layer", "MLP_USE_FLOAT", MLP_RES_DNN, [](seqnet::DnnModelRes* m) { m->layer_count = 1; }},
      {"33 layers", "MLP_USE_FLOAT", MLP_RES_DNN, [](seqnet::DnnModelRes* m) { m->layer_count = 33; }},
      {"an input shorter than its window", "MLP_USE_FLOAT", MLP_RES_DNN, [](seqnet::DnnModelRes* m) { m->in_dim = 32; }},
      {"a hidden layer without rows", "MLP_USE_8BIT", MLP_RES_DNN, [](seqnet::DnnModelRes* m) { m->dims[0] = 0; }},
      {"no 8-bit layer 0 weights", "MLP_USE_8BIT", MLP_RES_DNN,
       [](seqnet::DnnModelRes* m) { const_cast<seqnet::DnnFix8Block*>(m->fix8_block)->weight[0] = nullptr; }},
      {"no 16-bit weights", "MLP_USE_16BIT", MLP_RES_DNN, [](seqnet::DnnModelRes* m) { m->fix16_block = nullptr; }},
      {"no float weights at all", "MLP_USE_FLOAT", MLP_RES_DNN, [](seqnet::DnnModelRes* m) { m->float_block = nullptr; }},
      {"a block network with an even window", "MLP_USE_FLOAT", MLP_RES_DNN_TREE,
       [](seqnet::DnnModelRes* m) { m->win_frames = 2; }},
      {"a block network without float_block (float_block_alt is not read)", "MLP_USE_FLOAT", MLP_RES_DNN_TREE,
       [](seqnet::DnnModelRes* m) {
         // The weights are moved, not dropped. A dense network starts from float_block_alt, as an
         // earlier test shows; the block kind has to refuse the same arrangement.
         m->float_block_alt = m->float_block;
         m->float_block = nullptr;
       }},
  };
  for (const auto& c : cases) {
    seqnetfix::dnn_shape s = k_nets[0].shape;
    s.kind = c.kind;
    // A new fixture per case, so one case's damage does not reach the next.
    seqnetfix::dnn_fixture fix(s);
    c.spoil(fix.mutable_model());
    SeqnetHandle h = nullptr;
    ASSERT_EQ(lib.create(&h), 0);
    lib.set(h, "seqnet_param_mlp_use_type", c.use);
    SeqnetResEntry e{fix.mutable_model(), c.kind};
    EXPECT_EQ(lib.start(h, &e, 1), 17016) << c.what;
    // Destroying is part of the check: it has to work on a handle whose start was refused.
    lib.destroy(h);
  }
}

}  // namespace
