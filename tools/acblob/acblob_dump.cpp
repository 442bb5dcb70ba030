// acblob: a model written by acblob, back as a raw desc.
#include <cstring>
#include <map>
#include <tuple>

#include "engine/trellis/ac_view.h"
#include "tools/acblob/acblob.h"

namespace acblob {

namespace {

using trvd::rd;

// Returns false so that a check can report and leave in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

}  // namespace

// Takes a model file or a bare blob and writes the raw form of each desc line, which the parser
// stores without requantising. Lines come out in an order the parser accepts: dims before scale,
// phones before the triphones that name them. *out is set only on success.
bool dump_desc(const void* data, std::size_t size, std::string* out, std::string* error) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (size >= 4 && std::memcmp(bytes, kModelMagic, 4) == 0) {
    if (size < static_cast<std::size_t>(kModelHeadBytes)) return fail(error, "model file head is cut short");
    // The size must match exactly, so a file with a byte cut off or added is refused. Without the
    // magic the whole buffer is taken as a bare blob.
    const int32_t blob_size = rd<int32_t>(bytes, 2);
    if (blob_size < 0 || static_cast<std::size_t>(blob_size) != size - kModelHeadBytes) {
      return fail(error, "model file head names another blob size");
    }
    bytes += kModelHeadBytes;
    size -= kModelHeadBytes;
  }
  // Must precede the narrowing to int32_t in the load call.
  if (size > INT32_MAX) return fail(error, "blob too large");
  trvd::AcModel m{};
  trvd::AcPhoneTable ph{};
  if (trellisres::load_ac_mode(bytes, static_cast<int32_t>(size), &m, &ph) != 0) {
    return fail(error, "not an acoustic-model blob");
  }
  trellisres::AcView view(&m, &ph);
  const int32_t P = ph.phone_count;

  int32_t dims = 0;
  int32_t mant[trvd::FEATURE_DIMS] = {};
  int16_t shift[trvd::FEATURE_DIMS] = {};
  // Tells whether a table lies within the blob. A pointer before its start wraps to a huge offset
  // and fails the first test; comparing with size - at avoids a sum that could overflow.
  auto inside = [&](const void* table, std::size_t bytes_wanted) {
    const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(table) - bytes);
    return at <= size && bytes_wanted <= size - at;
  };
  if (!inside(m.scale_mantissa, 4 * trvd::FEATURE_DIMS) || !inside(m.scale_shift, 2 * trvd::FEATURE_DIMS)) {
    return fail(error, "scale tables run past the blob");
  }
  for (int32_t d = 0; d < trvd::FEATURE_DIMS; ++d) {
    mant[d] = rd<int32_t>(m.scale_mantissa, d);
    shift[d] = rd<int16_t>(m.scale_shift, d);
  }
  while (dims < trvd::FEATURE_DIMS && mant[dims] > 0) ++dims;
  // The count of leading positive mantissas is taken as dims. This works because the parser
  // refuses mantissas below 1 and entries beyond dims are 0.
  if (dims == 0) return fail(error, "no feature scale");

  std::string s = "# raw desc of an acoustic model\ndims " + std::to_string(dims) + "\nshift " +
                  std::to_string(m.score_shift) + "\nscale raw";
  for (int32_t d = 0; d < dims; ++d) s += " " + std::to_string(mant[d]) + " " + std::to_string(shift[d]);
  s += "\n";

  // Triphone record p is phone p's own model; later records are the triphones of the map.
  std::vector<uint16_t> hmm_states(P);
  for (int32_t p = 0; p < P; ++p) {
    trellisres::AcTriphoneModel cm{};
    if (!view.hmm(p, &cm.hmm)) return fail(error, "HMM table runs past the blob");
    const char* name = ph.names[p];
    s += "phone " + std::string(name, strnlen(name, trvd::PHONE_NAME_BYTES)) + " raw";
    // Kept for the triphone lines below, whose records list as many states as their centre phone
    // has.
    hmm_states[p] = cm.hmm.state_count;
    trvd::AcTriphone rec{};
    if (!inside(reinterpret_cast<const unsigned char*>(m.triphone) + 12 * static_cast<std::size_t>(p), 12)) {
      return fail(error, "triphone table runs past the blob");
    }
    rec = rd<trvd::AcTriphone>(m.triphone, p);
    // The phone line takes its state ids from this record and its costs from HMM p, so the two
    // must belong together.
    if (rec.hmm != p) return fail(error, "triphone record " + std::to_string(p) + " is not phone's own model");
    for (int32_t j = 0; j < cm.hmm.state_count; ++j) {
      uint16_t id = 0, self = 0, exit = 0;
      if (!view.state_id(rec, j, &id) || !view.self_cost(cm.hmm, j, &self) || !view.exit_cost(cm.hmm, j, &exit)) {
        return fail(error, "model tables run past the blob");
      }
      s += " " + std::to_string(id) + " " + std::to_string(self) + " " + std::to_string(exit);
    }
    s += "\n";
  }

  // Records from P on, each listed once for every context that holds it (a shared record), in
  // record order: the desc writes the same records back.
  std::map<int32_t, std::vector<std::tuple<int32_t, int32_t, int32_t>>> tri_of;
  for (int32_t l = 0; l < P; ++l) {
    for (int32_t c = 0; c < P; ++c) {
      for (int32_t r = 0; r < P; ++r) {
        const int32_t e = rd<int32_t>(ph.tri_map, trvd::map_index(l, c, r));
        // The context uses its centre's own model and needs no tri line. A triphone listed with
        // exactly those states ends here too.
        if (e == c) continue;
        // An entry below P other than c would be another phone's own model, or negative; a tri
        // line can express neither.
        if (e < P) return fail(error, "triphone map was not written by acblob");
        auto& at = tri_of[e];
        // Contexts may share a record only under one centre phone, which fixes the number of
        // states.
        if (!at.empty() && std::get<1>(at.front()) != c) return fail(error, "triphone map was not written by acblob");
        at.emplace_back(l, c, r);
      }
    }
  }
  // Records must run on from P without a gap, or parsing the desc would number them differently.
  // With P = 3, records 3 and 5 fail at 5, where 4 is expected.
  int32_t expect = P;
  for (const auto& [rec_index, positions] : tri_of) {
    if (rec_index != expect++) return fail(error, "triphone map was not written by acblob");
    if (!inside(reinterpret_cast<const unsigned char*>(m.triphone) + 12 * static_cast<std::size_t>(rec_index), 12)) {
      return fail(error, "triphone table runs past the blob");
    }
    const auto rec = rd<trvd::AcTriphone>(m.triphone, rec_index);
    std::string ids;
    for (int32_t j = 0; j < hmm_states[std::get<1>(positions.front())]; ++j) {
      uint16_t id = 0;
      if (!view.state_id(rec, j, &id)) return fail(error, "state-id list runs past the blob");
      ids += " " + std::to_string(id);
    }
    // The positions were gathered in ascending l, c, r, so contexts that share a record are listed
    // in phone order.
    for (const auto& [l, c, r] : positions) {
      s += "tri " + std::string(ph.names[l], strnlen(ph.names[l], 26)) + " " +
           std::string(ph.names[c], strnlen(ph.names[c], 26)) + " " +
           std::string(ph.names[r], strnlen(ph.names[r], 26)) + ids + "\n";
    }
  }

  for (int32_t st = 0; st < m.state_count; ++st) {
    const auto state = rd<trvd::AcState>(m.state, st);
    // The parser refuses a state line without Gaussians, so an unused id is left out.
    if (state.gauss_count == 0) continue;
    // The sign is tested first because the index goes into pointer arithmetic on the next line.
    if (state.first_gauss < 0 ||
        !inside(reinterpret_cast<const unsigned char*>(m.gauss) + sizeof(trvd::AcGauss) * state.first_gauss,
                sizeof(trvd::AcGauss) * state.gauss_count)) {
      return fail(error, "Gaussian table runs past the blob");
    }
    s += "state " + std::to_string(st) + " raw";
    for (int32_t g = 0; g < state.gauss_count; ++g) {
      const auto rec = rd<trvd::AcGauss>(m.gauss, static_cast<std::size_t>(state.first_gauss) + g);
      s += " " + std::to_string(rec.qconst);
      // Only the first dims entries are written, all means and then all scales, which is the group
      // of 1 + 2 * dims values that state_line() reads.
      for (int32_t d = 0; d < dims; ++d) s += " " + std::to_string(rec.mean[d]);
      for (int32_t d = 0; d < dims; ++d) s += " " + std::to_string(rec.prec[d]);
    }
    s += "\n";
  }
  *out = std::move(s);
  return true;
}

}  // namespace acblob
