/*
 * Makes zip archives in memory and the set of packages that a version-2 paper is served from.
 * BuildV2 packs each file list through PackageBytes, which derives a password from the seed, lets
 * ZipBytes encrypt with it and appends the trailer holding the seed. ZipBytes goes through a
 * temporary file, since minizip is given a path to write to. Nothing random enters the archives,
 * which matters because BuildV2 names them by their MD5.
 */
#include "tools/paperfixture/package_zip.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <atomic>

#include <minizip/crypt.h>
#include <minizip/zip.h>

#include "platform/win/file.h"
#include "platform/win/md5.h"

namespace paperfix {

namespace {

// MD5Final leaves the result in the context. These are 16 raw bytes that may include zeros, so the
// length is passed explicitly.
std::string Digest(const std::string& bytes) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
  MD5Final(&ctx);
  return std::string(reinterpret_cast<const char*>(ctx.digest), 16);
}

std::string Hex(const std::string& raw, bool upper) {
  std::string out;
  char b[3];
  for (unsigned char c : raw) {
    std::snprintf(b, sizeof b, upper ? "%02X" : "%02x", c);
    out += b;
  }
  return out;
}

// Copied entry by entry because zlib's z_crc_t and unsigned long can differ in width, so a pointer
// cast would read wrong entries. The static initialiser fills the table once.
const unsigned long* CrcTable() {
  static unsigned long table[256];
  static bool ready = [] {
    const z_crc_t* source = get_crc_table();
    for (int i = 0; i < 256; ++i) table[i] = source[i];
    return true;
  }();
  (void)ready;
  return table;
}

// The negative window size yields a raw deflate stream without zlib header, as zip entries need.
// The output buffer is sized up front so that a single deflate call can finish.
std::string Deflate(const std::string& data) {
  std::string out(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The process id and the atomic counter keep parallel processes and threads from sharing a file.
std::string TempPath() {
  static std::atomic<int> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, "/vek-pkgzip-%d-%d.zip", static_cast<int>(getpid()), ++counter);
  return win::TempFolder() + name;
}

}  // namespace

std::string Md5Hex(const std::string& bytes) { return Hex(Digest(bytes), false); }

// The second hash is taken over the 32 upper-case hex characters, not the raw digest, so the
// letter case matters. The result has 64 characters.
std::string TrailerPassword(const std::string& seed) {
  std::string h1 = Hex(Digest(seed), true);
  return h1 + Hex(Digest(h1), true);
}

std::string Trailer(const std::string& seed, TrailerMarker marker) {
  std::string t(336, '\0');
  if (marker == TrailerMarker::kFirst) std::memcpy(t.data(), "KOVARTEC", 8);
  if (marker == TrailerMarker::kSecond) std::memcpy(t.data() + 144, "QUPAN", 5);
  if (marker == TrailerMarker::kNone) std::memcpy(t.data(), "NOMARKER", 8);
  // The seed field covers bytes 16 to 143, ending right where the second marker starts; a longer
  // seed is cut to 128 bytes.
  std::memcpy(t.data() + 16, seed.data(), seed.size() < 128 ? seed.size() : 128);
  return t;
}

std::string ZipBytes(const ZipEntries& entries, const std::string& password) {
  std::string path = TempPath();
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zf == nullptr) return "";
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    if (password.empty()) {
      zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
      zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
      zipCloseFileInZip(zf);
      continue;
    }
    // Deflated bytes behind the 12-byte encryption header, all encrypted with the password.
    unsigned long keys[3];
    // The keys change with every byte encrypted, so each entry has to start from fresh ones.
    init_keys(password.c_str(), keys, CrcTable());
    // Eleven fixed characters plus the top byte of the CRC make the 12-byte header; a reader
    // compares that last byte to check the password.
    std::string plain = "vekfixture0";
    plain += static_cast<char>((crc >> 24) & 0xff);
    plain += Deflate(data);
    for (char& c : plain) {
      int t = 0;
      c = static_cast<char>(zencode(keys, CrcTable(), static_cast<unsigned char>(c), t));
    }
    // Raw mode stores the bytes as given, already deflated and encrypted; the flag value 1 marks
    // the entry as encrypted.
    zipOpenNewFileInZip4_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1, -MAX_WBITS,
                            8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1, 0);
    zipWriteInFileInZip(zf, plain.data(), static_cast<unsigned>(plain.size()));
    // In raw mode minizip cannot work out the original size and CRC, so they are passed in.
    zipCloseFileInZipRaw64(zf, data.size(), crc);
  }
  // Closing writes the central directory, so it must precede the read.
  zipClose(zf, nullptr);
  std::string bytes;
  win::ReadFileBytes(path, &bytes);
  win::RemoveFile(path);
  return bytes;
}

std::string PackageBytes(const ZipEntries& entries, const std::string& seed) {
  if (seed.empty()) return ZipBytes(entries, "");
  return ZipBytes(entries, TrailerPassword(seed)) + Trailer(seed);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) win::CreateDirectories(path.substr(0, slash));
  return win::WriteFileBytes(path, bytes);
}

V2Served BuildV2(const V2Paper& paper) {
  V2Served served;
  // Equal file lists give equal bytes and so share one path and one map entry.
  auto add = [&](const ZipEntries& files) {
    std::string bytes = PackageBytes(files, paper.seed);
    std::string path = "/pkg/" + Md5Hex(bytes) + ".zip";
    served.files[path] = bytes;
    return path;
  };
  std::string json = "[";
  for (std::size_t t = 0; t < paper.templates.size(); ++t) {
    const V2Template& tpl = paper.templates[t];
    if (t > 0) json += ",";
    json += R"({"template":{"id":")" + tpl.id + R"(","url":")" + add(tpl.files) + R"("},"contents":[)";
    for (std::size_t c = 0; c < tpl.contents.size(); ++c) {
      const V2Content& content = tpl.contents[c];
      if (c > 0) json += ",";
      json += R"({"code_id":")" + content.codeId + R"(","real_id":")" + content.realId + R"(","url":")" +
              add(content.files) + R"(","ppr":")" + add(content.pprFiles) + "\"";
      if (!content.minUnitJson.empty()) json += R"(,"min_unit":)" + content.minUnitJson;
      json += "}";
    }
    json += "]}";
  }
  json += "]";
  served.structs = json;
  return served;
}

}  // namespace paperfix
