/*
 * Builds a copy of the weights as one safetensors image with each tensor on a 64-byte boundary,
 * writes it to disk and judges whether an existing copy may be used. lay_out_staged() fixes the
 * header and offsets first, with a placeholder for the data's digest. build_staged_image() then
 * fills the tensors, hashes them and puts the digest in that place. staged_copy_fits() later
 * compares the layout name, source digest and data digest stored in the metadata.
 */
#include "engine/nn/w2v/staged_weights.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "engine/nn/w2v/data_digest.h"
#include "engine/nn/xfmr/safetensors_file.h"

namespace w2v {

// Written into each image's metadata by build_staged_image(). Changing this text makes copies with
// the old one fail when compared against the new.
const char* const k_staged_layout = "vek-w2v-staged 2";

namespace {

namespace fs = std::filesystem;

constexpr std::size_t k_align = 64;

// Rounds up to a multiple of 64: 0 stays 0, 64 stays 64 and 65 becomes 128.
std::size_t aligned(std::size_t n) { return (n + k_align - 1) / k_align * k_align; }

// The result names the copy's file, so a change to this hash would leave existing copies unfound
// under their old names.
std::uint64_t fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string failure(const std::string& what, const std::string& path) {
  return "the staged weights cannot be written (" + what + "): " + path;
}

// Writes all of n bytes; false with errno at a failure.
bool write_all(int fd, const unsigned char* p, std::size_t n) {
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (n) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

// An empty shape counts as one element, as the loop then leaves the element size unchanged.
std::size_t staged_tensor::bytes() const {
  std::size_t n = static_cast<std::size_t>(xfmr::safetensors_dtype_size(dtype));
  for (std::int64_t d : shape) n *= static_cast<std::size_t>(d);
  return n;
}

std::string staged_weights_path(const std::string& stage_folder, const std::string& model_key) {
  char name[40];
  // The name is always 32 characters: 4 for the prefix, 16 zero-padded hex digits and 12 for the
  // suffix.
  std::snprintf(name, sizeof name, "w2v-%016llx.safetensors", static_cast<unsigned long long>(fnv1a(model_key)));
  return (fs::path(stage_folder) / name).string();
}

staged_header lay_out_staged(const std::vector<staged_tensor>& tensors,
                             const std::vector<std::pair<std::string, std::string>>& metadata) {
  staged_header h;
  // As long as the real digest, so that writing the digest in later moves nothing in the header.
  const std::string placeholder(data_digest::k_hex_size, '0');
  h.text = "{\"__metadata__\":{";
  for (const auto& [key, value] : metadata) h.text += json_text(key) + ":" + json_text(value) + ",";
  h.text += "\"data.digest\":\"" + placeholder + "\"}";
  // Position in the file, not in the text: 8 for the length field, and 2 back over the closing
  // quote and brace. It must be taken before any tensor is appended.
  h.digest_at = 8 + h.text.size() - 2 - placeholder.size();
  h.begin.resize(tensors.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < tensors.size(); ++i) {
    const staged_tensor& t = tensors[i];
    std::string shape;
    for (std::int64_t d : t.shape) shape += (shape.empty() ? "" : ",") + std::to_string(d);
    h.begin[i] = at;
    h.text += "," + json_text(t.name) + ":{\"dtype\":" + json_text(t.dtype) + ",\"shape\":[" + shape +
              "],\"data_offsets\":[" + std::to_string(at) + "," + std::to_string(at + t.bytes()) + "]}";
    // A tensor of 40 bytes at 0 gets offsets [0, 40], and the next one begins at 64. The padding
    // belongs to no tensor.
    at = aligned(at + t.bytes());
  }
  h.text += "}";
  // Spaces after the closing brace are still valid JSON. A text of 300 bytes gets 12, so the data
  // begins at 8 + 312 = 320, a multiple of 64.
  h.text.append(aligned(8 + h.text.size()) - 8 - h.text.size(), ' ');
  h.data_bytes = at;
  return h;
}

bool build_staged_image(const std::vector<staged_tensor>& tensors, const std::string& source_sha256,
                        xfmr::anon_block* image, std::string* error) {
  const staged_header h = lay_out_staged(tensors, {{"vek.layout", k_staged_layout}, {"source.sha256", source_sha256}});
  const std::string& header = h.text;
  const std::size_t digest_at = h.digest_at, at = h.data_bytes;
  const std::vector<std::size_t>& begin = h.begin;
  const std::size_t data_start = 8 + header.size();
  if (!image->allocate(data_start + at)) {
    *error = "not enough memory to stage the weights (" + std::to_string(data_start + at) + " bytes)";
    return false;
  }
  unsigned char* p = image->data();
  // The header length goes in lowest byte first, byte by byte, whatever the machine's own order.
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(header.size()) >> (8 * i));
  std::memcpy(p + 8, header.data(), header.size());
  data_digest digest;
  std::size_t hashed = 0;
  for (std::size_t i = 0; i < tensors.size(); ++i) {
    const staged_tensor& t = tensors[i];
    unsigned char* to = p + data_start + begin[i];
    // Each tensor's source writes its bytes straight into the image, so no second buffer is
    // needed.
    t.fill(to);
    // Other dtypes are not examined for infinities or NaN.
    if (t.dtype == "F32") {
      const std::size_t n = t.bytes() / 4;
      for (std::size_t k = 0; k < n; ++k) {
        float v;
        std::memcpy(&v, to + 4 * k, 4);
        if (!std::isfinite(v)) {
          *error = "model.safetensors: tensor " + t.from + " holds a value that is not a finite number (element " +
                   std::to_string(k) + " of " + t.name + "); the weights are damaged";
          return false;
        }
      }
    }
    // The data region hashed in order, padding included, as the tensors are made.
    const std::size_t end = i + 1 < tensors.size() ? begin[i + 1] : at;
    digest.add(p + data_start + hashed, end - hashed);
    hashed = end;
  }
  const std::string hex = digest.hex();
  // The digest covers only the data region, so writing it into the header does not change what it
  // describes.
  std::memcpy(p + digest_at, hex.data(), hex.size());
  return true;
}

bool write_staged_image(const std::string& path, const xfmr::anon_block& image, std::string* error) {
  return write_staged_pieces(path, {{image.data(), image.size()}}, error);
}

bool write_staged_pieces(const std::string& path, const std::vector<std::pair<const void*, std::size_t>>& pieces,
                         std::string* error) {
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  // An error here is not reported by itself; the open below then fails and names the path.
  fs::create_directories(folder, ec);
  const std::string temp = path + ".part-" + std::to_string(getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = failure(std::strerror(errno), temp);
    return false;
  }
  bool ok = true;
  for (const auto& [bytes, n] : pieces) ok = ok && write_all(fd, static_cast<const unsigned char*>(bytes), n);
  // The contents reach the disk before the rename, so a crash cannot leave the final name on a
  // half-written file.
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  // close comes first in the expression, so that the descriptor is released after a failed write
  // too.
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) {
    // The rename itself made lasting: the folder's entry synced.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }
  *error = failure(std::strerror(errno ? errno : saved), path);
  std::remove(temp.c_str());
  return false;
}

// digest is the one the caller computed over the copy's data; this function compares and does not
// hash. *why is set only when the copy is refused.
bool staged_copy_fits(const xfmr::safetensors_file& copy, const std::string& digest, const std::string& source_sha256,
                      std::string* why, const char* layout) {
  const auto& m = copy.metadata();
  // A missing key reads as "(none)", which then fails the comparison and also shows in the
  // message.
  auto value = [&](const char* key) {
    auto it = m.find(key);
    return it == m.end() ? std::string("(none)") : it->second;
  };
  if (value("vek.layout") != layout) {
    *why = "its layout is " + value("vek.layout") + ", not " + layout;
    return false;
  }
  if (value("source.sha256") != source_sha256) {
    *why = "it was made from other weights (SHA-256 " + value("source.sha256") + ", the source's is " +
           source_sha256 + ")";
    return false;
  }
  if (value("data.digest") != digest) {
    *why = "its data is damaged (its digest is " + digest + ", it was written with " + value("data.digest") + ")";
    return false;
  }
  // Offsets count from the start of the data, so this checks each tensor's place relative to that
  // start.
  for (const auto& [name, t] : copy.tensors())
    if (t.begin % k_align != 0) {
      *why = "its tensor " + name + " does not lie on a 64-byte boundary";
      return false;
    }
  return true;
}

}  // namespace w2v
