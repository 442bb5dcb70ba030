// ValueScrambler: the stored-value scrambler (marker, repeating-key XOR, base64).
#include <string>

#include "client/core/base64_text.h"
#include "client/core/value_scrambler.h"
#include "platform/base/mutex.h"

namespace {

constexpr char kScrambleMarker[] = "YFgES393";
// Leaves out the terminating zero. IsScrambled compares and strips exactly this many bytes, so it
// must change together with the marker text.
constexpr int kScrambleMarkerLength = 8;
// The client's fixed key: 60 printable characters. Values already stored depend on it.
constexpr char kDefaultScrambleKey[] = "Tq7#Lm2pVx9@Rc4kZw8!Hb3nJy6%Fd1sGe5^Ua0tXo7&Pi2rCv9*Kh4lNz8$";
static_assert(sizeof(kDefaultScrambleKey) - 1 == 60, "the scrambler key has 60 characters");

vek::Mutex g_scrambleLock;
CString g_scrambleKey GUARDED_BY(g_scrambleLock) = kDefaultScrambleKey;

}  // namespace

void ValueScrambler::SetScrambleKey(const CString& key) {
  if (key.IsEmpty()) return;
  vek::MutexLock lock(g_scrambleLock);
  g_scrambleKey = key;
}

CString ValueScrambler::GetScrambleKey() {
  vek::MutexLock lock(g_scrambleLock);
  // The copy is made while the lock is held, so callers use their own text even if SetScrambleKey
  // replaces the key meanwhile.
  return g_scrambleKey;
}

bool ValueScrambler::IsScrambled(CString& value, bool strip) {
  const std::string& text = value.str();
  if (text.size() <= static_cast<size_t>(kScrambleMarkerLength)) return false;
  if (text.compare(0, kScrambleMarkerLength, kScrambleMarker) != 0) return false;
  // substr builds a separate string first, since text refers into the value being assigned.
  if (strip) value = CString(text.substr(kScrambleMarkerLength));
  return true;
}

CString ValueScrambler::XorWithKey(const CString& data, const CString& key) {
  const std::string& k = key.str();
  if (k.empty()) return CString();
  std::string out = data.str();
  // XOR undoes itself, so scrambling and unscrambling share this loop as long as the key is the
  // same. With a 60-character key, byte 60 meets k[0] again.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ k[i % k.size()]);
  return CString(std::move(out));
}

CString ValueScrambler::ScrambleValue(const CString& value) {
  CString probe = value;
  if (ValueScrambler::IsScrambled(probe, false)) return value;
  CString mixed = ValueScrambler::XorWithKey(value, ValueScrambler::GetScrambleKey());
  return CString(kScrambleMarker) + Base64Text::Base64EncodeString(mixed);
}

CString ValueScrambler::UnscrambleValue(const CString& value) {
  CString rest = value;
  // Only rest loses its marker; value stays whole for the fallback returns below.
  if (!ValueScrambler::IsScrambled(rest, true)) return value;
  int count = 0;
  unsigned char* bytes = Base64Text::Base64DecodeString(rest, count);
  if (bytes == nullptr) return value;
  if (count <= 0) {
    delete[] bytes;
    return value;
  }
  // The explicit count keeps zero bytes, which arise wherever a plain byte equals its key byte.
  std::string mixed(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  delete[] bytes;
  return ValueScrambler::XorWithKey(CString(std::move(mixed)), ValueScrambler::GetScrambleKey());
}
