/*
 * Checks a packed acoustic model and offers it in two forms: pointer views into the blob itself,
 * and a separately allocated HMM set with floating-point parameters. The two mapping functions
 * turn head words into pointers after range checks and copy no table. derive_set reads and checks
 * what it needs into a plan, then runs build twice over that plan, first to measure and then to
 * fill one block. lower_filler_constants edits the blob behind the extended view in place. The
 * views and the set's triphone map point into the blob, so it must outlive them.
 */
#include "engine/res/acoustic/ac_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_image.h"

namespace sres::ac_model {

namespace {

int refuse(const char* what) {
  log_error("hmm_res | decoder acoustic model refused: %s.", what);
  return scom::ret_code(scom::ec::res_data_conflict);
}

// Reads of a blob: every position is checked to lie inside it first.
struct blob_view {
  const unsigned char* base;
  std::int64_t size;

  // Gives the byte offset of element `index` of a table, or false when any byte of it would lie
  // outside. Dividing the remaining size by `each` avoids an overflowing product for a huge index.
  // With size 100, a table at 20 and 8-byte elements, index 9 gives offset 92 and passes; index 10
  // gives 100 and fails the last test.
  bool inside(const void* table, std::int64_t index, std::int64_t each, std::int64_t* offset) const {
    if (!base || !table || index < 0) return false;
    const auto t = reinterpret_cast<std::uintptr_t>(table), b = reinterpret_cast<std::uintptr_t>(base);
    if (t < b || t - b > static_cast<std::uint64_t>(size)) return false;
    const std::int64_t at = static_cast<std::int64_t>(t - b);
    if (index > (size - at) / each) return false;
    const std::int64_t off = at + index * each;
    if (off > size - each) return false;
    *offset = off;
    return true;
  }
  template <class T>
  bool read(const void* table, std::int64_t index, T* out) const {
    std::int64_t off = 0;
    if (!inside(table, index, sizeof(T), &off)) return false;
    // Copying the bytes lets a record sit at any alignment in the blob.
    std::memcpy(out, base + off, sizeof(T));
    return true;
  }
};

blob_view view_of(const trvd::AcModel& m) {
  // A model without a blob gets size 0 and a null base, so every read through the view fails.
  return blob_view{static_cast<const unsigned char*>(m.blob), m.blob ? m.blob_size : 0};
}

bool span_inside(std::int64_t offset, std::int64_t bytes, std::int64_t size) {
  // Subtracting from size instead of adding offset and bytes keeps the test free of overflow. An
  // empty span at the very end passes: offset 100 with 0 bytes in a size of 100.
  return offset >= 0 && bytes >= 0 && offset <= size && bytes <= size - offset;
}

// Tables this resource reads: they lie behind the head.
constexpr int k_read_tables[] = {trvd::AW_HMM,      trvd::AW_EXIT_COST,      trvd::AW_SELF_COST,
                                 trvd::AW_TRIPHONE, trvd::AW_STATE_ID,       trvd::AW_STATE,
                                 trvd::AW_GAUSS,    trvd::AW_SCALE_MANTISSA, trvd::AW_SCALE_SHIFT,
                                 trvd::AW_PHONE_DATA};

// Head words of the extended form that hold table offsets. Word 27 is a table here, while
// map_model takes its word 27 as the state count.
bool ex_word_relocated(int w) { return (w >= 0 && w <= 8) || w == 12 || (w >= 16 && w <= 27); }

}  // namespace

// Builds the view and the phone table from one blob. Both outputs are written only after the last
// check, so a refusal leaves them as they were. The checks run in order of dependence: head words
// first, then the phone count they lead to, then the name and triphone tables sized by that count.
int map_model(const void* blob, std::uint32_t size, int current_dim, trvd::AcModel* model, trvd::AcPhoneTable* phones) {
  if (!blob || size < static_cast<std::uint32_t>(trvd::AC_HEAD_BYTES)) return refuse("shorter than its 32-word head");
  if (size > 0x7FFFFFFFu) return refuse("larger than 2 GiB");
  const auto* b = static_cast<const unsigned char*>(blob);
  const std::int64_t n = size;
  std::int32_t w[trvd::AW_COUNT];
  std::memcpy(w, b, sizeof w);
  // Table offsets may equal the blob's size at this point, which allows an empty table at the end.
  // The tables read by this code face the stricter test that follows.
  for (int k = 0; k < trvd::AW_COUNT; ++k)
    if (trvd::ac_word_relocated(k) && !span_inside(w[k], 0, n)) return refuse("a table offset outside the blob");
  for (int k : k_read_tables)
    if (w[k] < trvd::AC_HEAD_BYTES || w[k] >= n) return refuse("a table inside the head or at the blob's end");
  const std::int64_t pd = w[trvd::AW_PHONE_DATA];
  if (!span_inside(pd, trvd::AC_PHONE_NAMES_AT, n)) return refuse("phone table past the blob");
  const std::int32_t count = trvd::rd_at<std::int32_t>(b, static_cast<std::size_t>(pd + trvd::AC_PHONE_COUNT_AT));
  if (count < 1 || count > k_wide_dim) return refuse("phone count outside 1-228");
  const std::int64_t names = pd + trvd::AC_PHONE_NAMES_AT;
  if (!span_inside(names, std::int64_t{k_phone_name_bytes} * count, n)) return refuse("phone names past the blob");
  // Later code runs strlen and strcmp on these names, so each needs its zero byte within its own
  // field.
  for (std::int32_t p = 0; p < count; ++p)
    if (!std::memchr(b + names + std::int64_t{k_phone_name_bytes} * p, 0, k_phone_name_bytes))
      return refuse("a phone name without its terminator");
  const std::int64_t dim = phone_dim_for(count, current_dim);
  // One more than the index of the last triple (count-1, count-1, count-1), not the full cube of
  // dim. For 3 phones and dim 4 that is (2*4+2)*4+3 = 43 entries, so the unused tail of the table
  // need not be present.
  const std::int64_t entries = ((count - 1) * dim + (count - 1)) * dim + count;
  const std::int64_t map = names + std::int64_t{k_phone_name_bytes} * count;
  if (!span_inside(map, 4 * entries, n)) return refuse("triphone table past the blob");
  const std::int32_t states = w[trvd::AW_STATE_COUNT];
  if (states < 0 || states > k_state_table_size) return refuse("state count outside 0-10000");
  if (!span_inside(w[trvd::AW_STATE], std::int64_t{8} * states, n)) return refuse("state table past the blob");
  if (!span_inside(w[trvd::AW_SCALE_MANTISSA], 4 * trvd::FEATURE_DIMS, n) ||
      !span_inside(w[trvd::AW_SCALE_SHIFT], 2 * trvd::FEATURE_DIMS, n))
    return refuse("feature scale past the blob");

  auto at = [b, &w](int k) { return static_cast<const void*>(b + w[k]); };
  trvd::AcModel m{};
  m.hmm = static_cast<const trvd::AcHmm*>(at(0));
  m.exit_cost = static_cast<const std::uint16_t*>(at(1));
  m.self_cost = static_cast<const std::uint16_t*>(at(2));
  m.table3 = at(3);
  m.triphone = static_cast<const trvd::AcTriphone*>(at(4));
  m.state_id = static_cast<const std::uint16_t*>(at(5));
  m.trans_id = static_cast<const std::uint16_t*>(at(6));
  m.state = static_cast<const trvd::AcState*>(at(7));
  m.table8 = at(8);
  m.blob = blob;
  m.blob_size = static_cast<std::int32_t>(size);
  m.gauss = static_cast<const trvd::AcGauss*>(at(12));
  m.table16 = at(16);
  m.table17 = at(17);
  m.table18 = at(18);
  m.table19 = at(19);
  m.table20 = at(20);
  m.table21 = at(21);
  m.table22 = at(22);
  m.scale_mantissa = static_cast<const std::int32_t*>(at(23));
  m.table24 = at(24);
  m.scale_shift = static_cast<const std::int16_t*>(at(25));
  m.phone_data = b + w[26];
  m.state_count = w[27];
  m.value28 = w[28];
  m.value29 = w[29];
  m.value30 = w[30];
  m.score_shift = w[31];
  *model = m;
  phones->phone_count = count;
  phones->tri_map = reinterpret_cast<const std::int32_t*>(b + map);
  phones->names = reinterpret_cast<const char(*)[trvd::PHONE_NAME_BYTES]>(b + names);
  return 0;
}

// Widens the 32-bit head into pointer-sized slots, with offsets turned into addresses. Words below
// 28 that are not offsets are not copied; slots 9 and 10 are then set to the blob's address and
// size, which lower_filler_constants uses for its range checks.
int map_model_ex(const void* blob, std::uint32_t size, ac_model_ex* out) {
  if (!blob || size < 4u * ac_model_ex::k_words) return refuse("shorter than its 290-word head");
  if (size > 0x7FFFFFFFu) return refuse("larger than 2 GiB");
  const auto* b = static_cast<const unsigned char*>(blob);
  ac_model_ex v{};
  for (int k = 0; k < ac_model_ex::k_words; ++k) {
    const std::int32_t word = trvd::rd<std::int32_t>(b, static_cast<std::size_t>(k));
    if (ex_word_relocated(k)) {
      if (!span_inside(word, 0, size)) return refuse("a table offset outside the blob");
      v.slot[k] = reinterpret_cast<std::uintptr_t>(b + word);
    } else if (k >= 28) {
      // The signed step in between keeps negative values: a word of -1 becomes a slot of all ones,
      // which reads back as -1.
      v.slot[k] = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(word));
    }
  }
  v.slot[9] = reinterpret_cast<std::uintptr_t>(blob);
  v.slot[10] = size;
  v.slot[290] = 0;
  *out = v;
  return 0;
}

// Writes one scale per dimension, mantissa times two to the minus shift, times a factor by
// dimension group. At most 43 values are written whatever n is, and a dimension whose entries
// cannot be read gets 0, which read_plan later refuses if a state has Gaussians.
void feature_scale(const trvd::AcModel& model, float* out, int n) {
  if (!out) return;
  const blob_view v = view_of(model);
  static constexpr float k_tail[] = {1.0f, 10.0f, 100.0f, 1.0f};
  for (int d = 0; d < std::min(n, 43); ++d) {
    std::int32_t mant = 0;
    std::int16_t shift = 0;
    if (!v.read(model.scale_mantissa, d, &mant) || !v.read(model.scale_shift, d, &shift)) {
      out[d] = 0.0f;
      continue;
    }
    const float factor = d < 13 ? 1.0f : d < 26 ? 10.0f : d < 39 ? 100.0f : k_tail[d - 39];
    // Only the low byte of the shift counts. For d = 13, a mantissa of 3 and a shift of 1 give
    // 1.5, and the factor 10 makes it 15.
    out[d] = static_cast<float>(std::ldexp(static_cast<double>(mant), -(shift & 0xFF))) * factor;
  }
}

namespace {

// What the set needs of the model, read and checked before anything is built.
struct phone_model {
  int n = 0;  // emitting states
  std::vector<std::uint16_t> self, exit;
};
struct hmm_plan {
  int centre = 0;
  // position i-1 is unused
  std::int64_t first_position = -1;
  std::vector<std::uint16_t> states;
};
struct state_plan {
  std::uint16_t gaussians = 0;
  std::int32_t first = 0;
};

// Everything build needs beyond the Gaussian values and the names. Its index checks are finished
// before any block is allocated, so build has no failure path and takes the same layout decisions
// in both runs.
struct plan {
  int P = 0, dim = 0, packed = 0, vec = 0;
  double C = 0;
  std::vector<float> scale;
  std::vector<phone_model> models;
  std::vector<hmm_plan> hmms;
  std::vector<state_plan> states;
};

double gauss_constant() {
  // ln((2 pi)^39), the power by repeated squaring in extended precision.
  long double base = 2.0L * 3.14159265358979323846264338327950288L, acc = 1.0L;
  // 39 is 32+4+2+1, so four of the six rounds multiply into acc.
  for (unsigned e = 39; e; e >>= 1) {
    if (e & 1) acc *= base;
    base *= base;
  }
  return static_cast<double>(std::log(acc));
}

// The precision factor is in 64ths and is squared after scaling: u = 128 with s = 0.5 gives x = 1
// and a result of 1.
float inverse_variance(std::uint16_t u, float s) {
  const float x = static_cast<float>(u) * s / 64.0f;
  return x * x;
}

// Expects dim, vec and scale to be filled in already; it fills the rest of the plan. Models come
// first, then the HMM count, the triphone records and their states, and last the Gaussians, since
// each step checks indexes against counts found before it.
int read_plan(const trvd::AcModel& m, const trvd::AcPhoneTable& ph, plan& pl) {
  const blob_view v = view_of(m);
  const int P = pl.P = ph.phone_count;
  if (P < 1 || !ph.names || !ph.tri_map) return refuse("no phone table");
  for (int p = 1; p < P; ++p) {
    // The order must be strict, so two equal names are refused as well.
    if (std::strncmp(ph.names[p], ph.names[p - 1], k_phone_name_bytes) <= 0) {
      log_error("acmodel.or is error, the monophones were not sorted!");
      return -1;
    }
  }
  pl.models.resize(P);
  for (int p = 0; p < P; ++p) {
    trvd::AcHmm h{};
    if (!v.read(m.hmm, p, &h)) return refuse("HMM table past the blob");
    if (h.state_count < 1 || h.state_count > k_max_emitting) return refuse("a phone model with 0 or more than 6 states");
    phone_model& pm = pl.models[p];
    pm.n = h.state_count;
    pm.self.resize(pm.n);
    pm.exit.resize(pm.n);
    for (int i = 0; i < pm.n; ++i)
      if (!v.read(m.self_cost, std::int64_t{h.cost_base} + i, &pm.self[i]) ||
          !v.read(m.exit_cost, std::int64_t{h.cost_base} + i, &pm.exit[i]))
        return refuse("cost tables past the blob");
  }
  // HMM count: one more than the largest triphone-table entry over the phones.
  const std::int64_t N = pl.dim;
  auto entry = [&](std::int64_t l, std::int64_t c, std::int64_t r, std::int32_t* e) {
    return v.read(ph.tri_map, (l * N + c) * N + r, e);
  };
  // Starting at 1 keeps at least one HMM even when every entry is negative. The sum is done in 64
  // bits, so the largest 32-bit entry does not wrap.
  std::int64_t H = 1;
  for (std::int64_t l = 0; l < P; ++l)
    for (std::int64_t c = 0; c < P; ++c)
      for (std::int64_t r = 0; r < P; ++r) {
        std::int32_t e = -1;
        if (!entry(l, c, r, &e)) return refuse("triphone table past the blob");
        H = std::max<std::int64_t>(H, std::int64_t{e} + 1);
      }
  // Bounds H by what the blob could hold before the vectors are sized from it, so a wild table
  // entry cannot request a huge allocation.
  if (H > v.size / static_cast<std::int64_t>(sizeof(trvd::AcTriphone))) return refuse("triphone records past the blob");
  pl.hmms.resize(static_cast<std::size_t>(H));
  std::vector<trvd::AcTriphone> records(static_cast<std::size_t>(H));
  for (std::int64_t h = 0; h < H; ++h) {
    if (!v.read(m.triphone, h, &records[h])) return refuse("triphone records past the blob");
    if (records[h].hmm < 0 || records[h].hmm >= P) return refuse("a triphone record of a model outside the phone table");
    pl.hmms[h].centre = records[h].hmm;
  }
  // The first position of each HMM whose centre is the HMM's own model names it.
  for (std::int64_t l = 0; l < P; ++l)
    for (std::int64_t c = 0; c < P; ++c)
      for (std::int64_t r = 0; r < P; ++r) {
        std::int32_t e = -1;
        entry(l, c, r, &e);
        // A negative entry means the triple has no HMM.
        if (e < 0) continue;
        hmm_plan& hp = pl.hmms[e];
        // The packed position is taken apart again in build. With N = 4, the triple (2, 1, 3) is
        // stored as (2*4+1)*4+3 = 39; there 39/16 gives l = 2 and 39%4 gives r = 3.
        if (hp.first_position < 0 && hp.centre == c) hp.first_position = (l * N + c) * N + r;
      }
  const std::int32_t S = m.state_count;
  if (S < 0 || S > k_state_table_size) return refuse("state count outside 0-10000");
  for (std::int64_t h = 0; h < H; ++h) {
    hmm_plan& hp = pl.hmms[h];
    hp.states.resize(pl.models[hp.centre].n);
    for (std::size_t i = 0; i < hp.states.size(); ++i) {
      if (!v.read(m.state_id, std::int64_t{records[h].state_base} + static_cast<std::int64_t>(i), &hp.states[i]))
        return refuse("state-id list past the blob");
      // build uses these ids directly as indexes into its state list, so they have to be below S.
      if (hp.states[i] >= S) return refuse("a state id not below the state count");
    }
  }
  pl.states.resize(S);
  std::int64_t total = 0;
  std::int64_t gauss_off = 0;
  v.inside(m.gauss, 0, 1, &gauss_off);
  const std::int64_t capacity = (v.size - gauss_off) / static_cast<std::int64_t>(sizeof(trvd::AcGauss));
  // A precision factor u >= 1 gives a positive inverse variance exactly when factor 1 does (the
  // product grows with u), so the scale is checked once per dimension and each Gaussian only for
  // a factor of 0.
  bool scale_ok = true;
  for (int j = 0; j < pl.vec; ++j) scale_ok = scale_ok && inverse_variance(1, pl.scale[j]) > 0.0f;
  for (std::int32_t k = 0; k < S; ++k) {
    trvd::AcState st{};
    if (!v.read(m.state, k, &st)) return refuse("state table past the blob");
    pl.states[k] = state_plan{st.gauss_count, st.first_gauss};
    total += st.gauss_count;
    // The total counts a Gaussian once for each state that names it, because build lays out a
    // separate copy per state. Limiting it to the table's capacity also limits the size of the
    // set.
    if (total > capacity) return refuse("the states name more Gaussians than the table holds");
    for (int g = 0; g < st.gauss_count; ++g) {
      std::int64_t at = 0;
      if (!v.inside(m.gauss, std::int64_t{st.first_gauss} + g, sizeof(trvd::AcGauss), &at))
        return refuse("a Gaussian index past the table");
      std::uint16_t prec[trvd::FEATURE_DIMS];
      std::memcpy(prec, v.base + at + offsetof(trvd::AcGauss, prec), sizeof prec);
      bool zero = !scale_ok;
      for (int j = 0; j < pl.vec; ++j) zero = zero || prec[j] == 0;
      // A zero precision would give an inverse variance of 0, whose logarithm is minus infinity
      // and would spoil gconst and term.
      if (zero) return refuse("a precision of 0 in a used dimension");
    }
  }
  return 0;
}

// "l-c+r" into a field of `width` bytes, cut and terminated as snprintf would (tens of thousands
// of names in a large model: snprintf was a noticeable part of the load).
void triphone_name(char* to, std::size_t width, const char* l, const char* c, const char* r) {
  std::size_t at = 0;
  auto put = [&](const char* s, std::size_t n) {
    // One byte is held back for the terminator. With width 8, the parts ab, cde and fg give
    // ab-cde+, because no room is left when fg is reached.
    const std::size_t room = width - 1 - at;
    const std::size_t k = n < room ? n : room;
    std::memcpy(to + at, s, k);
    at += k;
  };
  put(l, std::strlen(l));
  put("-", 1);
  put(c, std::strlen(c));
  put("+", 1);
  put(r, std::strlen(r));
  to[at] = '\0';
}

// Lays the set out (and fills it when the placer has a block).
void build(const trvd::AcModel& m, const trvd::AcPhoneTable& ph, const plan& pl, const char* name, hmm_image::placer& p,
           std::vector<hmm_state*>* states_out) {
  const blob_view v = view_of(m);
  // Both runs must ask the placer for the same pieces in the same order, or the measured size
  // would not fit the filled one. That is why each `if (!w) continue` comes after the requests of
  // its loop round, and why a new request belongs before it.
  const bool w = p.writing();
  auto* head = p.record<hmm_set_head>();
  hmm_def** table = p.pointers<hmm_def>(pl.hmms.size());
  if (w) {
    head->size = sizeof(hmm_set_head);
    std::snprintf(head->name, sizeof head->name, "%s", name ? name : "");
    head->hmm_count = static_cast<std::uint32_t>(pl.hmms.size());
    head->hmms = table;
    head->vec_size = static_cast<std::uint32_t>(pl.vec);
    head->phone_count = static_cast<std::uint32_t>(pl.P);
    head->tri_map = ph.tri_map;
  }
  // Transition matrices, one per phone model.
  std::vector<float*> matrix(pl.P);
  for (int c = 0; c < pl.P; ++c) {
    const phone_model& pm = pl.models[c];
    // Two extra states, entry and exit, enclose the emitting ones. A model with 3 emitting states
    // has a 5 by 5 matrix.
    const int side = pm.n + 2;
    float* t = matrix[c] = p.floats(static_cast<std::size_t>(side) * side, 4);
    if (!w) continue;
    std::fill(t, t + side * side, k_log_zero);
    // Log probability 0 is certainty: the entry state goes to the first emitting state and nowhere
    // else.
    t[1] = 0.0f;
    for (int i = 1; i <= pm.n; ++i) {
      // Costs are negative logs in 256ths, so a cost of 256 becomes -1.0. In a 5 by 5 matrix,
      // state 1 fills cells 6 and 7, and state 3 fills 18 and 19, the latter leading to the exit
      // state.
      t[i * side + i] = -static_cast<float>(pm.self[i - 1]) / 256.0f;
      t[i * side + i + 1] = -static_cast<float>(pm.exit[i - 1]) / 256.0f;
    }
  }
  // States by id, each with its Gaussians.
  std::vector<hmm_state*> states(pl.states.size());
  for (std::size_t k = 0; k < pl.states.size(); ++k) {
    const state_plan& sp = pl.states[k];
    auto* st = states[k] = p.record<hmm_state>();
    hmm_mix** mixes = p.pointers<hmm_mix>(sp.gaussians);
    if (w) {
      st->size = sizeof(hmm_state);
      st->mix_count = sp.gaussians;
      st->id = static_cast<std::int32_t>(k);
      st->mixes = mixes;
    }
    for (int g = 0; g < sp.gaussians; ++g) {
      auto* mx = p.record<hmm_mix>();
      float* mean = p.floats(static_cast<std::size_t>(pl.packed), 16);
      float* ivar = p.floats(static_cast<std::size_t>(pl.packed), 16);
      if (!w) continue;
      trvd::AcGauss ga{};
      // The result needs no test, since read_plan has already checked this same index.
      v.read(m.gauss, std::int64_t{sp.first} + g, &ga);
      // The log of the precisions' product, taken over groups of up to 8 (one log per group
      // instead of one per dimension was most of the derivation's time for a large model). A
      // group of values within 1e±30 stays far inside a double's range; others go alone.
      for (int j = 0; j < pl.vec; ++j) {
        ivar[j] = inverse_variance(ga.prec[j], pl.scale[j]);
        mean[j] = static_cast<float>(ga.mean[j]) / (pl.scale[j] * 16384.0f);
      }
      double log_ivar = 0.0;
      double group = 1.0;
      int in_group = 0;
      for (int j = 0; j < pl.vec; ++j) {
        const double x = ivar[j];
        // Written as a negated range so that a NaN would also take the separate path and stay out
        // of the group.
        if (!(x > 1e-30 && x < 1e30)) {
          log_ivar += std::log(x);
          continue;
        }
        group *= x;
        if (++in_group == 8) {
          log_ivar += std::log(group);
          group = 1.0;
          in_group = 0;
        }
      }
      // Closes the last, partly filled group: 39 grouped values make four full groups and leave 7
      // here.
      if (in_group > 0) log_ivar += std::log(group);
      mx->size = sizeof(hmm_mix);
      mx->mean = mean;
      mx->ivar = ivar;
      mx->qconst = static_cast<float>(ga.qconst);
      mx->gconst = static_cast<float>(pl.C - log_ivar);
      // Half the sum of the stored constant, kept in 1024ths, and the normalising constant. A
      // qconst of 2048 adds 2.0 before the halving.
      mx->term = static_cast<float>((static_cast<double>(ga.qconst) / 1024.0 + (pl.C - log_ivar)) / 2.0);
      mixes[g] = mx;
    }
  }
  if (w && states_out) *states_out = states;
  // HMMs, one per physical triphone model.
  const std::int64_t N = pl.dim;
  for (std::size_t h = 0; h < pl.hmms.size(); ++h) {
    const hmm_plan& hp = pl.hmms[h];
    const phone_model& pm = pl.models[hp.centre];
    auto* hmm = p.record<hmm_def>();
    hmm_state** sa = p.pointers<hmm_state>(hp.states.size());
    if (!w) continue;
    table[h] = hmm;
    hmm->size = sizeof(hmm_def);
    hmm->id = static_cast<std::int32_t>(h);
    hmm->state_count = static_cast<std::uint32_t>(pm.n + 2);
    hmm->states = sa;
    // HMMs with the same centre phone share one matrix, so a change through one of them shows in
    // all.
    hmm->transp = matrix[hp.centre];
    const char* centre = ph.names[hp.centre];
    static const char* const k_bare[] = {"fil", "sil", "speech", "nonspeech", "sp"};
    // These centres are named without context; the others get the left-centre+right form from the
    // first position that read_plan found.
    const bool bare = std::any_of(std::begin(k_bare), std::end(k_bare), [&](const char* b) { return std::strcmp(b, centre) == 0; });
    if (bare) {
      std::snprintf(hmm->name, sizeof hmm->name, "%s", centre);
    } else if (hp.first_position >= 0) {
      const std::int64_t l = hp.first_position / (N * N), r = hp.first_position % N;
      triphone_name(hmm->name, sizeof hmm->name, ph.names[l], centre, ph.names[r]);
    }
    for (std::size_t i = 0; i < hp.states.size(); ++i) {
      // States are shared by pointer. One used by several HMMs keeps the forward and self-loop
      // values of the HMM laid out last.
      hmm_state* st = sa[i] = states[hp.states[i]];
      st->forward = -static_cast<float>(pm.exit[i]) / 256.0f;
      st->self_loop = -static_cast<float>(pm.self[i]) / 256.0f;
    }
  }
}

}  // namespace

// Clears `out` first, so each failure returns an empty set. On success the set's block and its
// phone-name table are two separate allocations, while tri_map still points into the model's blob.
int derive_set(const trvd::AcModel& model, const trvd::AcPhoneTable& phones, int phone_dim, int packed_size,
               int vec_size, const char* name, derived_set* out) {
  *out = derived_set{};
  if (vec_size <= 0 || vec_size > trvd::FEATURE_DIMS || packed_size < vec_size)
    return refuse("vector sizes outside the model's 40 dimensions");
  plan pl;
  pl.dim = phone_dim;
  pl.packed = packed_size;
  pl.vec = vec_size;
  pl.C = gauss_constant();
  pl.scale.assign(static_cast<std::size_t>(packed_size), 0.0f);
  // Has to run before read_plan, which tests these scales. Entries from vec_size up to packed_size
  // stay 0.
  feature_scale(model, pl.scale.data(), vec_size);
  int rc = read_plan(model, phones, pl);
  if (rc != 0) return rc;
  if (name && std::strlen(name) >= static_cast<std::size_t>(k_set_name_bytes))
    log_warning("hmm_res::LoadACModel2HMMSet | model path %s cut to %d characters.", name, k_set_name_bytes - 1);

  // A placer without a block only adds up sizes. The same plan then goes through build again with
  // real memory.
  hmm_image::placer count;
  build(model, phones, pl, name, count, nullptr);
  // The size is handed out as a signed 32-bit number, so a larger set could not be described.
  if (count.used() > 0x7FFFFFFF) return refuse("the HMM set would exceed 2 GiB");
  auto* block = static_cast<unsigned char*>(hmm_image::alloc_block(count.used()));
  auto* names = static_cast<char(*)[k_phone_name_bytes]>(std::malloc(std::size_t{k_phone_name_bytes} * pl.P));
  if (!block || !names) {
    // Either allocation may have succeeded alone; free accepts the null one.
    std::free(block);
    std::free(names);
    log_error("unsigned int hmm_res::LoadACModel2HMMSet() malloc data error!");
    return scom::ret_code(scom::ec::fail);
  }
  hmm_image::placer place(block);
  build(model, phones, pl, name, place, &out->states);
  auto* set = reinterpret_cast<hmm_set_head*>(block);
  std::memcpy(names, phones.names, std::size_t{k_phone_name_bytes} * pl.P);
  set->phone_names = names;
  out->set = set;
  out->size = static_cast<std::int32_t>(place.used());
  return 0;
}

// Follows fil_index through table 27 to a triphone record, its model, its states and their
// mixtures, and subtracts `amount` from the leading 32-bit word of each mixture record. The change
// is made in the blob itself, so that memory must be writable and other views of it see the new
// values.
bool lower_filler_constants(const ac_model_ex& model, std::int32_t fil_index, std::int32_t amount) {
  auto* base = reinterpret_cast<unsigned char*>(model.slot[9]);
  const blob_view v{base, static_cast<std::int64_t>(model.slot[10])};
  auto table = [&model](int k) { return reinterpret_cast<const void*>(model.slot[k]); };
  std::int32_t tri = 0;
  if (!v.read(table(27), fil_index, &tri)) return false;
  std::int64_t rec = 0;
  if (!v.inside(table(4), tri, k_ex_triphone_bytes, &rec)) return false;
  const std::int32_t state_base = trvd::rd_at<std::int32_t>(base, static_cast<std::size_t>(rec));
  const std::int32_t hmm_index = trvd::rd_at<std::int32_t>(base, static_cast<std::size_t>(rec) + 8);
  trvd::AcHmm h{};
  if (!v.read(table(0), hmm_index, &h)) return false;
  // Offsets are gathered first and nothing is written until all lookups have passed, so a false
  // return leaves the blob unchanged.
  std::vector<std::int64_t> constants;
  for (int i = 0; i < h.state_count; ++i) {
    std::uint16_t sid = 0;
    trvd::AcState st{};
    if (!v.read(table(5), std::int64_t{state_base} + i, &sid) || !v.read(table(7), sid, &st)) return false;
    for (int j = 0; j < st.gauss_count; ++j) {
      std::int64_t at = 0;
      if (!v.inside(table(12), std::int64_t{st.first_gauss} + j, k_ex_mix_bytes, &at)) return false;
      constants.push_back(at);
    }
  }
  for (std::int64_t at : constants) {
    std::int32_t c = trvd::rd_at<std::int32_t>(base, static_cast<std::size_t>(at));
    c -= amount;
    std::memcpy(base + at, &c, sizeof c);
  }
  return true;
}

}  // namespace sres::ac_model
