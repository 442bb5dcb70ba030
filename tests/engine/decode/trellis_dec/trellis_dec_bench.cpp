// trellis_dec_bench: what the Trellis wrapper costs. (1) get_cn_net on a 60-word lattice (three
// competing words per position, every word joined to the three of the next: 182 nodes, 540 arcs),
// median and maximum of 500 builds. (2) The frames of one utterance through libTrellis.so, called
// directly through the bound procedures and through the wrapper, alternately, median of RUNS
// decodes each: the decoder fixture's model and dictionary, the word sequence sampled into frames.
//   trellis_dec_bench [RUNS]   (default 7)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/decode/trellis_dec/testutil/hand_lattice.h"
#include "tests/engine/decode/trellis_dec/testutil/trvd_home.h"
#include "engine/decode/trellis_dec/trellis_wrapper.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/trellis/decoder/testutil/decode_fixture.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Reads the same monotonic clock that produced t0, so a change of the system time cannot bend a
// measurement.
double ms_since(clock_type::time_point t0) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// Takes its own copy because sorting reorders it and bench_cn still scans the original for the
// maximum. An even count gives the upper middle value: 500 samples pick index 250, 7 pick index 3.
// At least one sample is required.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void bench_cn() {
  std::vector<std::int32_t> frames{0};
  std::vector<hand_lattice::arc_spec> arcs;
  const int positions = 60, width = 3;
  // Frames are pushed in the order in which node() numbers them. The three nodes of a position lie
  // on neighbouring frames, not on the same one: position 0 has 10, 11 and 12, position 1 has 20,
  // 21 and 22.
  for (int p = 0; p < positions; ++p)
    for (int k = 0; k < width; ++k) frames.push_back(10 * (p + 1) + k);
  frames.push_back(10 * (positions + 1));
  // Index 0 is the common start, hence the 1: node(0, 0) is 1, node(59, 2) is 180, and the end
  // node is 181.
  const auto node = [&](int p, int k) { return 1 + p * width + k; };
  // The three sum to 1, and so do the nine products between two positions. The arcs entering node
  // k add up to post[k], for k = 0: 0.7 x (0.7 + 0.2 + 0.1) = 0.7.
  const float post[width] = {0.7f, 0.2f, 0.1f};
  for (int k = 0; k < width; ++k) arcs.push_back({0, node(0, k), 10 + k, post[k], "w0_" + std::to_string(k)});
  for (int p = 1; p < positions; ++p)
    for (int j = 0; j < width; ++j)
      for (int k = 0; k < width; ++k)
        arcs.push_back({node(p - 1, j), node(p, k), 10 + p * width + k, post[j] * post[k], "w" + std::to_string(p)});
  const int end = static_cast<int>(frames.size()) - 1;
  for (int k = 0; k < width; ++k) arcs.push_back({node(positions - 1, k), end, 4, post[k], "</s>"});
  hand_lattice::lattice l(frames, arcs);
  decinvoke_family::decinvoke_trellis_dec d(1);
  // Pointing the record's lattice fields at the hand-made arrays lets get_cn_net be timed without
  // open() or a decode. The arrays still belong to l.
  trvd_inst* r = d.record();
  r->m_nLatNodeNum = l.node_count();
  r->m_nLatArcNum = l.arc_count();
  r->m_nLatStartIndex = 0;
  r->m_pLatNodeOut = l.nodes.data();
  r->m_pLatArcOut = l.arcs.data();
  std::vector<double> ms;
  std::vector<trvd_cn_bin> bins;
  for (int i = 0; i < 500; ++i) {
    const auto t0 = clock_type::now();
    if (d.get_cn_net(bins) != 0) return;
    ms.push_back(ms_since(t0));
  }
  std::printf("| get_cn_net, 60 words (%d nodes, %d arcs, %zu bins) | %.3f | %.3f |\n", l.node_count(), l.arc_count(),
              bins.size(), median(ms), *std::max_element(ms.begin(), ms.end()));
  // Lets go of l's arrays before d is destroyed, so its teardown finds no pointers to memory it
  // did not allocate.
  r->m_pLatNodeOut = nullptr;
  r->m_pLatArcOut = nullptr;
  r->m_nLatNodeNum = r->m_nLatArcNum = 0;
}

void bench_frames(int runs) {
  trvd_home::home_table home({trvd_home::ssse3_build()}, trvd_home::k_sse3 | trvd_home::k_ssse3);
  trvd_testkit::Resources& res = decode_fixture::resources();
  if (!res.ok()) {
    std::printf("resources: %s\n", res.error().c_str());
    return;
  }
  std::vector<std::string> words;
  for (const auto& s : decode_fixture::sentences()) words.insert(words.end(), s.begin(), s.end());
  words.resize(30);
  const decode_fixture::Sampled s = decode_fixture::sample(words, 3);
  // The row that d(1) also uses, so both measurements run the same library, each with its own
  // record.
  const sres::trvd_lib* lib = home.row(1).library;

  sres::hmm_res hmm;
  // The model and phone table are only lent by the fixture; the const_cast is there because the
  // fields are non-const pointers. Both are set back to null before hmm is destroyed.
  hmm.m_pACHMMSet = const_cast<trvd::AcModel*>(&res.ac());
  hmm.m_pACHMMPhone = const_cast<trvd::AcPhoneTable*>(&res.phones());
  fake_res::trvd_dict dict;
  fake_res::trvd_lexnet lexnet;
  fake_res::trvd_lm forward, backward;
  dict.blob = res.dict_blob();
  lexnet.blob = res.lex_blob();
  forward.blob = res.forward_lm_blob();
  backward.blob = res.backward_lm_blob();
  decinvoke_family::decinvoke_trellis_dec d(1);
  d.set_hmm_res(&hmm);
  d.set_dict_res(&dict, &lexnet);
  d.set_lm_res(&forward, &backward);
  if (d.open() != 0) return;
  // The direct path keeps its own order: Initialize, then the resources, then Alloc, and at the
  // end Free before Uninitialize.
  decode_fixture::Record direct = decode_fixture::new_record();
  lib->Initialize()(direct.get());
  res.assign(direct.get());
  lib->Alloc()(direct.get());

  std::vector<double> t_direct, t_wrapper;
  const int n = static_cast<int>(s.frames.size());
  // Alternating the two paths spreads slow drift, such as a changing processor clock, over both
  // medians. Start, the same two scales and Stop lie inside both timed spans, so the work compared
  // is the same.
  for (int run = 0; run < runs; ++run) {
    auto t0 = clock_type::now();
    lib->Start()(direct.get());
    lib->SetParam()(direct.get(), DEC_AC_SCALE, 100);
    lib->SetParam()(direct.get(), DEC_LM_SCALE, 46);
    for (int i = 0; i < n; ++i) lib->ProcessFrame()(direct.get(), s.frames[i].data(), i + 1 == n);
    lib->Stop()(direct.get());
    t_direct.push_back(ms_since(t0));

    t0 = clock_type::now();
    d.start();
    d.set_param(DEC_AC_SCALE, 100);
    d.set_param(DEC_LM_SCALE, 46);
    for (int i = 0; i < n; ++i) d.process_frame(s.frames[i].data(), i + 1 == n);
    d.stop();
    t_wrapper.push_back(ms_since(t0));
  }
  lib->Free()(direct.get());
  lib->Uninitialize()(direct.get());
  d.close();
  hmm.m_pACHMMSet = nullptr;
  hmm.m_pACHMMPhone = nullptr;
  // Times are in milliseconds, hence the 1000: 300 frames in 150 ms are 2000 frames/s. A wrapper
  // median of 153 against 150 prints +2.0 %.
  const double a = median(t_direct), b = median(t_wrapper);
  std::printf("| %d frames, bound procedures | %.2f | %.0f frames/s |\n", n, a, n / a * 1000.0);
  std::printf("| %d frames, through the wrapper | %.2f | %.0f frames/s (%+.1f %%) |\n", n, b, n / b * 1000.0,
              (b / a - 1.0) * 100.0);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi yields 0 for text that is no number; raising it to 1 keeps the sample vectors non-empty
  // for median().
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  bench_cn();
  bench_frames(runs);
  return 0;
}
