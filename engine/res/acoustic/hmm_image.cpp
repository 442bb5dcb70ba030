/*
 * Turns the file form of an HMM set into a single block of linked records, and copies, merges,
 * re-links, sorts and searches such sets. Layouts are written as passes over a placer: a first run
 * without a block counts the bytes, a second run makes the same requests against a block of that
 * size and fills it. Both runs must therefore ask for the same pieces in the same order. Pair rows
 * and phone names live in their own allocations beside the block. The binary searches need tables
 * that are already in order.
 */
#include "engine/res/acoustic/hmm_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace sres {

// The head is the start of the block that holds the records, so freeing it releases them too; they
// must not be freed one by one. The regression tree pointer is not followed.
void free_hmm_image(hmm_set_head* set) {
  if (!set) return;
  std::free(set->pairs);
  std::free(set->phone_names);
  std::free(set);
}

// Binary search by strcmp, so the table must be ascending by name, the order sort_range produces.
// Among equal names whichever is probed first is returned.
hmm_def* FindHMMInSet(const hmm_set_head* set, const char* name) {
  if (!set || !set->hmms || set->hmm_count == 0 || !name) return nullptr;
  int lo = 0, hi = static_cast<int>(set->hmm_count) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int cmp = std::strcmp(set->hmms[mid]->name, name);
    if (cmp == 0) return set->hmms[mid];
    if (cmp < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

namespace hmm_image {

namespace {

// Blocks from this size on ask the kernel for huge pages: a model's image or blob is tens of
// megabytes, and taking it in 4 KiB pages costs one fault per page when it is first written.
constexpr std::size_t k_huge_from = std::size_t{4} << 20;

void advise_huge(void* p, std::size_t n, std::size_t from = k_huge_from) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (n < from) return;
  const std::size_t page = 4096;
  // madvise needs a page-aligned start, and rounding inwards keeps the hint off neighbouring
  // memory: 0x3000 bytes at 0x1010 advise 0x2000 up to 0x4000.
  const auto lo = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
  const auto hi = (reinterpret_cast<std::uintptr_t>(p) + n) / page * page;
  if (hi > lo) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);  // a hint: failure is harmless
#else
  (void)p;
  (void)n;
  (void)from;
#endif
}

// aligned_alloc wants a multiple of the alignment, and an empty request must still give a real
// block: 0 becomes 16 and 17 becomes 32.
std::size_t rounded_size(std::size_t n) { return (std::max<std::size_t>(n, 16) + 15) / 16 * 16; }

}  // namespace

void* alloc_block(std::size_t n) {
  const std::size_t rounded = rounded_size(n);
  // calloc leaves memory that is already zero (fresh pages) untouched, where a memset would fault
  // every page in before the image is written.
  void* p = std::calloc(1, rounded);
  // The vectors in an image are laid out for 16-byte alignment, which holds only if the block
  // itself starts on such a boundary. The replacement block has to be cleared by hand because
  // aligned_alloc does not do it.
  if (p && reinterpret_cast<std::uintptr_t>(p) % 16 != 0) {
    std::free(p);
    p = std::aligned_alloc(16, rounded);
    if (p) std::memset(p, 0, rounded);
  }
  if (p) advise_huge(p, rounded);
  return p;
}

// The contents are indeterminate, so the caller must write every byte it later reads.
void* alloc_raw_block(std::size_t n) {
  // A block of some megabytes starts on a huge-page boundary, so that all of it can be taken in
  // huge pages (and there is nothing to clear first).
  constexpr std::size_t huge = std::size_t{2} << 20;
  const bool large = n >= huge;
  // Large sizes are rounded up to whole 2 MiB units, so 3 MiB takes 4 MiB.
  const std::size_t rounded = large ? (n + huge - 1) / huge * huge : rounded_size(n);
  void* p = std::aligned_alloc(large ? huge : 16, rounded);
  // The lower threshold is passed explicitly; with the default of 4 MiB a block of 2 MiB would get
  // no advice.
  if (p && large) advise_huge(p, rounded, huge);
  return p;
}

namespace {

// Copies bytes instead of casting the pointer, since a position in the file image need not be
// aligned for T.
template <class T>
T read_at(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Reads the full width whatever the name's length, so the caller must have checked that many
// bytes. A name filling the whole field loses its last character to the terminator that strcmp
// later relies on.
void copy_name(char* to, std::size_t width, const unsigned char* from) {
  std::memcpy(to, from, width);
  to[width - 1] = '\0';
}

void clear_state_work(hmm_state* st) {
  st->occupancy = 0.0f;
  st->occupancy_n = 0;
}

// Working pointers are dropped, not relocated, when an image moves; the new set starts without
// them.
void clear_mix_work(hmm_mix* mx) {
  mx->cluster = nullptr;
  mx->stats = nullptr;
  mx->reg_class = 0;
}

// The file image as it is walked: a position and the bytes left behind it.
struct file_walk {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos = 0;
  // Subtracting avoids the wrap that pos + n could suffer with a huge n. It relies on pos never
  // exceeding size, which is why each advance of pos follows a check.
  bool has(std::size_t n) const { return n <= size - pos; }
  const unsigned char* here() const { return data + pos; }
  template <class T>
  T at(std::size_t off) const {
    return read_at<T>(data + pos + off);
  }
};

int damaged(const char* what, std::size_t pos) {
  log_error("hmm_res::LoadHMMSetFromImage | damaged image at byte %zu: %s; nothing kept.", pos, what);
  return scom::ret_code(scom::ec::res_data_conflict);
}

// One pass over the file image: checks every record against the bytes left and, when the placer
// has a block, lays the memory form out in it.
int convert_pass(const unsigned char* data, std::size_t size, int packed, placer& out, std::uint32_t* state_count) {
  namespace f = hmm_file;
  file_walk in{data, size};
  if (!in.has(4)) return damaged("no header", 0);
  const std::uint32_t hs = in.at<std::uint32_t>(0);
  // Once the header is known to reach head_size and to fit the data, the fixed header fields can
  // be read without further checks. A longer header is accepted and its extra bytes are skipped.
  if (hs < f::head_size || hs > size) return damaged("header size", 0);
  const std::uint32_t count = in.at<std::uint32_t>(f::h_hmm_count);
  auto* head = out.record<hmm_set_head>();
  if (head) {
    head->size = sizeof(hmm_set_head);
    copy_name(head->name, sizeof head->name, in.here() + f::h_name);
    std::memcpy(head->kept_a, in.here() + f::h_kept_a, sizeof head->kept_a);
    head->hmm_count = count;
    head->kept_b = in.at<std::uint32_t>(f::h_kept_b);
    head->vec_size = in.at<std::uint32_t>(f::h_vec_size);
    std::memcpy(head->kept_c, in.here() + f::h_kept_c, sizeof head->kept_c);
  }
  in.pos = hs;
  // Dividing the bytes left by the slot size keeps a huge count from overflowing a product, and
  // bounds the table before the placer is asked for it.
  if (count > (size - in.pos) / f::slot) return damaged("HMM count", in.pos);
  // The file's pointer slots are stepped over unread; the links are built anew from the order of
  // the records.
  in.pos += std::size_t{f::slot} * count;
  hmm_def** table = out.pointers<hmm_def>(count);
  if (head) head->hmms = table;
  const std::size_t vector_bytes = sizeof(float) * static_cast<std::size_t>(packed);
  // Runs on across HMMs, so state ids number the states of the whole set in file order.
  std::uint32_t state_id = 0;
  for (std::uint32_t h = 0; h < count; ++h) {
    if (!in.has(f::hmm_size) || in.at<std::uint32_t>(0) != f::hmm_size) return damaged("HMM record", in.pos);
    const std::uint32_t n = in.at<std::uint32_t>(f::m_state_count);
    // Has to precede the sizes derived from n: the matrix is n by n, but just n - 2 states emit
    // and have records. A 5-state HMM brings 25 floats and 3 state slots.
    if (n < static_cast<std::uint32_t>(k_min_states) || n > static_cast<std::uint32_t>(k_max_states))
      return damaged("state count", in.pos);
    auto* hmm = out.record<hmm_def>();
    if (hmm) {
      hmm->size = sizeof(hmm_def);
      copy_name(hmm->name, sizeof hmm->name, in.here() + f::m_name);
      hmm->id = in.at<std::int32_t>(f::m_id);
      hmm->state_count = n;
      hmm->kept = in.at<std::int32_t>(f::m_kept);
      table[h] = hmm;
    }
    in.pos += f::hmm_size;
    const std::size_t matrix = sizeof(float) * n * n;
    if (!in.has(matrix + f::slot * (n - 2))) return damaged("transition matrix", in.pos);
    // Requested outside the null check, like every piece here, so that the counting run reserves
    // it as well.
    float* transp = out.floats(std::size_t{n} * n, 4);
    if (transp) std::memcpy(transp, in.here(), matrix);
    in.pos += matrix + f::slot * (n - 2);
    hmm_state** states = out.pointers<hmm_state>(n - 2);
    if (hmm) {
      hmm->transp = transp;
      hmm->states = states;
    }
    for (std::uint32_t s = 0; s + 2 < n; ++s, ++state_id) {
      if (!in.has(f::state_size) || in.at<std::uint32_t>(0) != f::state_size) return damaged("state record", in.pos);
      const std::uint32_t m = in.at<std::uint32_t>(f::s_mix_count);
      auto* st = out.record<hmm_state>();
      if (st) {
        st->size = sizeof(hmm_state);
        st->mix_count = m;
        st->id = static_cast<std::int32_t>(state_id);
        st->kept_a = in.at<std::int32_t>(f::s_kept_a);
        st->kept_b = in.at<std::int32_t>(f::s_kept_b);
        st->self_loop = in.at<float>(f::s_self);
        st->forward = in.at<float>(f::s_forward);
        states[s] = st;
      }
      in.pos += f::state_size;
      if (m > (size - in.pos) / f::slot) return damaged("mixture count", in.pos);
      in.pos += std::size_t{f::slot} * m;
      hmm_mix** mixes = out.pointers<hmm_mix>(m);
      if (st) st->mixes = mixes;
      for (std::uint32_t x = 0; x < m; ++x) {
        // Mixture records vary in length, up to max_mix_pad bytes beyond the basic size, and the
        // stored size says where the vectors begin. With fewer than 4 bytes left the size reads as
        // 0 and is refused.
        const std::uint32_t xs = in.has(4) ? in.at<std::uint32_t>(0) : 0;
        if (xs < f::mix_size || xs > f::mix_size + f::max_mix_pad || !in.has(xs)) return damaged("mixture record", in.pos);
        auto* mx = out.record<hmm_mix>();
        if (mx) {
          mx->size = sizeof(hmm_mix);
          mx->term = in.at<float>(f::x_term);
          mx->gconst = in.at<float>(f::x_gconst);
          mx->qconst = in.at<float>(f::x_qconst);
          mx->flag = in.at<std::uint8_t>(f::x_flag);
          mixes[x] = mx;
        }
        in.pos += xs;
        if (!in.has(2 * vector_bytes)) return damaged("mixture vectors", in.pos);
        // The file holds the mean directly followed by the inverse variance; in memory each starts
        // on its own 16-byte boundary, so there may be a gap between them.
        float* mean = out.floats(static_cast<std::size_t>(packed), 16);
        float* ivar = out.floats(static_cast<std::size_t>(packed), 16);
        if (mx) {
          std::memcpy(mean, in.here(), vector_bytes);
          std::memcpy(ivar, in.here() + vector_bytes, vector_bytes);
          mx->mean = mean;
          mx->ivar = ivar;
        }
        in.pos += 2 * vector_bytes;
      }
    }
    // Tested after each HMM, so the counting run refuses an oversized set before any block is
    // taken. It also keeps the final size within the 32-bit result.
    if (out.used() > k_max_image_bytes) return damaged("memory form over 48 MiB", in.pos);
  }
  if (state_count) *state_count = state_id;
  return 0;
}

// Rounds x up to the next offset with the given remainder modulo 16: 50 with residue 8 gives 56.
// The residue must be below 16 or the loop would not end.
std::size_t align_congruent(std::size_t x, std::size_t residue) {
  while (x % 16 != residue) ++x;
  return x;
}

}  // namespace

// The counting run does the checking, so damaged data is refused before memory is taken. On
// failure out is null while used and states are left unwritten.
int convert_file_image(const unsigned char* data, std::size_t size, int packed, hmm_set_head** out,
                       std::int32_t* used, std::uint32_t* states) {
  *out = nullptr;
  if (!data || packed <= 0) return damaged("no vector size", 0);
  placer count;
  int rc = convert_pass(data, size, packed, count, nullptr);
  if (rc != 0) return rc;
  // The block must come zeroed: the filling run does not write the head's pairs, phone names or
  // regression tree, nor the working fields of states and mixtures.
  auto* block = static_cast<unsigned char*>(alloc_block(count.used()));
  if (!block) return scom::ret_code(scom::ec::fail);
  placer place(block);
  rc = convert_pass(data, size, packed, place, states);
  if (rc != 0) {
    std::free(block);
    return rc;
  }
  *out = reinterpret_cast<hmm_set_head*>(block);
  *used = static_cast<std::int32_t>(place.used());
  return 0;
}

// Names are resolved through FindHMMInSet, so the HMM table must be sorted before this is called.
// A row whose name is not found stays in the table with a null HMM. Rows the set already had are
// forgotten, not freed.
int read_pairs(const unsigned char* data, std::size_t size, std::uint32_t count, hmm_set_head* set) {
  namespace f = hmm_file;
  set->pairs = nullptr;
  set->pair_count = 0;
  if (count == 0) return 0;
  if (!data || count > size / f::pair_size) return damaged("pair table past the data", size);
  auto* rows = static_cast<hmm_dict_pair*>(std::calloc(count, sizeof(hmm_dict_pair)));
  if (!rows) return scom::ret_code(scom::ec::fail);
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* p = data + std::size_t{f::pair_size} * i;
    rows[i].id = read_at<std::int32_t>(p + f::p_id);
    copy_name(rows[i].name, sizeof rows[i].name, p + f::p_name);
    rows[i].hmm = FindHMMInSet(set, rows[i].name);
  }
  set->pairs = rows;
  set->pair_count = count;
  return 0;
}

// The copied rows still point to the HMMs of the source; relocate, relocate_sequential and
// copy_skeleton each redirect them afterwards.
hmm_dict_pair* copy_pairs(const hmm_set_head* set) {
  if (!set || !set->pairs || set->pair_count == 0) return nullptr;
  auto* rows = static_cast<hmm_dict_pair*>(std::malloc(sizeof(hmm_dict_pair) * set->pair_count));
  if (rows) std::memcpy(rows, set->pairs, sizeof(hmm_dict_pair) * set->pair_count);
  return rows;
}

// For a set whose bytes are already in their new place but whose links still hold old addresses;
// move maps an old address to its new one. Without with_states the state pointers are moved but
// the state records, and the mixtures behind them, are left alone.
void relocate(hmm_set_head* set, bool with_states, const mover& move) {
  if (!set) return;
  auto mv = [&move](auto* p) { return p ? static_cast<decltype(p)>(move(p)) : p; };
  // The table follows the head directly in every image, so its place is computed instead of being
  // moved.
  auto* table = reinterpret_cast<hmm_def**>(reinterpret_cast<unsigned char*>(set) + sizeof(hmm_set_head));
  set->hmms = table;
  std::unordered_set<hmm_state*> seen;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    hmm_def* hmm = table[h] = mv(table[h]);
    if (!hmm) continue;
    hmm->flag = 0;
    hmm->states = mv(hmm->states);
    hmm->transp = mv(hmm->transp);
    const std::uint32_t emitting = hmm->state_count >= 2 ? hmm->state_count - 2 : 0;
    for (std::uint32_t s = 0; s < emitting && hmm->states; ++s) {
      hmm_state* st = hmm->states[s] = mv(hmm->states[s]);
      // HMMs may share a state. Each slot's pointer is moved, but the record behind it only once:
      // a second visit would pass mixture pointers that are already new through move again.
      if (!with_states || !st || !seen.insert(st).second) continue;
      clear_state_work(st);
      st->mixes = mv(st->mixes);
      for (std::uint32_t x = 0; x < st->mix_count && st->mixes; ++x) {
        hmm_mix* mx = st->mixes[x] = mv(st->mixes[x]);
        if (!mx) continue;
        mx->mean = mv(mx->mean);
        mx->ivar = mv(mx->ivar);
        clear_mix_work(mx);
      }
    }
  }
  if (set->pairs && set->pair_count) {
    // The set gets its own rows; the earlier ones are neither changed nor freed. If the copy
    // fails, the count drops to 0 along with the pointer.
    hmm_dict_pair* rows = copy_pairs(set);
    for (std::uint32_t i = 0; rows && i < set->pair_count; ++i) rows[i].hmm = mv(rows[i].hmm);
    set->pairs = rows;
    if (!rows) set->pair_count = 0;
  }
}

// Rebuilds the links from the layout alone by repeating the placer requests of convert_pass,
// without following an old pointer. That works only for an image in that exact layout, with no
// shared states and the same packed size; any change to the order or alignment there has to be
// made here too.
void relocate_sequential(hmm_set_head* set, int packed) {
  if (!set) return;
  placer p(reinterpret_cast<unsigned char*>(set));
  p.record<hmm_set_head>();
  hmm_def** table = p.pointers<hmm_def>(set->hmm_count);
  std::map<const hmm_def*, hmm_def*> moved;
  set->hmms = table;
  std::int32_t state_id = 0;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    auto* hmm = p.record<hmm_def>();
    // The old address must be noted before the slot is overwritten, because the pair rows below
    // still name their HMMs by it.
    moved[table[h]] = hmm;
    table[h] = hmm;
    hmm->flag = 0;
    // These are the limits convert_pass accepts, so a converted image passes unchanged.
    const std::uint32_t n = std::clamp<std::uint32_t>(hmm->state_count, k_min_states, k_max_states);
    hmm->transp = p.floats(std::size_t{n} * n, 4);
    hmm->states = p.pointers<hmm_state>(n - 2);
    for (std::uint32_t s = 0; s + 2 < n; ++s) {
      auto* st = hmm->states[s] = p.record<hmm_state>();
      st->id = state_id++;
      clear_state_work(st);
      st->mixes = p.pointers<hmm_mix>(st->mix_count);
      for (std::uint32_t x = 0; x < st->mix_count; ++x) {
        auto* mx = st->mixes[x] = p.record<hmm_mix>();
        mx->mean = p.floats(static_cast<std::size_t>(packed), 16);
        mx->ivar = p.floats(static_cast<std::size_t>(packed), 16);
        clear_mix_work(mx);
      }
    }
  }
  if (set->pairs && set->pair_count) {
    hmm_dict_pair* rows = copy_pairs(set);
    for (std::uint32_t i = 0; rows && i < set->pair_count; ++i) {
      const auto at = moved.find(rows[i].hmm);
      rows[i].hmm = at == moved.end() ? nullptr : at->second;
    }
    set->pairs = rows;
    if (!rows) set->pair_count = 0;
  }
}

// Lists a state shared by several HMMs once, in the order of first meeting: by HMM, then by slot.
std::vector<hmm_state*> distinct_states(const hmm_set_head* set) {
  std::vector<hmm_state*> out;
  if (!set || !set->hmms) return out;
  std::unordered_set<hmm_state*> seen;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    const hmm_def* hmm = set->hmms[h];
    if (!hmm || !hmm->states) continue;
    for (std::uint32_t s = 0; s + 2 < hmm->state_count; ++s)
      if (hmm->states[s] && seen.insert(hmm->states[s]).second) out.push_back(hmm->states[s]);
  }
  return out;
}

namespace {

// Lays a skeleton out (and copies into it when the placer has a block).
void skeleton_pass(const hmm_set_head* src, bool shared_states, placer& p) {
  auto* head = p.record<hmm_set_head>();
  hmm_def** table = p.pointers<hmm_def>(src->hmm_count);
  if (head) {
    std::memcpy(head, src, sizeof(hmm_set_head));
    head->hmms = table;
    // The byte copy took over the source's pointers. They are cleared so that freeing the skeleton
    // does not release rows and names the source still owns.
    head->pairs = nullptr;
    head->pair_count = 0;
    head->phone_names = nullptr;
    head->reg_tree = nullptr;
  }
  std::map<const hmm_state*, hmm_state*> copied;
  for (std::uint32_t h = 0; h < src->hmm_count; ++h) {
    const hmm_def* from = src->hmms[h];
    const std::uint32_t emitting = from->state_count >= 2 ? from->state_count - 2 : 0;
    auto* hmm = p.record<hmm_def>();
    // With shared states the matrix stays that of the source, which must then outlive the copy;
    // otherwise each HMM gets its own.
    float* transp = shared_states ? from->transp : p.floats(std::size_t{from->state_count} * from->state_count, 4);
    hmm_state** states = p.pointers<hmm_state>(emitting);
    if (hmm) {
      std::memcpy(hmm, from, sizeof(hmm_def));
      if (transp != from->transp)
        std::memcpy(transp, from->transp, sizeof(float) * from->state_count * from->state_count);
      hmm->transp = transp;
      hmm->states = states;
      table[h] = hmm;
    }
    for (std::uint32_t s = 0; s < emitting; ++s) {
      const hmm_state* st = from->states[s];
      // Two HMMs using the same 3 states need 3 records when sharing is kept and 6 when it is not,
      // as every slot then gets a fresh one. In the counting run the mapped values are null, but
      // the keys alone give the right count.
      auto at = shared_states ? copied.find(st) : copied.end();
      if (at == copied.end()) {
        auto* to = p.record<hmm_state>();
        // Copies the mixture pointer as it is, so the skeleton's states lead to the source's
        // mixtures.
        if (to) std::memcpy(to, st, sizeof(hmm_state));
        at = copied.insert_or_assign(st, to).first;
      }
      if (states) states[s] = at->second;
    }
  }
}

}  // namespace

std::size_t skeleton_size(const hmm_set_head* set, bool shared_states) {
  if (!set || !set->hmms) return 0;
  placer count;
  skeleton_pass(set, shared_states, count);
  return count.used();
}

hmm_set_head* copy_skeleton(const hmm_set_head* set, bool shared_states) {
  const std::size_t size = skeleton_size(set, shared_states);
  if (size == 0) return nullptr;
  auto* block = static_cast<unsigned char*>(alloc_block(size));
  if (!block) return nullptr;
  placer place(block);
  skeleton_pass(set, shared_states, place);
  auto* head = reinterpret_cast<hmm_set_head*>(block);
  if (set->phone_names && set->phone_count) {
    head->phone_names = static_cast<char(*)[k_phone_name_bytes]>(std::malloc(std::size_t{k_phone_name_bytes} * set->phone_count));
    if (head->phone_names) std::memcpy(head->phone_names, set->phone_names, std::size_t{k_phone_name_bytes} * set->phone_count);
  }
  // Pair rows lead to the copied HMM of the same id.
  if (set->pairs && set->pair_count) {
    std::map<std::int32_t, hmm_def*> by_id;
    // emplace keeps the first HMM when an id occurs twice.
    for (std::uint32_t h = 0; h < head->hmm_count; ++h) by_id.emplace(head->hmms[h]->id, head->hmms[h]);
    head->pairs = copy_pairs(set);
    head->pair_count = head->pairs ? set->pair_count : 0;
    for (std::uint32_t i = 0; i < head->pair_count; ++i) {
      const auto at = by_id.find(head->pairs[i].id);
      head->pairs[i].hmm = at == by_id.end() ? nullptr : at->second;
    }
  }
  return head;
}

// Joins two images as one head, both tables, then the two bodies. Everything in the head but the
// count and the cleared pointers comes from a. State ids are not renumbered, and the joined table
// is a's order followed by b's, so it needs sorting before a search by name.
hmm_set_head* merge(const hmm_set_head* a, std::int32_t a_size, const hmm_set_head* b, std::int32_t b_size,
                    std::int32_t* size) {
  const std::size_t hs = sizeof(hmm_set_head);
  const std::size_t na = a->hmm_count, nb = b->hmm_count;
  const std::size_t a_from = hs + 8 * na, b_from = hs + 8 * nb;
  const std::size_t a_len = static_cast<std::size_t>(a_size) - a_from, b_len = static_cast<std::size_t>(b_size) - b_from;
  // Each body keeps the remainder modulo 16 it had in its source; shifted otherwise, its vectors
  // would lose their 16-byte alignment.
  const std::size_t a_at = align_congruent(hs + 8 * (na + nb), a_from % 16);
  const std::size_t b_at = align_congruent(a_at + a_len, b_from % 16);
  const std::size_t total = b_at + b_len;
  if (total > 0x7FFFFFFF) return nullptr;
  auto* block = static_cast<unsigned char*>(alloc_block(total));
  if (!block) return nullptr;
  auto* head = reinterpret_cast<hmm_set_head*>(block);
  std::memcpy(head, a, hs);
  head->hmm_count = static_cast<std::uint32_t>(na + nb);
  head->reg_tree = nullptr;
  head->pairs = nullptr;
  head->pair_count = 0;
  head->phone_names = nullptr;
  auto* table = reinterpret_cast<hmm_def**>(block + hs);
  std::memcpy(table, reinterpret_cast<const unsigned char*>(a) + hs, 8 * na);
  std::memcpy(table + na, reinterpret_cast<const unsigned char*>(b) + hs, 8 * nb);
  std::memcpy(block + a_at, reinterpret_cast<const unsigned char*>(a) + a_from, a_len);
  std::memcpy(block + b_at, reinterpret_cast<const unsigned char*>(b) + b_from, b_len);
  const auto a_lo = reinterpret_cast<std::uintptr_t>(a) + a_from, a_hi = reinterpret_cast<std::uintptr_t>(a) + a_size;
  const auto b_lo = reinterpret_cast<std::uintptr_t>(b) + b_from, b_hi = reinterpret_cast<std::uintptr_t>(b) + b_size;
  const auto base = reinterpret_cast<std::uintptr_t>(block);
  // A pointer 64 bytes into a's body lands 64 bytes past a_at, and likewise for b. Addresses
  // outside both bodies are left unchanged.
  relocate(head, true, [&](void* p) -> void* {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    if (v >= a_lo && v < a_hi) return reinterpret_cast<void*>(v - a_lo + base + a_at);
    if (v >= b_lo && v < b_hi) return reinterpret_cast<void*>(v - b_lo + base + b_at);
    return p;
  });
  *size = static_cast<std::int32_t>(total);
  return head;
}

// Takes the median of the first, middle and last name as pivot, which keeps sorted input from
// splitting badly. The names c, a, b are first put in order as a, b, c; b is parked at the end,
// then swapped back to index 1, which is returned. Names equal to the pivot end up on its right.
int partition(hmm_def** t, int lo, int hi) {
  auto less = [](const hmm_def* x, const hmm_def* y) { return std::strcmp(x->name, y->name) < 0; };
  const int mid = lo + (hi - lo) / 2;
  if (less(t[mid], t[lo])) std::swap(t[mid], t[lo]);
  if (less(t[hi], t[lo])) std::swap(t[hi], t[lo]);
  if (less(t[hi], t[mid])) std::swap(t[hi], t[mid]);
  std::swap(t[mid], t[hi]);
  hmm_def* pivot = t[hi];
  int store = lo;
  for (int i = lo; i < hi; ++i)
    if (less(t[i], pivot)) std::swap(t[i], t[store++]);
  std::swap(t[store], t[hi]);
  return store;
}

// Both bounds are inclusive, so an empty table is passed as 0 and -1. Equal names may change their
// relative order.
void sort_range(hmm_def** t, int lo, int hi) {
  // The smaller side recurses, the larger one loops: the depth stays logarithmic.
  while (lo < hi) {
    const int p = partition(t, lo, hi);
    if (p - lo < hi - p) {
      sort_range(t, lo, p - 1);
      lo = p + 1;
    } else {
      sort_range(t, p + 1, hi);
      hi = p - 1;
    }
  }
}

// Returns a row index, or -1. The rows must ascend by id, as the first test also takes the end
// rows for the smallest and largest id.
int find_pair_by_id(std::int32_t id, std::uint32_t count, const hmm_dict_pair* pairs) {
  if (!pairs || count == 0 || id < pairs[0].id || id > pairs[count - 1].id) return -1;
  int lo = 0, hi = static_cast<int>(count) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (pairs[mid].id == id) return mid;
    if (pairs[mid].id < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

int find_phone_name(std::uint32_t count, const char (*names)[k_phone_name_bytes], const char* name) {
  if (!names || !name || count == 0) return -1;
  int lo = 0, hi = static_cast<int>(count) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    // The comparison stops at the field width, so a name that fills its field without a terminator
    // is still compared correctly.
    const int cmp = std::strncmp(names[mid], name, k_phone_name_bytes);
    if (cmp == 0) return mid;
    if (cmp < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

}  // namespace hmm_image
}  // namespace sres
