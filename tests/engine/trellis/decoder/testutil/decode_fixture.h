#pragma once
// Test fixtures of the decoder: a small acoustic model (sil and eight phones, three states, two
// Gaussians per state far apart), a twenty-word dictionary over it, forward and backward
// trigram models from a few sentences, resources built through libTrellisres.so, decoder
// records and utterances sampled along word sequences.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/trellis/trellis_api.h"
#include "engine/trellis/trvd_types.h"
#include "tools/acblob/acblob.h"
#include "tools/trvd_testkit/trvd_testkit.h"

namespace decode_fixture {

inline const std::vector<std::string>& phones() {
  static const std::vector<std::string> p = {"A", "B", "D", "E", "K", "O", "S", "T", "sil"};
  return p;
}
constexpr int kStates = 3;
constexpr int kSil = 8;

inline const std::map<std::string, std::string>& words() {
  static const std::map<std::string, std::string> w = {
      {"a", "A"},         {"bad", "B A D"},   {"bat", "B A T"},   {"bed", "B E D"},   {"best", "B E S T"},
      {"boast", "B O S T"}, {"cab", "K A B"}, {"cask", "K A S K"}, {"cod", "K O D"},  {"coat", "K O T"},
      {"dab", "D A B"},   {"desk", "D E S K"}, {"dose", "D O S"}, {"oak", "O K"},     {"odd", "O D"},
      {"sad", "S A D"},   {"sob", "S O B"},   {"stab", "S T A B"}, {"tab", "T A B"},  {"test", "T E S T"}};
  return w;
}

inline std::string dict_text() {
  std::string s;
  for (const auto& [w, p] : words()) s += w + " " + p + "\n";
  return s;
}

inline const std::vector<std::vector<std::string>>& sentences() {
  static const std::vector<std::vector<std::string>> s = {
      {"test", "desk"}, {"bad", "cod"},  {"sad", "boast"}, {"best", "cask"}, {"a", "desk"},     {"a", "test"},
      {"odd", "oak"},   {"stab", "tab"}, {"cab", "dose"},  {"bed", "coat"},  {"sob", "bat"},    {"dab", "test"},
      {"test", "bed"},  {"desk", "a"},   {"bad", "a", "cab"}, {"best", "test"}, {"oak", "desk"}, {"cod", "sad"},
      {"bat", "dab"},   {"coat", "sob"}, {"dose", "odd"},  {"tab", "stab"}, {"boast", "bad"}, {"cask", "best"}};
  return s;
}

inline std::string arpa(bool backward) {
  std::vector<std::vector<std::string>> tokens;
  for (const auto& s : sentences()) tokens.push_back(trvd_testkit::wrap(s, backward));
  return trvd_testkit::arpa_from_sentences(tokens);
}

// The model: states far apart. Its blurred twin has the same means and wide variances, so that
// its decodes hesitate between words and their lattices branch.
inline acblob::Model parse(const std::string& desc) {
  acblob::Model out;
  std::string error;
  acblob::parse_desc(desc, &out, &error);
  return out;
}
inline const acblob::Model& model() {
  static const acblob::Model m = parse(trvd_testkit::ci_model_desc(phones(), kStates, 2, 12, 7));
  return m;
}
inline const acblob::Model& blurred_model() {
  static const acblob::Model m = parse(trvd_testkit::ci_model_desc(phones(), kStates, 2, 12, 7, 0.15));
  return m;
}

// The resources of the fixture, built once per test program through libTrellisres.so.
inline trvd_testkit::Resources& resources() {
  static trvd_testkit::Resources* r =
      new trvd_testkit::Resources(VEK_ENGINE_HOME "/bin", acblob::write_blob(model()), dict_text(), arpa(false), arpa(true));
  return *r;
}
inline trvd_testkit::Resources& blurred_resources() {
  static trvd_testkit::Resources* r = new trvd_testkit::Resources(VEK_ENGINE_HOME "/bin", acblob::write_blob(blurred_model()),
                                                                  dict_text(), arpa(false), arpa(true));
  return *r;
}

// A zero-filled, 16-byte aligned record.
struct RecordDeleter {
  void operator()(trvd_inst* r) const { std::free(r); }
};
using Record = std::unique_ptr<trvd_inst, RecordDeleter>;
inline Record new_record() {
  void* p = std::aligned_alloc(alignof(trvd_inst), sizeof(trvd_inst));
  std::memset(p, 0, sizeof(trvd_inst));
  return Record(static_cast<trvd_inst*>(p));
}

// A record through TrellisInitialize, the resource fields, TrellisAlloc and (when `start`)
// TrellisStart (the linked exports); `close_record` stops it when running and takes it down.
inline Record open_record(trvd_testkit::Resources& res, bool start = true) {
  Record rec = new_record();
  EXPECT_EQ(TrellisInitialize(rec.get()), 0);
  res.assign(rec.get());
  EXPECT_EQ(TrellisAlloc(rec.get()), 0);
  if (start) {
    EXPECT_EQ(TrellisStart(rec.get()), 0);
  }
  return rec;
}
inline void close_record(trvd_inst* r) {
  TrellisStop(r);
  EXPECT_EQ(TrellisFree(r), 0);
  EXPECT_EQ(TrellisUninitialize(r), 0);
}

inline int32_t phone_id(const std::string& name) {
  for (std::size_t i = 0; i < phones().size(); ++i) {
    if (phones()[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// An utterance "sil w1 ... wn sil": `sil_frames` and `word_frames` frames per state.
struct Sampled {
  std::vector<acblob::Frame> frames;
  std::vector<int32_t> word_end;  // last frame of the leading silence, then of each word
};
inline Sampled sample(const std::vector<std::string>& ws, uint32_t seed = 1, int sil_frames = 5, int word_frames = 4,
                      const acblob::Model& m = model()) {
  std::vector<int32_t> ids{kSil};
  std::vector<int32_t> per_state{sil_frames};
  std::vector<std::size_t> word_last_phone{0};
  for (const std::string& w : ws) {
    const std::string& prn = words().at(w);
    for (std::size_t i = 0; i < prn.size();) {
      const std::size_t sp = prn.find(' ', i);
      const std::string ph = prn.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
      ids.push_back(phone_id(ph));
      per_state.push_back(word_frames);
      i = sp == std::string::npos ? prn.size() : sp + 1;
    }
    word_last_phone.push_back(ids.size() - 1);
  }
  ids.push_back(kSil);
  per_state.push_back(sil_frames);
  trvd_testkit::Utterance u;
  trvd_testkit::sample_phones(m, ids, kStates, per_state, seed, &u);
  Sampled out;
  out.frames = u.frames;
  for (std::size_t k : word_last_phone) out.word_end.push_back(u.phone_end[k]);
  return out;
}

}  // namespace decode_fixture
