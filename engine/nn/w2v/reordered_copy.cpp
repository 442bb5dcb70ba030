/*
 * Builds the reordered copy's file image and decides whether an existing copy may be used. Writing
 * lists the tensors, lays out the header, digests the data, patches the digest into the header
 * text and passes the pieces on by pointer. Checking compares the tag stored then with the
 * caller's present one.
 */
#include "engine/nn/w2v/reordered_copy.h"

#include <cstdint>

#include "engine/nn/w2v/data_digest.h"
#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "platform/win/sysinfo.h"

namespace w2v {

const char* const k_reordered_layout = "vek-w2v-reordered 1";
const char* const k_reordered_bytes = ".reordered";
const char* const k_reordered_md = ".layout";

std::string reordered_copy_path(const std::string& staged_copy) { return staged_copy + ".reordered"; }

std::string reordered_copy_tag(const dnnl_api& api) {
  const int isa = api.effective_isa ? static_cast<int>(api.effective_isa()) : -1;
  return win::CpuBrand() + "; " + api.note + "; instruction set " + std::to_string(isa);
}

bool write_reordered_copy(const std::string& path, const xfmr::safetensors_file& staged,
                          const std::set<std::string>& dropped, const std::vector<reordered_product>& products,
                          const std::string& tag, std::string* error) {
  std::vector<staged_tensor> tensors;
  // from[i] points at the bytes of tensors[i], so the two are always pushed together. The pointers
  // are borrowed from staged and products, which must live until the write ends.
  std::vector<const void*> from;
  for (const auto& [name, t] : staged.tensors()) {
    if (dropped.count(name)) continue;
    tensors.push_back({name, t.dtype, t.shape, name, nullptr});
    from.push_back(staged.data(t));
  }
  for (const reordered_product& p : products) {
    tensors.push_back({p.name + k_reordered_bytes, "U8", {static_cast<std::int64_t>(p.size)}, p.name, nullptr});
    from.push_back(p.bytes);
    tensors.push_back({p.name + k_reordered_md, "U8", {static_cast<std::int64_t>(sizeof p.layout)}, p.name, nullptr});
    from.push_back(&p.layout);
  }
  const auto sha = staged.metadata().find("source.sha256");
  staged_header h = lay_out_staged(
      tensors, {{"vek.layout", k_reordered_layout},
                {"source.sha256", sha == staged.metadata().end() ? std::string() : sha->second},
                {"reordered.for", tag}});
  // The data region in order, each tensor's padding to the next boundary zeros, its digest taken
  // before the header that carries it is written.
  static const unsigned char zeros[64] = {};
  std::vector<std::pair<const void*, std::size_t>> data;
  for (std::size_t i = 0; i < tensors.size(); ++i) {
    const std::size_t n = tensors[i].bytes();
    // A tensor of 100 bytes at 0 with the next at 128 gets 28 zeros; a gap must not exceed the 64
    // that zeros holds.
    const std::size_t end = i + 1 < tensors.size() ? h.begin[i + 1] : h.data_bytes;
    data.push_back({from[i], n});
    if (end > h.begin[i] + n) data.push_back({zeros, end - h.begin[i] - n});
  }
  data_digest digest;
  for (const auto& [p, n] : data) digest.add(p, n);
  const std::string hex = digest.hex();
  // The file puts eight length bytes before the text, hence the - 8. As many characters go in as
  // come out, so the header's size and the tensors' offsets stay true.
  h.text.replace(h.digest_at - 8, hex.size(), hex);
  unsigned char length[8];
  // Little-endian, as safetensors requires: a header of 300 bytes gives 44, 1 and six zeros.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(h.text.size()) >> (8 * i));
  std::vector<std::pair<const void*, std::size_t>> pieces = {{length, 8}, {h.text.data(), h.text.size()}};
  pieces.insert(pieces.end(), data.begin(), data.end());
  return write_staged_pieces(path, pieces, error);
}

bool reordered_copy_fits(const xfmr::safetensors_file& copy, const std::string& digest, const std::string& source_sha256,
                         const std::string& tag, std::string* why) {
  if (!staged_copy_fits(copy, digest, source_sha256, why, k_reordered_layout)) return false;
  const auto made = copy.metadata().find("reordered.for");
  const std::string made_for = made == copy.metadata().end() ? std::string("(none)") : made->second;
  if (made_for != tag) {
    *why = "it was made for " + made_for + ", not " + tag;
    return false;
  }
  return true;
}

}  // namespace w2v
