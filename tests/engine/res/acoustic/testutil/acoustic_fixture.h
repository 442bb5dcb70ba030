#pragma once
// Fixtures of the HMM-set resource tests: decoder models written by acblob (as model files and as
// form-3 resources), small hand-built models (wide phone tables, form 4) and form-0/2 resources
// written by hmmimage.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/res/acoustic/ac_model.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/hmm_res_head.h"
#include "engine/trellis/trvd_types.h"
#include "tools/acblob/acblob.h"
#include "tools/hmmimage/hmmimage.h"

namespace acoustic_test {

using bytes = std::vector<std::uint8_t>;

constexpr int k_fail = static_cast<int>(0x80000000u);

inline std::string name_of(const sres::hmm_def* h) { return h ? h->name : "(none)"; }

inline int load_image(sres::hmm_res& r, const bytes& file) { return r.LoadFromBinaryImage(file.data(), file.size()); }

// Gaussian lines over `dims` dimensions: weight w, means from the seed, variances 0.25.
inline std::string gauss(int dims, int seed, double w = 1.0) {
  std::string s = std::to_string(w);
  for (int d = 0; d < dims; ++d) s += " " + std::to_string(0.5 * ((seed * 7 + d * 3) % 11 - 5) / 5.0);
  for (int d = 0; d < dims; ++d) s += " 0.25";
  return s;
}

// A model over the phones ah (3 states), k (3), sil (3), t (1), the triphone k-ah+t with its own
// states, and state 12 with two Gaussians (weights 0.25 and 0.75).
inline std::string small_desc(int dims = 39, const std::string& extra = "") {
  std::string s = "dims " + std::to_string(dims) + "\n";
  s += "phone ah 0 0.5 1 0.6 2 0.7\nphone k 3 0.5 4 0.6 5 0.7\nphone sil 6 0.9 7 0.8 8 0.7\nphone t 9 0.4\n";
  s += "tri k ah t 10 11 12\n";
  for (int id = 0; id < 12; ++id) s += "state " + std::to_string(id) + " " + gauss(dims, id) + "\n";
  s += "state 12 " + gauss(dims, 12, 0.25) + " " + gauss(dims, 13, 0.75) + "\n";
  return s + extra;
}

inline acblob::Model parse_model(const std::string& desc) {
  acblob::Model m;
  std::string error;
  if (!acblob::parse_desc(desc, &m, &error)) throw std::runtime_error("acblob desc: " + error);
  return m;
}

// The model file: 1024-byte model head, then the blob.
inline bytes model_file(const std::string& desc) { return acblob::write_model_file(parse_model(desc), desc); }

inline bytes model_file_of_blob(const bytes& blob) {
  bytes out(sres::ac_model::k_model_head_bytes, 0);
  out.insert(out.end(), blob.begin(), blob.end());
  return out;
}

// An HMM-set resource of form 3 (or the given res_type_ex) around a model file.
inline bytes res_file(const bytes& model, int vec = 39, int packed = 40, int res_type_ex = 4, float fil_penalty = 0.0f,
                      std::int32_t fil_index = -1) {
  sres::hmm_head_desc head;
  head.res_type_ex = res_type_ex;
  head.data_size = static_cast<std::int32_t>(model.size());
  head.values = sres::hmm_head_values{packed, vec, fil_penalty, fil_index};
  return sres::make_hmm_res_file(head, model);
}

inline bytes form3_file(const std::string& desc, int vec = 39, int packed = 40, float fil_penalty = 0.0f) {
  return res_file(model_file(desc), vec, packed, 4, fil_penalty);
}

// ---- hand-built models ----

class blob_writer {
 public:
  explicit blob_writer(std::size_t head_words) : data_(4 * head_words, 0) {}
  std::size_t table(int word, std::size_t size) {
    const std::size_t at = (data_.size() + 15) / 16 * 16;
    data_.resize(at + size, 0);
    trvd::wr<std::int32_t>(data_.data(), static_cast<std::size_t>(word), static_cast<std::int32_t>(at));
    return at;
  }
  template <class T>
  void put(std::size_t at, std::size_t index, T v) {
    trvd::wr(data_.data() + at, index, v);
  }
  void word(int w, std::int32_t v) { trvd::wr(data_.data(), static_cast<std::size_t>(w), v); }
  bytes& data() { return data_; }

 private:
  bytes data_;
};

// A form-3 blob of `phones` phones named p000, p001, ... with one emitting state and one Gaussian
// each (scale 1, precision 64), a triphone table of side `dim` in which every context backs off
// to the centre's model.
inline bytes wide_model_blob(int phones, int dim) {
  blob_writer w(trvd::AW_COUNT);
  const std::size_t hmm = w.table(trvd::AW_HMM, 4 * phones);
  const std::size_t exit = w.table(trvd::AW_EXIT_COST, 2 * phones);
  const std::size_t self = w.table(trvd::AW_SELF_COST, 2 * phones);
  const std::size_t tri = w.table(trvd::AW_TRIPHONE, 12 * phones);
  const std::size_t sid = w.table(trvd::AW_STATE_ID, 2 * phones);
  const std::size_t st = w.table(trvd::AW_STATE, 8 * phones);
  const std::size_t ga = w.table(trvd::AW_GAUSS, sizeof(trvd::AcGauss) * phones);
  const std::size_t mant = w.table(trvd::AW_SCALE_MANTISSA, 4 * trvd::FEATURE_DIMS);
  w.table(trvd::AW_SCALE_SHIFT, 2 * trvd::FEATURE_DIMS);
  const std::size_t pd = w.table(trvd::AW_PHONE_DATA, trvd::AC_PHONE_NAMES_AT + 26 * phones +
                                                         4 * static_cast<std::size_t>(dim) * dim * dim);
  w.word(trvd::AW_STATE_COUNT, phones);
  for (int p = 0; p < phones; ++p) {
    w.put(hmm, p, trvd::AcHmm{1, static_cast<std::uint16_t>(p)});
    w.put<std::uint16_t>(exit, p, 100);
    w.put<std::uint16_t>(self, p, 50);
    w.put(tri, p, trvd::AcTriphone{p, p, p});
    w.put<std::uint16_t>(sid, p, static_cast<std::uint16_t>(p));
    w.put(st, p, trvd::AcState{1, 0, p});
    trvd::AcGauss g{};
    g.qconst = -1000;
    for (int d = 0; d < trvd::FEATURE_DIMS; ++d) g.prec[d] = 64;
    w.put(ga, p, g);
    char name[26] = {};
    std::snprintf(name, sizeof name, "p%03d", p);
    std::memcpy(w.data().data() + pd + trvd::AC_PHONE_NAMES_AT + 26 * p, name, sizeof name);
  }
  for (int d = 0; d < trvd::FEATURE_DIMS; ++d) w.put<std::int32_t>(mant, d, 1);
  w.put<std::int32_t>(pd + trvd::AC_PHONE_COUNT_AT, 0, phones);
  const std::size_t map = pd + trvd::AC_PHONE_NAMES_AT + 26 * phones;
  for (std::int64_t l = 0; l < phones; ++l)
    for (std::int64_t c = 0; c < phones; ++c)
      for (std::int64_t r = 0; r < phones; ++r)
        w.put<std::int32_t>(map, static_cast<std::size_t>((l * dim + c) * dim + r), static_cast<std::int32_t>(c));
  return w.data();
}

// A form-4 blob: two HMMs through a two-entry HMM number table; HMM 1 (the filler) has two states
// with Gaussians 1-2 and 3. Gaussian g has the constant 1000 (g + 1).
inline bytes form4_blob() {
  blob_writer w(sres::ac_model_ex::k_words);
  const std::size_t hmm = w.table(0, 8);
  const std::size_t tri = w.table(4, 2 * sres::ac_model::k_ex_triphone_bytes);
  const std::size_t sid = w.table(5, 6);
  const std::size_t st = w.table(7, 3 * 8);
  const std::size_t mix = w.table(12, 4 * sres::ac_model::k_ex_mix_bytes);
  const std::size_t num = w.table(27, 8);
  w.put(hmm, 0, trvd::AcHmm{1, 0});
  w.put(hmm, 1, trvd::AcHmm{2, 1});
  w.put<std::int32_t>(tri, 0, 0);
  w.put<std::int32_t>(tri, 2, 0);
  w.put<std::int32_t>(tri, 4, 1);
  w.put<std::int32_t>(tri, 6, 1);
  for (int i = 0; i < 3; ++i) w.put<std::uint16_t>(sid, i, static_cast<std::uint16_t>(i));
  w.put(st, 0, trvd::AcState{1, 0, 0});
  w.put(st, 1, trvd::AcState{2, 0, 1});
  w.put(st, 2, trvd::AcState{1, 0, 3});
  for (int g = 0; g < 4; ++g) w.put<std::int32_t>(mix + sres::ac_model::k_ex_mix_bytes * g, 0, 1000 * (g + 1));
  w.put<std::int32_t>(num, 0, 0);
  w.put<std::int32_t>(num, 1, 1);
  return w.data();
}

inline std::int32_t form4_constant(const sres::hmm_res& r, int g) {
  const auto* base = reinterpret_cast<const unsigned char*>(r.m_pACModelEx->slot[12]);
  return trvd::rd_at<std::int32_t>(base, sres::ac_model::k_ex_mix_bytes * static_cast<std::size_t>(g));
}

// ---- form 0 and 2 sets ----

inline hmmimage::Desc parse_set(const std::string& text) {
  hmmimage::Desc s;
  std::string error;
  if (!hmmimage::parse_desc(text, &s, &error)) throw std::runtime_error("hmmimage desc: " + error);
  return s;
}

// Three HMMs: "sil-a+b" (id by name), "a-1" and "sil"; the pairs are sil-a+b and sil.
inline std::string small_set_desc(int form = 0) {
  std::string mix = "mix 1";
  for (int d = 0; d < 3; ++d) mix += " 0." + std::to_string(d + 1);
  for (int d = 0; d < 3; ++d) mix += " 0.5";
  return "form " + std::to_string(form) + "\nvecsize 3\npacked 4\n" +
         "hmm sil-a+b\nstate 0.6 0.4\n" + mix + "\n" + mix + "\nstate 0.7 0.3\n" + mix + "\n" +
         "hmm a-1\nstate 0.5 0.5\n" + mix + "\n" +
         "hmm sil\nstate 0.9 0.1\n" + mix + "\nstate 0.8 0.2\n" + mix + "\nstate 0.7 0.3\n" + mix + "\n" +
         "pair sil-a+b\npair sil\n";
}

// Loads a resource from bytes through a file.
inline int load_file(sres::hmm_res& r, const std::string& path, const bytes& data, int mode = sres::res_mode_binary) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -100;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(mode);
  return r.load(&cfg);
}

// True when every pointer of the image's records lies inside [set, set + size).
inline bool points_inside(const sres::hmm_set_head* set, std::int32_t size) {
  const auto lo = reinterpret_cast<std::uintptr_t>(set), hi = lo + static_cast<std::uintptr_t>(size);
  auto in = [&](const void* p) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    return v >= lo && v < hi;
  };
  if (!in(set->hmms)) return false;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    const sres::hmm_def* hmm = set->hmms[h];
    if (!in(hmm) || !in(hmm->transp) || (hmm->state_count > 2 && !in(hmm->states))) return false;
    for (std::uint32_t s = 0; s + 2 < hmm->state_count; ++s) {
      const sres::hmm_state* st = hmm->states[s];
      if (!in(st) || (st->mix_count && !in(st->mixes))) return false;
      for (std::uint32_t x = 0; x < st->mix_count; ++x)
        if (!in(st->mixes[x]) || !in(st->mixes[x]->mean) || !in(st->mixes[x]->ivar)) return false;
    }
  }
  return true;
}

}  // namespace acoustic_test
