#include "engine/framework/deciphered_memo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/framework/cipher.h"
#include "platform/base/mutex.h"

namespace decrypt_integrality {

namespace {

constexpr std::size_t k_kept = 2;

struct entry {
  int key_kind = 0;
  int trailer_kind = 0;
  std::string key_digest;  // MD5 of the prepared key
  std::string enciphered;
  std::string text;
};

// The digest of the key of key_kind as it is set now, and the key itself when slot is given;
// empty when the key cannot be prepared.
std::string key_digest(int key_kind, std::string* slot) {
  unsigned char key[16];
  if (!prepare_key(key_kind, key)) return std::string();
  std::string k(reinterpret_cast<const char*>(key), sizeof key);
  std::memset(key, 0, sizeof key);
  std::string digest = md5_of_text(k);
  if (slot) *slot = k;
  std::fill(k.begin(), k.end(), '\0');
  return digest;
}

}  // namespace

struct deciphered_memo::state {
  mutable vek::Mutex lock;
  std::vector<entry> entries GUARDED_BY(lock);  // the most recently used last
  std::size_t hits GUARDED_BY(lock) = 0;
};

deciphered_memo::deciphered_memo() : state_(new state) {}
deciphered_memo::~deciphered_memo() { delete state_; }

deciphered_memo& deciphered_memo::papers() {
  // An object of the library that holds it: an engine library unloaded frees what it kept.
  static deciphered_memo memo;
  return memo;
}

int deciphered_memo::decipher(std::string* key_slot, const unsigned char* enc, int n, unsigned char* out,
                              int* capacity, int key_kind, int trailer_kind) {
  // What decryption refuses it refuses itself, with its own codes and lines.
  if (!enc || !out || !capacity || n <= 8 || n % 8 != 0 || *capacity < n)
    return decryption(key_slot, enc, n, out, capacity, key_kind, trailer_kind);
  std::string slot;
  const std::string digest = key_digest(key_kind, key_slot ? &slot : nullptr);
  if (!digest.empty()) {
    vek::MutexLock g(state_->lock);
    std::vector<entry>& kept = state_->entries;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const entry& e = kept[i];
      if (e.key_kind != key_kind || e.trailer_kind != trailer_kind || e.key_digest != digest ||
          e.enciphered.size() != static_cast<std::size_t>(n) || std::memcmp(e.enciphered.data(), enc, e.enciphered.size()) != 0)
        continue;
      std::memset(out, 0, static_cast<std::size_t>(*capacity));
      std::memcpy(out, e.text.data(), e.text.size());
      *capacity = static_cast<int>(e.text.size());
      if (key_slot) key_slot->swap(slot);
      std::rotate(kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept.end());
      ++state_->hits;
      std::fill(slot.begin(), slot.end(), '\0');
      return 0;
    }
  }
  std::fill(slot.begin(), slot.end(), '\0');
  const int rc = decryption(key_slot, enc, n, out, capacity, key_kind, trailer_kind);
  if (rc != 0 || digest.empty()) return rc;
  entry e{key_kind, trailer_kind, digest, std::string(reinterpret_cast<const char*>(enc), static_cast<std::size_t>(n)),
          std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(*capacity))};
  vek::MutexLock g(state_->lock);
  std::vector<entry>& kept = state_->entries;
  if (kept.size() >= k_kept) kept.erase(kept.begin());
  kept.push_back(std::move(e));
  return rc;
}

std::size_t deciphered_memo::hits() const {
  vek::MutexLock g(state_->lock);
  return state_->hits;
}

void deciphered_memo::forget() {
  vek::MutexLock g(state_->lock);
  state_->entries.clear();
}

}  // namespace decrypt_integrality
