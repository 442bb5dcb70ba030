/*
 * Loads a safetensors image: an 8-byte little-endian header length, a JSON header, then the
 * tensors' bytes. open() runs read_head(), which checks the header and fills the tensor table,
 * then read_data(), which reads the bytes into an anonymous block and seals it; open_header()
 * stops after the first. adopt() takes an image already in memory through the same header check.
 * size_ and data_start_ must be set before check_header() and read_data(), which both work out the
 * data's size from them. Tensor offsets count from the start of the data, not of the file.
 */
#include "engine/nn/xfmr/safetensors_file.h"

#include "engine/nn/xfmr/piece_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace xfmr {

std::string shape_text(const std::vector<std::int64_t>& shape) {
  std::string t = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) t += (i ? ", " : "") + std::to_string(shape[i]);
  return t + "]";
}

float half_to_float(std::uint16_t h) {
  std::uint32_t sign = (h & 0x8000u) << 16, exp = (h >> 10) & 0x1f, man = h & 0x3ff, bits;
  if (exp == 0) {
    if (man == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      // The smallest subnormal, man 1 (2^-24), is shifted 10 times and leaves e at 9; the exponent
      // field is then 127 - 15 - 9 = 103, which is 2^-24 again.
      int e = -1;
      do {
        man <<= 1;
        ++e;
      } while (!(man & 0x400));
      bits = sign | static_cast<std::uint32_t>(127 - 15 - e) << 23 | (man & 0x3ff) << 13;
    }
  } else if (exp == 31) {
    // An infinity keeps its zero mantissa and a NaN its payload bits, moved up.
    bits = sign | 0x7f800000u | man << 13;
  } else {
    // The exponent's bias goes from 15 to 127: 0x3C00 has exp 15, which becomes 127, so the result
    // is 1.0.
    bits = sign | (exp + 127 - 15) << 23 | man << 13;
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

int safetensors_dtype_size(const std::string& dtype) {
  if (dtype == "F64" || dtype == "I64" || dtype == "U64") return 8;
  if (dtype == "F32" || dtype == "I32" || dtype == "U32") return 4;
  if (dtype == "F16" || dtype == "BF16" || dtype == "I16" || dtype == "U16") return 2;
  if (dtype == "I8" || dtype == "U8" || dtype == "BOOL" || dtype == "F8_E4M3" || dtype == "F8_E5M2") return 1;
  // 0 stands for an unknown dtype, which check_header() refuses.
  return 0;
}

namespace {

// Reads n bytes at offset whole. False at an error or the end.
bool read_at(int fd, unsigned char* to, std::size_t n, std::uint64_t at) { return read_whole(fd, to, n, at) == 0; }

// Closes a descriptor when it goes.
struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

const safetensors_file::tensor* safetensors_file::find(const std::string& name) const {
  auto it = tensors_.find(name);
  return it == tensors_.end() ? nullptr : &it->second;
}

bool safetensors_file::read_head(int fd, const std::string& path, std::string* error, const read_observer& observe) {
  const std::string file = "model.safetensors";
  struct stat st {};
  // Asked of the open descriptor, so the answer is about the file being read even if the path is
  // replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = file + ": not a regular file: " + path;
    return false;
  }
  size_ = static_cast<std::size_t>(st.st_size);
  if (size_ < 8) {
    *error = file + ": " + std::to_string(size_) + " bytes, shorter than its 8-byte header length";
    return false;
  }
  unsigned char length[8];
  if (!read_at(fd, length, 8, 0)) {
    *error = file + ": its header cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  std::uint64_t n = 0;
  // From the last byte down, so length[0] ends up lowest: bytes 0x10, 0x01 and six zeros give
  // 0x110, or 272.
  for (int i = 7; i >= 0; --i) n = (n << 8) | length[i];
  // size_ - 8 cannot wrap after the check above, while 8 + n could for a huge n.
  if (n > size_ - 8) {
    *error = file + ": its header length (" + std::to_string(n) + " bytes) runs past the end of the file (" +
             std::to_string(size_) + " bytes)";
    return false;
  }
  // n comes from the file, so it is bounded before a string of that size is allocated.
  if (n > k_max_header) {
    *error = file + ": its header length (" + std::to_string(n) + " bytes) is past the " +
             std::to_string(k_max_header >> 20) + " MiB a header may have";
    return false;
  }
  std::string header(static_cast<std::size_t>(n), '\0');
  if (!read_at(fd, reinterpret_cast<unsigned char*>(header.data()), header.size(), 8)) {
    *error = file + ": its header cannot be read (the file shrank while it was read)";
    return false;
  }
  // Shown once both reads have succeeded but before the JSON is checked. With the pieces from
  // read_data(), the observer gets the file's bytes in order, the flag telling header from data.
  if (observe) {
    observe(length, 8, false);
    observe(reinterpret_cast<const unsigned char*>(header.data()), header.size(), false);
  }
  data_start_ = 8 + static_cast<std::size_t>(n);
  return check_header(header.data(), header.size(), error);
}

bool safetensors_file::read_data(int fd, std::string* error, const read_observer& observe) {
  const std::size_t n = size_ - data_start_;
  // A large file's pieces read by a few threads at once, each touching its own pages first (the
  // block's pages not made ahead then); the observer sees them in order on this thread.
  constexpr std::size_t k_piece = 4u << 20;  // observed while the piece is in the processor's cache
  constexpr std::size_t k_shared_from = 32u << 20;
  // hardware_concurrency() may return 0 when it cannot tell; the clamp makes that one reader.
  const int readers =
      n < k_shared_from ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, k_max_readers));
  if (!block_.allocate(n, readers == 1)) {
    *error = "model.safetensors: no memory for its " + std::to_string(n) + " bytes of weights";
    return false;
  }
  int read_errno = 0;
  const bool ok = read_in_pieces(
      fd, block_.data(), n, data_start_, k_piece, readers,
      [&](const unsigned char* bytes, std::size_t len) {
        if (observe) observe(bytes, len, true);
      },
      &read_errno);
  if (!ok) {
    *error = "model.safetensors: its data cannot be read (" +
             std::string(read_errno ? std::strerror(read_errno) : "the file shrank while it was read") + ")";
    return false;
  }
  // Every reader has ended by now; a write to the block after this would fault.
  block_.seal();
  data_ = block_.data();
  return true;
}

bool safetensors_file::open(const std::string& path, std::string* error, const read_observer& observe) {
  descriptor fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.fd < 0) {
    *error = "model.safetensors: cannot be opened (" + std::string(std::strerror(errno)) + "): " + path;
    return false;
  }
  // read_head() quotes errno in its message, and a read that meets the end of the file does not
  // set it, so an older value is cleared first.
  errno = 0;
  return read_head(fd.fd, path, error, observe) && read_data(fd.fd, error, observe);
}

// Fills the tensor table and metadata without reading any weights; data_ is left as it was.
bool safetensors_file::open_header(const std::string& path, std::string* error) {
  descriptor fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.fd < 0) {
    *error = "model.safetensors: cannot be opened (" + std::string(std::strerror(errno)) + "): " + path;
    return false;
  }
  return read_head(fd.fd, path, error, nullptr);
}

bool safetensors_file::adopt(anon_block image, std::string* error) {
  const std::string file = "model.safetensors";
  size_ = image.size();
  std::uint64_t n = 0;
  if (size_ >= 8)
    for (int i = 7; i >= 0; --i) n = (n << 8) | image.data()[i];
  // The size is tested again first, so that size_ - 8 is not worked out for a shorter image.
  if (size_ < 8 || n > size_ - 8) {
    *error = file + ": the image made in memory is malformed";
    return false;
  }
  data_start_ = 8 + static_cast<std::size_t>(n);
  if (!check_header(reinterpret_cast<const char*>(image.data() + 8), static_cast<std::size_t>(n), error)) return false;
  image.seal();
  block_ = std::move(image);
  // The block holds the whole image here, header included, unlike read_data()'s block, which
  // begins at the data.
  data_ = block_.data() + data_start_;
  return true;
}

// Checks each entry by itself, then the byte ranges against each other. Entries are added as they
// pass, so after a refusal the table may be partly filled.
bool safetensors_file::check_header(const char* header, std::size_t length, std::string* error) {
  const std::string file = "model.safetensors";
  rapidjson::Document d;
  d.Parse(header, length);
  if (d.HasParseError() || !d.IsObject()) {
    *error = file + ": its header is not a JSON object" +
             (d.HasParseError() ? std::string(" (") + rapidjson::GetParseError_En(d.GetParseError()) + ")" : "");
    return false;
  }
  const std::size_t data_size = size_ - data_start_;
  const rapidjson::Value& root = d;
  for (const auto& m : root.GetObject()) {
    std::string name(m.name.GetString(), m.name.GetStringLength());
    if (name == "__metadata__") {
      if (m.value.IsObject())
        for (const auto& kv : m.value.GetObject())
          if (kv.value.IsString())
            metadata_[std::string(kv.name.GetString(), kv.name.GetStringLength())] =
                std::string(kv.value.GetString(), kv.value.GetStringLength());
      continue;
    }
    const rapidjson::Value& v = m.value;
    // Returns false so that a check can return it directly. It reads name, which is moved away
    // only after its last use.
    auto bad = [&](const std::string& what) {
      *error = file + ": tensor " + name + " " + what;
      return false;
    };
    if (!v.IsObject()) return bad("is not described by an object");
    auto dt = v.FindMember("dtype");
    auto sh = v.FindMember("shape");
    auto off = v.FindMember("data_offsets");
    if (dt == v.MemberEnd() || !dt->value.IsString()) return bad("has no dtype");
    if (sh == v.MemberEnd() || !sh->value.IsArray()) return bad("has no shape");
    if (off == v.MemberEnd() || !off->value.IsArray() || off->value.Size() != 2 || !off->value[0].IsUint64() ||
        !off->value[1].IsUint64())
      return bad("has no data_offsets pair");
    tensor t;
    t.dtype = dt->value.GetString();
    // An empty shape leaves count at 1, so a scalar must have one element's bytes.
    std::uint64_t count = 1;
    for (const auto& e : sh->value.GetArray()) {
      if (!e.IsUint64() || e.GetUint64() > (1ULL << 40)) return bad("has a malformed shape");
      t.shape.push_back(static_cast<std::int64_t>(e.GetUint64()));
      count *= e.GetUint64();
      if (count > (1ULL << 40)) return bad("has a shape past 2^40 elements");
    }
    std::uint64_t b = off->value[0].GetUint64(), e = off->value[1].GetUint64();
    if (b > e) return bad("has a byte range that ends before it begins");
    if (e > data_size)
      return bad("lies past the end of the file (its data ends at byte " + std::to_string(e) + " of " +
                 std::to_string(data_size) + "): the file is truncated");
    int es = safetensors_dtype_size(t.dtype);
    if (es == 0) return bad("has the unknown dtype " + t.dtype);
    // The range must fit exactly: F32 of shape [2, 3] needs 6 x 4 = 24 bytes.
    if (count * static_cast<std::uint64_t>(es) != e - b)
      return bad("has " + std::to_string(e - b) + " bytes for " + std::to_string(count) + " elements of " + t.dtype);
    t.begin = static_cast<std::size_t>(b);
    t.end = static_cast<std::size_t>(e);
    tensors_.emplace(std::move(name), std::move(t));
  }
  // Sorted by first byte to find overlaps; tensors without bytes cannot overlap and are left out.
  std::vector<std::pair<std::size_t, const std::string*>> order;
  for (const auto& [name, t] : tensors_)
    if (t.end > t.begin) order.emplace_back(t.begin, &name);
  std::sort(order.begin(), order.end());
  for (std::size_t i = 1; i < order.size(); ++i) {
    const tensor& prev = tensors_.at(*order[i - 1].second);
    // Neighbours are enough: while each begins at or after the previous end, the ends rise too.
    // Ranges 0 .. 16 and 16 .. 24 pass; 0 .. 16 and 12 .. 24 do not.
    if (order[i].first < prev.end) {
      *error = file + ": tensors " + *order[i - 1].second + " and " + *order[i].second + " overlap";
      return false;
    }
  }
  return true;
}

}  // namespace xfmr
