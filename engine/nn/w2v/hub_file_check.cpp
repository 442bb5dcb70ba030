/*
 * Checks a model file's bytes against the digest that the hub cache uses as the file name of its
 * blob. hub_file_refusal finds the blob behind the file, tells the kind of digest from the length
 * of its name, computes it and returns a message for the user if the two differ. An empty result
 * means either a match or a file with no such name to compare with. The message builders can also
 * be called on their own.
 */
#include "engine/nn/w2v/hub_file_check.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include <openssl/evp.h>

#include "engine/nn/w2v/sha256_stream.h"

namespace w2v {

namespace {

namespace fs = std::filesystem;

bool small_hex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The repo folder of the cache that holds snapshot folder (<repo>/snapshots/<commit>), links
// followed; empty for any other folder.
fs::path repo_of(const std::string& folder) {
  std::error_code ec;
  fs::path real = fs::canonical(folder, ec);
  if (ec) return {};
  const fs::path repo = real.parent_path().parent_path();
  // For /c/models--a--b/snapshots/12ab the result is /c/models--a--b. rfind with position 0 tests
  // for the prefix only.
  if (real.parent_path().filename() != "snapshots" || repo.filename().string().rfind("models--", 0) != 0) return {};
  return repo;
}

}  // namespace

std::string git_blob_sha1(const std::string& bytes) {
  // Git hashes a header before the contents: for 5 bytes it is "blob 5" and a zero byte. The zero
  // is added as a counted string, because a literal "\0" would append nothing.
  const std::string head = "blob " + std::to_string(bytes.size()) + std::string(1, '\0');
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx, head.data(), head.size()) == 1 &&
                  EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) == 1 && EVP_DigestFinal_ex(ctx, md, &n) == 1 &&
                  n == 20;
  // Freeing a null context is allowed, so a failed creation needs no branch of its own.
  EVP_MD_CTX_free(ctx);
  // A digest that could not be computed matches no blob name: the file is then refused.
  if (!ok) return "(no digest)";
  static const char digits[] = "0123456789abcdef";
  std::string out(40, '0');
  for (unsigned i = 0; i < 20; ++i) {
    out[2 * i] = digits[md[i] >> 4];
    out[2 * i + 1] = digits[md[i] & 15];
  }
  return out;
}

std::string hub_blob_name(const std::string& folder, const std::string& path) {
  const fs::path repo = repo_of(folder);
  if (repo.empty()) return {};
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  // Snapshot entries are normally links, and canonical follows them to the blob. A plain file put
  // in their place resolves to itself and gets no name, as does a link into another repo's blobs.
  if (ec || real.parent_path() != repo / "blobs") return {};
  const std::string name = real.filename().string();
  return (name.size() == 40 || name.size() == 64) && small_hex(name) ? name : std::string();
}

std::string damaged_hub_file(const std::string& name, const std::string& kind, const std::string& got,
                             const std::string& named, const std::string& path, const std::string& fetch) {
  return name + " is damaged: its " + kind + " is " + got + ", not the " + named +
         " the model hub published it as (" + path + "); delete that file and fetch the model again" +
         (fetch.empty() ? std::string() : " with: " + fetch);
}

std::string changed_pinned_file(const std::string& name, const std::string& got, const std::string& pinned,
                                const std::string& path, const std::string& fetch) {
  return name + " changed since it was first checked: its SHA-256 is " + got + ", not the " + pinned + " it had then (" +
         path + " is not one of the hub cache's blobs, so that digest stands for the one the hub published); restore "
         "that file or fetch the model again" + (fetch.empty() ? std::string() : " with: " + fetch);
}

std::string hub_file_refusal(const std::string& folder, const std::string& name, const std::string& bytes,
                             const std::string& fetch) {
  const std::string path = folder + "/" + name;
  const std::string named = hub_blob_name(folder, path);
  if (named.empty()) return {};
  std::string got, kind;
  // The cache names small files by their 40-digit git blob SHA-1 and large ones by the 64-digit
  // SHA-256 of the contents alone, without git's header.
  if (named.size() == 40) {
    got = git_blob_sha1(bytes);
    kind = "git blob SHA-1";
  } else {
    sha256_stream sha;
    sha.add(bytes.data(), bytes.size());
    got = sha.hex();
    kind = "SHA-256";
  }
  if (got == named) return {};
  std::error_code ec;
  // The message gives the blob's own path, since deleting only the link would leave the damaged
  // bytes in the cache. The error code form keeps a failed lookup from throwing.
  return damaged_hub_file(name, kind, got, named, fs::canonical(path, ec).string(), fetch);
}

}  // namespace w2v
