// An i-vector data file (the 440-byte header, then the data block) as the extractor and the DNN
// adaptation take it: arbitrary bytes are refused by the extractor's loadRes (against a fixed UBM
// of 8 Gaussians over 6 values stored in 8) or give a state that extracts from a few frames, and
// the adaptation bias over the same bytes is refused or computed inside the data.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/models/ivect_data_res.h"
#include "engine/speech/frontend/aligned.h"
#include "engine/speech/ivector/ivector.h"
#include "engine/speech/submodules/adapt_bias.h"
#include "tools/hmmimage/hmmimage.h"

namespace {

sres::hmm_res& ubm() {
  static sres::hmm_res r;
  static const bool loaded = [] {
    hmmimage::Desc d;
    d.vec = 6;
    d.packed = 8;
    hmmimage::Hmm h;
    h.name = "sil-a+sil";
    hmmimage::State st;
    for (int c = 0; c < 8; ++c) {
      hmmimage::Mixture m;
      m.weight = 0.125f;
      for (int i = 0; i < 6; ++i) {
        m.mean.push_back(static_cast<float>(c - i));
        m.var.push_back(1.0f + 0.1f * static_cast<float>(i));
      }
      st.mixes.push_back(m);
    }
    h.states.push_back(st);
    d.hmms.push_back(h);
    const std::vector<std::uint8_t> file = hmmimage::write_resource(d);
    return r.LoadFromBinaryImage(file.data(), file.size()) == 0;
  }();
  if (!loaded) __builtin_trap();
  return r;
}

std::size_t head_length() {
  static const std::size_t n = [] {
    sres::ivect_data_res probe;
    const std::string zeros(4096, '\0');
    probe.LoadFromMemory(zeros.data(), static_cast<std::int64_t>(zeros.size()), true);
    return zeros.size() - sres::k_ivect_header - static_cast<std::size_t>(probe.get_data_size());
  }();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = std::string(head_length(), '\0') + std::string(reinterpret_cast<const char*>(data), size);
  sres::ivect_data_res res;
  if (res.LoadFromMemory(bytes.data(), static_cast<std::int64_t>(bytes.size()), true) != 0) return 0;

  ivect_ns::ivector iv;
  // A loaded state extracts only with its aligned sizes, whose feature dimension the UBM's 8 stored
  // values bound (and its i-vector dimension the data block); an unaligned state keeps the file's own
  // sizes and answers -2.
  if (iv.loadRes(&ubm(), &res) == 0 && iv.feat_dim() > 0 && iv.feat_dim() <= 8 && iv.ivec_dim() > 0 &&
      iv.ivec_dim() <= 4096) {
    const int d = iv.feat_dim();
    std::vector<float> frames(static_cast<std::size_t>(d) * 5, 0.25f);
    std::vector<float> out(static_cast<std::size_t>(iv.ivec_dim()));
    iv.extract(frames.data(), d, 5, out.data());
  }

  std::vector<float> ivector(64, 0.125f);
  float* bias = nullptr;
  int rows = 0, used = 0;
  if (speechproc::compute_adapt_bias(ivect_ns::read_adapt_layout(&res), res.get_data(), res.get_data_size(),
                                     ivector.data(), static_cast<int>(ivector.size()), &bias, &rows, &used) == 0 &&
      used > rows)
    __builtin_trap();
  mfcc_ns::aligned_free(bias);
  return 0;
}
