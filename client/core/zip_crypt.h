#pragma once
// Traditional zip encryption keys over minizip's own routines (the packaged library is built
// without decryption, so encrypted entries are read raw and decoded here).
#include <zlib.h>

#include <array>

#include <minizip/crypt.h>

inline const unsigned long* ZipCrcTable() {
  static const std::array<unsigned long, 256> table = [] {
    std::array<unsigned long, 256> t{};
    const z_crc_t* source = get_crc_table();
    for (int i = 0; i < 256; ++i) t[i] = source[i];
    return t;
  }();
  return table.data();
}

class ZipCipher {
 public:
  explicit ZipCipher(const char* password) { init_keys(password, keys_, ZipCrcTable()); }
  int Decode(int c) { return zdecode(keys_, ZipCrcTable(), c); }
  int Encode(int c) {
    int t = 0;
    return zencode(keys_, ZipCrcTable(), c, t);
  }

 private:
  unsigned long keys_[3] = {0, 0, 0};
};
