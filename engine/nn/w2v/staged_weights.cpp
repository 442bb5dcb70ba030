#include "engine/nn/w2v/staged_weights.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/nn/w2v/safetensors_file.h"

namespace w2v {

const char* const k_staged_layout = "vek-w2v-staged 1";

namespace {

namespace fs = std::filesystem;

constexpr std::size_t k_align = 64;

std::uint64_t fnv1a(const void* data, std::size_t n, std::uint64_t h = 1469598103934665603ULL) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

std::string hex16(std::uint64_t v) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

std::size_t aligned(std::size_t n) { return (n + k_align - 1) / k_align * k_align; }

std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool read_weights_identity(const std::string& path, weights_identity* out, std::string* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "model.safetensors: cannot be read (" + std::string(std::strerror(errno)) + "): " + path;
    return false;
  }
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  std::ifstream in(path, std::ios::binary);
  unsigned char len[8] = {};
  if (!in.read(reinterpret_cast<char*>(len), 8)) {
    out->header_digest = fnv1a(nullptr, 0);
    return true;  // too short to have a header: the weights' own check says so
  }
  std::uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = (n << 8) | len[i];
  std::uint64_t h = fnv1a(len, 8);
  if (n <= out->size - 8 && n <= (1u << 26)) {
    std::string header(static_cast<std::size_t>(n), '\0');
    in.read(header.data(), static_cast<std::streamsize>(n));
    h = fnv1a(header.data(), static_cast<std::size_t>(in.gcount()), h);
  }
  out->header_digest = h;
  return true;
}

std::string staged_weights_path(const std::string& stage_folder, const std::string& source_path) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(fs::path(source_path), ec);
  const std::string key = ec ? source_path : canonical.string();
  return (fs::path(stage_folder) / ("w2v-" + hex16(fnv1a(key.data(), key.size())) + ".safetensors")).string();
}

bool write_staged_weights(const std::string& path, const std::vector<staged_tensor>& tensors,
                          const weights_identity& source, std::string* error) {
  std::string header = "{\"__metadata__\":{\"vek.layout\":" + json_text(k_staged_layout) +
                       ",\"source.size\":\"" + std::to_string(source.size) + "\",\"source.mtime_ns\":\"" +
                       std::to_string(source.mtime_ns) + "\",\"source.header_digest\":\"" +
                       hex16(source.header_digest) + "\"}";
  std::vector<std::size_t> begin(tensors.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < tensors.size(); ++i) {
    const staged_tensor& t = tensors[i];
    std::size_t count = 1;
    std::string shape;
    for (std::int64_t d : t.shape) {
      count *= static_cast<std::size_t>(d);
      if (!shape.empty()) shape += ',';
      shape += std::to_string(d);
    }
    begin[i] = at;
    header += "," + json_text(t.name) + ":{\"dtype\":\"F32\",\"shape\":[" + shape + "],\"data_offsets\":[" +
              std::to_string(at) + "," + std::to_string(at + count * 4) + "]}";
    at = aligned(at + count * 4);
  }
  header += "}";
  header.append(aligned(8 + header.size()) - 8 - header.size(), ' ');

  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string temp = path + ".part-" + std::to_string(getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    *error = "the staged weights cannot be written (" + std::string(std::strerror(errno)) + "): " + temp;
    return false;
  }
  bool ok = true;
  unsigned char len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(header.size()) >> (8 * i));
  ok = ok && std::fwrite(len, 1, 8, f) == 8 && std::fwrite(header.data(), 1, header.size(), f) == header.size();
  static const char zeros[k_align] = {};
  std::size_t written = 0;
  for (std::size_t i = 0; ok && i < tensors.size(); ++i) {
    std::size_t count = 1;
    for (std::int64_t d : tensors[i].shape) count *= static_cast<std::size_t>(d);
    ok = std::fwrite(zeros, 1, begin[i] - written, f) == begin[i] - written &&
         std::fwrite(tensors[i].values, 4, count, f) == count;
    written = begin[i] + count * 4;
  }
  ok = std::fflush(f) == 0 && ok;
  const int saved = errno;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    *error = "the staged weights cannot be written (" + std::string(std::strerror(errno ? errno : saved)) + "): " + path;
    std::remove(temp.c_str());
  }
  return ok;
}

bool staged_weights_match(const safetensors_file& copy, const weights_identity& source, std::string* why) {
  const auto& m = copy.metadata();
  auto value = [&](const char* key) {
    auto it = m.find(key);
    return it == m.end() ? std::string("(none)") : it->second;
  };
  if (value("vek.layout") != k_staged_layout) {
    *why = "its layout is " + value("vek.layout") + ", not " + k_staged_layout;
    return false;
  }
  if (value("source.size") != std::to_string(source.size)) {
    *why = "it was made from a weights file of " + value("source.size") + " bytes; the source has " +
           std::to_string(source.size);
    return false;
  }
  if (value("source.mtime_ns") != std::to_string(source.mtime_ns) ||
      value("source.header_digest") != hex16(source.header_digest)) {
    *why = "the source weights file changed since it was made";
    return false;
  }
  if (!copy.mapped_in_place()) {
    *why = "its data does not lie on 64-byte boundaries";
    return false;
  }
  return true;
}

}  // namespace w2v
