/*
 * Seals and opens byte strings with AES-256-GCM under a key file in the user's key folder. Sealing
 * and opening both fetch the key through LoadKey on every call and wipe their copy on return;
 * sealing alone may create the file. The text functions wrap the binary ones in base64, and
 * UnprotectOrPlain tells the forms apart by how the value starts. g_mutex guards the folder
 * setting, while g_createMutex serialises key creation.
 */
#include "platform/crypt/protect.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/base/mutex.h"
#include "platform/win/file.h"


namespace secret {
namespace {

constexpr unsigned char kMagic[4] = {'V', 'k', 'D', 'P'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHeaderSize = 6;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
constexpr const char* kKeyFileName = "protect.key";

vek::Mutex g_mutex;
std::string g_keyFolder GUARDED_BY(g_mutex);  // guarded by g_mutex

void SetError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

// Key bytes, wiped when they go out of scope.
struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  // A plain memset on an object about to die may be optimised away; OPENSSL_cleanse is not.
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::string KeyPath(const std::string& folder) { return folder + "/" + kKeyFileName; }

// Creates the missing folders of a path with mode 0700.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one before the leading slash is
  // skipped.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    partial = path.substr(0, next);
    if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    pos = next + 1;
  }
  struct stat st;
  // mkdir reports EEXIST for a plain file too, so the full path must still prove to be a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class KeyRead { kOk, kMissing, kFailed };

// Reads the key file, refusing one that others could read or replace.
KeyRead ReadKey(const std::string& path, Key* key, std::string* error) {
  // O_NOFOLLOW refuses a symbolic link as the last path component. The checks below use fstat on
  // this descriptor, so they describe the very file that is read, even if the path is replaced
  // meanwhile.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Absence is kept apart from the other failures because it alone lets LoadKey create a key. No
    // message is set here; LoadKey words it if the key is still missing at the end.
    if (errno == ENOENT) return KeyRead::kMissing;
    SetError(error, "cannot open the key file " + path + ": " + std::strerror(errno));
    return KeyRead::kFailed;
  }
  struct stat st;
  KeyRead result = KeyRead::kFailed;
  if (::fstat(fd, &st) != 0) {
    SetError(error, "cannot inspect the key file " + path);
  } else if (!S_ISREG(st.st_mode)) {
    SetError(error, "the key file " + path + " is not a regular file");
  } else if (st.st_uid != ::geteuid()) {
    SetError(error, "the key file " + path + " belongs to another user");
  } else if ((st.st_mode & 077) != 0) {
    // Any permission bit for group or others is enough: 0640 & 077 leaves 040 and is refused, 0600
    // & 077 leaves 0.
    SetError(error, "the key file " + path + " is accessible to group or others; refusing to use it");
  } else if (st.st_size != static_cast<off_t>(kKeySize)) {
    SetError(error, "the key file " + path + " is malformed");
  } else {
    ssize_t n = ::read(fd, key->bytes.data(), kKeySize);
    if (n == static_cast<ssize_t>(kKeySize)) {
      result = KeyRead::kOk;
    } else {
      SetError(error, "cannot read the key file " + path);
    }
  }
  ::close(fd);
  return result;
}

// One creation of a key at a time in the process: the temporary file's name is the process's.
vek::Mutex g_createMutex;

// Creates a new key file atomically: written to a private temporary file, then linked into
// place, so a concurrent creator's key wins and is read back instead.
bool CreateKey(const std::string& folder, std::string* error) EXCLUDES(g_createMutex) {
  vek::MutexLock lock(g_createMutex);
  if (!MakeFolders(folder)) {
    SetError(error, "cannot create the key folder " + folder);
    return false;
  }
  Key key;
  if (RAND_bytes(key.bytes.data(), static_cast<int>(kKeySize)) != 1) {
    SetError(error, "no random bytes for a new key");
    return false;
  }
  // The folder is the key's own, because link cannot cross file systems. A leftover of an earlier
  // process with the same id is removed first, or O_EXCL would make the open fail.
  std::string tmp = folder + "/.protect.key." + std::to_string(::getpid()) + ".tmp";
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetError(error, "cannot create the key file in " + folder + ": " + std::strerror(errno));
    return false;
  }
  // The umask can take bits from the mode given to open, so fchmod sets it exactly. The bytes are
  // synced before the link below gives them their final name.
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, key.bytes.data(), kKeySize) == static_cast<ssize_t>(kKeySize) && ::fsync(fd) == 0;
  ::close(fd);
  // Unlike rename, link does not replace an existing name, so a key already in use is not
  // overwritten. EEXIST therefore counts as success.
  if (ok && ::link(tmp.c_str(), KeyPath(folder).c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(tmp.c_str());
  if (!ok) SetError(error, "cannot write the key file in " + folder);
  return ok;
}

bool LoadKey(bool create, Key* key, std::string* error) {
  std::string folder = KeyFolder();
  if (folder.empty()) {
    SetError(error, "no key folder for the current user");
    return false;
  }
  std::string path = KeyPath(folder);
  KeyRead r = ReadKey(path, key, error);
  if (r == KeyRead::kMissing && create) {
    if (!CreateKey(folder, error)) return false;
    // The key is read back from the file instead of being handed over by CreateKey, since the file
    // may hold another creator's bytes. It also passes the same checks as an old key.
    r = ReadKey(path, key, error);
  }
  if (r == KeyRead::kMissing) SetError(error, "no key file " + path + " for this user");
  return r == KeyRead::kOk;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

int ToInt(size_t n) { return static_cast<int>(n); }

}  // namespace

void SetKeyFolder(const std::string& folder) {
  vek::MutexLock lock(g_mutex);
  g_keyFolder = folder;
}

std::string KeyFolder() {
  {
    // The inner block releases the lock before the default folder is looked up.
    vek::MutexLock lock(g_mutex);
    if (!g_keyFolder.empty()) return g_keyFolder;
  }
  // The suite's per-user data folder ($XDG_DATA_HOME/Vek or ~/.local/share/Vek, mode 0700).
  return win::UserDataFolder();
}

bool IsProtected(const std::string& blob) {
  // The size test covers the whole header, not just the magic, so Unprotect may read bytes 4 and 5
  // after this check.
  return blob.size() >= kHeaderSize && std::memcmp(blob.data(), kMagic, sizeof kMagic) == 0;
}

std::string Protect(const std::string& plain, std::string* error) {
  // OpenSSL takes lengths as int. The margin of 64 leaves room for the 34 bytes that header, nonce
  // and tag add.
  if (plain.size() > static_cast<size_t>(INT32_MAX) - 64) {
    SetError(error, "value too large to protect");
    return {};
  }
  Key key;
  if (!LoadKey(true, &key, error)) return {};

  // A 5-byte value gives 6 + 12 + 5 + 16 = 39 bytes. An empty value still gives 34, so an empty
  // result can only mean failure.
  std::string blob(kHeaderSize + kNonceSize + plain.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  std::memcpy(out, kMagic, sizeof kMagic);
  out[4] = kVersion;
  out[5] = 0;
  unsigned char* nonce = out + kHeaderSize;
  unsigned char* cipher = nonce + kNonceSize;
  unsigned char* tag = cipher + plain.size();
  // GCM loses its protection when a nonce repeats under one key, so each call draws a new one.
  // Equal values thus give different blobs, which cannot be compared to find equal secrets.
  if (RAND_bytes(nonce, ToInt(kNonceSize)) != 1) {
    SetError(error, "no random bytes for a nonce");
    return {};
  }

  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  // The update without an output buffer feeds the header as authenticated data. The next one sets
  // len to the ciphertext length, which places the final call; the tag can be fetched only after
  // that. The 12-byte nonce is the GCM default, so no length is set.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, out, ToInt(kHeaderSize)) == 1 &&
            EVP_EncryptUpdate(ctx.get(), cipher, &len,
                              reinterpret_cast<const unsigned char*>(plain.data()), ToInt(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, ToInt(kTagSize), tag) == 1;
  if (!ok) {
    SetError(error, "encryption failed");
    return {};
  }
  if (error) error->clear();
  return blob;
}

bool Unprotect(const std::string& blob, std::string* plain, std::string* error) {
  if (plain) plain->clear();
  if (!IsProtected(blob)) {
    SetError(error, "not a protected value");
    return false;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
  if (in[4] != kVersion || in[5] != 0) {
    SetError(error, "unsupported protected value version " + std::to_string(in[4]));
    return false;
  }
  // This also keeps the subtraction for cipherSize from wrapping below zero; exactly 34 bytes is a
  // valid empty value.
  if (blob.size() < kHeaderSize + kNonceSize + kTagSize) {
    SetError(error, "protected value is truncated");
    return false;
  }
  Key key;
  // Opening does not create a key: a new one could not open an existing blob.
  if (!LoadKey(false, &key, error)) return false;

  const unsigned char* nonce = in + kHeaderSize;
  const unsigned char* cipher = nonce + kNonceSize;
  const size_t cipherSize = blob.size() - kHeaderSize - kNonceSize - kTagSize;
  const unsigned char* tag = cipher + cipherSize;

  std::string out(cipherSize, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  // The final call compares the tag, so the tag must be set before it. Until it succeeds, the
  // decrypted bytes in dst are unverified, and on failure they are wiped without reaching the
  // caller.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, in, ToInt(kHeaderSize)) == 1 &&
            EVP_DecryptUpdate(ctx.get(), dst, &len, cipher, ToInt(cipherSize)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, ToInt(kTagSize), const_cast<unsigned char*>(tag)) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), dst + len, &len) == 1;
  if (!ok) {
    OPENSSL_cleanse(out.data(), out.size());
    SetError(error, "protected value cannot be opened: it was changed or protected with another user's key");
    return false;
  }
  // With a null plain the call just tests whether the blob opens, and the result is wiped.
  if (plain) {
    *plain = std::move(out);
  } else {
    OPENSSL_cleanse(out.data(), out.size());
  }
  if (error) error->clear();
  return true;
}

std::string ProtectText(const std::string& plain, std::string* error) {
  std::string blob = Protect(plain, error);
  return blob.empty() ? std::string() : Base64Encode(blob);
}

bool IsProtectedText(const std::string& text) {
  // "VmtEU" is the base64 of the magic's first bytes, whatever the version.
  std::string blob;
  // Five characters carry 30 bits, the first three magic bytes and part of the fourth. The cheap
  // comparison spares most plain values the decoding, which then checks the full magic.
  return text.compare(0, 5, "VmtEU") == 0 && Base64Decode(text, &blob) && IsProtected(blob);
}

bool UnprotectText(const std::string& text, std::string* plain, std::string* error) {
  if (plain) plain->clear();
  std::string blob;
  if (!IsProtectedText(text) || !Base64Decode(text, &blob)) {
    SetError(error, "not a protected text");
    return false;
  }
  return Unprotect(blob, plain, error);
}

std::string UnprotectOrPlain(const std::string& stored, std::string* error) {
  std::string plain;
  std::string blob;
  // The two forms cannot be confused: protected text starts with "Vm", a binary blob with "Vk".
  if (IsProtectedText(stored) && Base64Decode(stored, &blob)) {
    // The result is not tested because Unprotect clears plain first, so a failure returns empty
    // and not the sealed value.
    Unprotect(blob, &plain, error);
    return plain;
  }
  if (IsProtected(stored)) {
    Unprotect(stored, &plain, error);
    return plain;
  }
  if (error) error->clear();
  return stored;
}

void ReleaseThreadState() { OPENSSL_thread_stop(); }

}  // namespace secret
