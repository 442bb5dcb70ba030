/*
 * Opens a safetensors file by mapping it, checks its whole JSON header, and only then makes the
 * data ready for use. open() drives the order: it sets the size and data start that check_header()
 * and read_aligned() depend on. Data that starts on a 64-byte boundary stays in the map, and other
 * data is copied into anonymous memory, after which the map is gone. Tensor offsets count from the
 * start of the data, so they hold in both cases. After a failed open() the memory taken so far is
 * released by the destructor.
 */
#include "engine/nn/w2v/safetensors_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace w2v {

// check_header() takes 0 as a reason to refuse the tensor, so a new dtype must be added here
// before files using it can open.
int safetensors_dtype_size(const std::string& dtype) {
  if (dtype == "F64" || dtype == "I64" || dtype == "U64") return 8;
  if (dtype == "F32" || dtype == "I32" || dtype == "U32") return 4;
  if (dtype == "F16" || dtype == "BF16" || dtype == "I16" || dtype == "U16") return 2;
  if (dtype == "I8" || dtype == "U8" || dtype == "BOOL" || dtype == "F8_E4M3" || dtype == "F8_E5M2") return 1;
  return 0;
}

// Both blocks can be held at once when read_aligned() fails partway, so each is released on its
// own.
safetensors_file::~safetensors_file() {
  if (base_) munmap(const_cast<unsigned char*>(base_), size_);
  if (owned_) munmap(owned_, owned_size_);
}

// The data read into anonymous memory (huge pages where the system gives them), the map released.
bool safetensors_file::read_aligned(int fd, std::string* error) {
  const std::size_t n = size_ - data_start_;
  // mmap refuses a length of 0, so a file without tensor data still gets one byte.
  owned_size_ = std::max<std::size_t>(n, 1);
  void* p = mmap(nullptr, owned_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    owned_ = nullptr;
    *error = "model.safetensors: no memory for its " + std::to_string(n) + " bytes of weights";
    return false;
  }
  owned_ = static_cast<unsigned char*>(p);
  madvise(owned_, owned_size_, MADV_HUGEPAGE);
  std::size_t done = 0;
  while (done < n) {
    // At most 64 MiB are asked for at a time: 200 MiB take at least four reads. A short read just
    // advances done, and the next one goes on from there.
    const ssize_t got = pread(fd, owned_ + done, std::min<std::size_t>(n - done, 1 << 26),
                              static_cast<off_t>(data_start_ + done));
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes means the file became shorter than its size at open; treating it as an
    // error also ends the loop.
    if (got <= 0) {
      *error = "model.safetensors: its data cannot be read (" + std::string(got < 0 ? std::strerror(errno) : "ends early") + ")";
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  // From here on a write to the weights faults, as it would in the read-only map.
  mprotect(owned_, owned_size_, PROT_READ);
  // The header text goes with the map. That is fine because check_header() has copied names,
  // shapes and metadata into the object's own containers.
  munmap(const_cast<unsigned char*>(base_), size_);
  // A null base_ tells open() to skip the prefaulting, mapped_in_place() to answer false and the
  // destructor not to unmap again.
  base_ = nullptr;
  data_ = owned_;
  return true;
}

const safetensors_file::tensor* safetensors_file::find(const std::string& name) const {
  auto it = tensors_.find(name);
  return it == tensors_.end() ? nullptr : &it->second;
}

bool safetensors_file::open(const std::string& path, std::string* error) {
  const std::string file = "model.safetensors";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = file + ": cannot be opened (" + std::strerror(errno) + "): " + path;
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = file + ": not a regular file: " + path;
    return false;
  }
  size_ = static_cast<std::size_t>(st.st_size);
  // This check also keeps size_ - 8 below from wrapping around.
  if (size_ < 8) {
    ::close(fd);
    *error = file + ": " + std::to_string(size_) + " bytes, shorter than its 8-byte header length";
    return false;
  }
  // The mapping outlives the descriptor, so open() can close fd at its end while the data stays
  // readable.
  void* p = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    *error = file + ": cannot be mapped (" + std::strerror(errno) + ")";
    size_ = 0;
    return false;
  }
  base_ = static_cast<const unsigned char*>(p);
  std::uint64_t n = 0;
  // The lowest byte comes first in the file, so the loop runs from the last byte down: bytes 10 01
  // followed by six zeros (hex) give 0x110 = 272.
  for (int i = 7; i >= 0; --i) n = (n << 8) | base_[i];
  // Compared by subtraction, since 8 + n could wrap for a huge n and pass.
  if (n > size_ - 8) {
    ::close(fd);
    *error = file + ": its header length (" + std::to_string(n) + " bytes) runs past the end of the file (" +
             std::to_string(size_) + " bytes)";
    return false;
  }
  // A header of 1016 bytes puts the data at 1024, a multiple of 64, and it is used in place. One
  // of 1000 bytes puts it at 1008, 48 past a boundary, and the data is copied.
  data_start_ = 8 + static_cast<std::size_t>(n);
  data_ = base_ + data_start_;
  bool ok = check_header(reinterpret_cast<const char*>(base_ + 8), static_cast<std::size_t>(n), error);
  if (ok && data_start_ % 64 != 0) ok = read_aligned(fd, error);
  // In place: the pages mapped now, in one call, from the page cache (or read ahead from disk).
  if (ok && base_) {
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
    // If the kernel refuses to populate the pages, the weaker read-ahead hint is given instead.
    // Neither result affects ok, since pages are still faulted in on use.
    if (madvise(const_cast<unsigned char*>(base_), size_, MADV_POPULATE_READ) != 0)
      madvise(const_cast<unsigned char*>(base_), size_, MADV_WILLNEED);
  }
  ::close(fd);
  return ok;
}

bool safetensors_file::check_header(const char* header, std::size_t length, std::string* error) {
  const std::string file = "model.safetensors";
  rapidjson::Document d;
  // The length is passed because the header is not null-terminated; the tensor data follows it
  // directly.
  d.Parse(header, length);
  if (d.HasParseError() || !d.IsObject()) {
    *error = file + ": its header is not a JSON object" +
             (d.HasParseError() ? std::string(" (") + rapidjson::GetParseError_En(d.GetParseError()) + ")" : "");
    return false;
  }
  // data_offsets are relative to the data, so they are checked against this and not against the
  // file size.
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
    // Starting at 1 makes an empty shape a single element, so an F32 scalar must have 4 bytes. A
    // dimension of 0 requires an empty byte range.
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
    // Shape [2, 3] in F32 needs 6 * 4 = 24 bytes, so offsets [100, 124] pass and [100, 120] do
    // not.
    if (count * static_cast<std::uint64_t>(es) != e - b)
      return bad("has " + std::to_string(e - b) + " bytes for " + std::to_string(count) + " elements of " + t.dtype);
    t.begin = static_cast<std::size_t>(b);
    t.end = static_cast<std::size_t>(e);
    tensors_.emplace(std::move(name), std::move(t));
  }
  std::vector<std::pair<std::size_t, const std::string*>> order;
  // Empty tensors occupy no bytes and may share a start with another, so they are left out of the
  // overlap check.
  for (const auto& [name, t] : tensors_)
    if (t.end > t.begin) order.emplace_back(t.begin, &name);
  std::sort(order.begin(), order.end());
  // Once sorted by start, any overlap shows between neighbours, so one pass is enough. Ranges [0,
  // 24) and [20, 40) fail because 20 < 24; gaps are allowed.
  for (std::size_t i = 1; i < order.size(); ++i) {
    const tensor& prev = tensors_.at(*order[i - 1].second);
    if (order[i].first < prev.end) {
      *error = file + ": tensors " + *order[i - 1].second + " and " + *order[i].second + " overlap";
      return false;
    }
  }
  return true;
}

}  // namespace w2v
