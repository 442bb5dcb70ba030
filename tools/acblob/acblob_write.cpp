// acblob: writing the model blob and the model file.
#include <openssl/evp.h>

#include <cstring>
#include <map>
#include <utility>

#include "tools/acblob/acblob.h"

namespace acblob {

namespace {

std::size_t align16(std::size_t n) { return (n + 15) & ~std::size_t{15}; }

class BlobWriter {
 public:
  // Starts a table on the next 16-byte boundary and records its offset in head word `word`.
  std::size_t table(int32_t word, std::size_t bytes) {
    const std::size_t at = align16(data_.size());
    data_.resize(at + bytes, 0);
    head(word, static_cast<int32_t>(at));
    return at;
  }
  void head(int32_t word, int32_t value) { trvd::wr(data_.data(), word, value); }
  template <class T>
  void put(std::size_t table_at, std::size_t index, T v) {
    trvd::wr(data_.data() + table_at, index, v);
  }
  std::vector<uint8_t> take() { return std::move(data_); }

 private:
  std::vector<uint8_t> data_ = std::vector<uint8_t>(trvd::AC_HEAD_BYTES, 0);
};

}  // namespace

std::vector<uint8_t> write_blob(const Model& m) {
  const std::size_t P = m.phones.size();
  std::size_t slots = 0;
  std::vector<std::size_t> cost_base(P);
  for (std::size_t p = 0; p < P; ++p) {
    cost_base[p] = slots;
    slots += m.phones[p].states.size();
  }
  // Physical models: a triphone whose centre and states equal an earlier record's shares it (the
  // centre's own model included), so a map of every context stays within the record limit.
  std::map<std::pair<int32_t, std::vector<int32_t>>, int32_t> physical;
  for (std::size_t p = 0; p < P; ++p) physical.emplace(std::make_pair(static_cast<int32_t>(p), m.phones[p].states), p);
  std::vector<int32_t> tri_record(m.tris.size());
  std::vector<std::size_t> own;  // triphones that make a record of their own
  for (std::size_t k = 0; k < m.tris.size(); ++k) {
    const auto [it, added] = physical.emplace(std::make_pair(m.tris[k].centre, m.tris[k].states),
                                              static_cast<int32_t>(P + own.size()));
    if (added) own.push_back(k);
    tri_record[k] = it->second;
  }
  const std::size_t records = P + own.size();
  std::size_t list_len = slots;
  for (std::size_t k : own) list_len += m.tris[k].states.size();
  const int32_t state_count = m.states.empty() ? 0 : m.states.rbegin()->first + 1;
  std::size_t gauss_count = 0;
  for (const auto& [id, gs] : m.states) gauss_count += gs.size();

  BlobWriter w;
  const std::size_t hmm = w.table(trvd::AW_HMM, 4 * P);
  const std::size_t exit = w.table(trvd::AW_EXIT_COST, 2 * slots);
  const std::size_t self = w.table(trvd::AW_SELF_COST, 2 * slots);
  const std::size_t tri = w.table(trvd::AW_TRIPHONE, 12 * records);
  const std::size_t sid = w.table(trvd::AW_STATE_ID, 2 * list_len);
  const std::size_t tid = w.table(trvd::AW_TRANS_ID, 2 * list_len);
  const std::size_t st = w.table(trvd::AW_STATE, 8 * static_cast<std::size_t>(state_count));
  const std::size_t gauss = w.table(trvd::AW_GAUSS, sizeof(trvd::AcGauss) * gauss_count);
  const std::size_t mant = w.table(trvd::AW_SCALE_MANTISSA, 4 * trvd::FEATURE_DIMS);
  const std::size_t shifts = w.table(trvd::AW_SCALE_SHIFT, 2 * trvd::FEATURE_DIMS);
  const std::size_t phone = w.table(trvd::AW_PHONE_DATA, trvd::AC_PHONE_NAMES_AT + trvd::PHONE_NAME_BYTES * P +
                                                             4 * static_cast<std::size_t>(trvd::MAP_ENTRIES));
  w.head(trvd::AW_STATE_COUNT, state_count);
  w.head(trvd::AW_SCORE_SHIFT, m.score_shift);

  // Context-independent models: HMM p and triphone record p belong to phone p; each triphone
  // record lists its states and, as transition ids, its HMM's cost slots.
  std::size_t list_at = 0;
  auto record = [&](std::size_t r, int32_t hmm_index, const std::vector<int32_t>& states) {
    w.put(tri, r, trvd::AcTriphone{static_cast<int32_t>(list_at), static_cast<int32_t>(list_at), hmm_index});
    for (std::size_t j = 0; j < states.size(); ++j) {
      w.put(sid, list_at + j, static_cast<uint16_t>(states[j]));
      w.put(tid, list_at + j, static_cast<uint16_t>(cost_base[hmm_index] + j));
    }
    list_at += states.size();
  };
  for (std::size_t p = 0; p < P; ++p) {
    const Phone& ph = m.phones[p];
    w.put(hmm, p, trvd::AcHmm{static_cast<uint16_t>(ph.states.size()), static_cast<uint16_t>(cost_base[p])});
    for (std::size_t j = 0; j < ph.states.size(); ++j) {
      w.put(exit, cost_base[p] + j, ph.exit_cost[j]);
      w.put(self, cost_base[p] + j, ph.self_cost[j]);
    }
    record(p, static_cast<int32_t>(p), ph.states);
  }
  for (std::size_t j = 0; j < own.size(); ++j) record(P + j, m.tris[own[j]].centre, m.tris[own[j]].states);

  // States in id order, their Gaussians one after another.
  int32_t next_gauss = 0;
  for (int32_t s = 0; s < state_count; ++s) {
    auto it = m.states.find(s);
    const std::size_t n = it == m.states.end() ? 0 : it->second.size();
    w.put(st, s, trvd::AcState{static_cast<uint16_t>(n), 0, next_gauss});
    for (std::size_t g = 0; g < n; ++g) {
      trvd::AcGauss rec{};
      rec.qconst = it->second[g].qconst;
      std::memcpy(rec.mean, it->second[g].mean.data(), sizeof rec.mean);
      std::memcpy(rec.prec, it->second[g].prec.data(), sizeof rec.prec);
      w.put(gauss, static_cast<std::size_t>(next_gauss) + g, rec);
    }
    next_gauss += static_cast<int32_t>(n);
  }
  for (int32_t d = 0; d < trvd::FEATURE_DIMS; ++d) {
    w.put(mant, d, m.mantissa[d]);
    w.put(shifts, d, m.scale_shift[d]);
  }

  // Phone table: count, names, then the map; every context of a centre without a triphone of
  // its own backs off to the centre's model.
  w.put(phone + trvd::AC_PHONE_COUNT_AT, 0, static_cast<int32_t>(P));
  for (std::size_t p = 0; p < P; ++p) {
    for (std::size_t b = 0; b < m.phones[p].name.size(); ++b) {
      w.put(phone + trvd::AC_PHONE_NAMES_AT + trvd::PHONE_NAME_BYTES * p, b, m.phones[p].name[b]);
    }
  }
  const std::size_t map = phone + trvd::AC_PHONE_NAMES_AT + trvd::PHONE_NAME_BYTES * P;
  for (std::size_t l = 0; l < P; ++l) {
    for (std::size_t c = 0; c < P; ++c) {
      for (std::size_t r = 0; r < P; ++r) {
        w.put(map, trvd::map_index(l, c, r), static_cast<int32_t>(c));
      }
    }
  }
  for (std::size_t k = 0; k < m.tris.size(); ++k) {
    const Triphone& t = m.tris[k];
    w.put(map, trvd::map_index(t.left, t.centre, t.right), tri_record[k]);
  }
  return w.take();
}

std::vector<uint8_t> write_model_file(const Model& m, std::string_view desc_text) {
  std::vector<uint8_t> blob = write_blob(m);
  std::vector<uint8_t> out(kModelHeadBytes, 0);
  std::memcpy(out.data(), kModelMagic, 4);
  trvd::wr(out.data(), 1, kModelVersion);
  trvd::wr(out.data(), 2, static_cast<int32_t>(blob.size()));
  unsigned int len = 0;
  EVP_Digest(desc_text.data(), desc_text.size(), out.data() + 12, &len, EVP_sha256(), nullptr);
  out.insert(out.end(), blob.begin(), blob.end());
  return out;
}

}  // namespace acblob
