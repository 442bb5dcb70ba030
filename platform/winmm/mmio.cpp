// mmio: buffered multimedia files over stdio.
#include <cstdio>
#include <string>

#include "platform/win/file.h"
#include "platform/winmm/backend.h"
#include "platform/winmm/mmsystem.h"

struct HMMIO__ {
  std::FILE* file = nullptr;
  bool writable = false;
  std::int64_t shortWriteAt = -1;  // the fake device's injected short write, armed until used
  std::int64_t written = 0;
};

namespace {

// UTF-16 to UTF-8; false on an unpaired surrogate.
bool Utf16ToUtf8(const char16_t* s, std::string* out) {
  out->clear();
  for (; *s; ++s) {
    char32_t c = *s;
    if (c >= 0xD800 && c <= 0xDBFF) {
      char32_t lo = s[1];
      if (lo < 0xDC00 || lo > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
      ++s;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

}  // namespace

HMMIO mmioOpen(const char* path, MMIOINFO*, DWORD flags) {
  if (!path || !*path) return nullptr;
  std::string p = win::ResolvePath(path);
  DWORD access = flags & 0x3;
  const char* mode;
  if (flags & MMIO_CREATE) {
    mode = access == MMIO_READWRITE ? "w+b" : "wb";
  } else {
    mode = access == MMIO_READ ? "rb" : "r+b";
  }
  std::FILE* f = std::fopen(p.c_str(), mode);
  if (!f) return nullptr;
  auto* h = new HMMIO__;
  h->file = f;
  h->writable = access != MMIO_READ || (flags & MMIO_CREATE);
  if (h->writable) {
    h->shortWriteAt = winmm::detail::FakeShortWriteAt();
    winmm::detail::FakeTargetOpened(h, p);
  }
  return h;
}

HMMIO mmioOpenW(const char16_t* path, MMIOINFO* info, DWORD flags) {
  if (!path) return nullptr;
  std::string utf8;
  if (!Utf16ToUtf8(path, &utf8)) return nullptr;
  return mmioOpen(utf8.c_str(), info, flags);
}

LONG mmioWrite(HMMIO h, const char* data, LONG size) {
  if (!h || !h->writable || size < 0 || (size > 0 && !data)) return -1;
  LONG want = size;
  if (h->shortWriteAt >= 0 && h->written + size > h->shortWriteAt) {
    want = static_cast<LONG>(h->shortWriteAt > h->written ? h->shortWriteAt - h->written : 0);
    h->shortWriteAt = -1;
    winmm::detail::FakeShortWriteMade();
  }
  std::size_t n = want > 0 ? std::fwrite(data, 1, static_cast<std::size_t>(want), h->file) : 0;
  h->written += static_cast<std::int64_t>(n);
  return static_cast<LONG>(n);
}

LONG mmioRead(HMMIO h, char* data, LONG size) {
  if (!h || size < 0 || (size > 0 && !data)) return -1;
  std::size_t n = std::fread(data, 1, static_cast<std::size_t>(size), h->file);
  if (n == 0 && std::ferror(h->file)) return -1;
  return static_cast<LONG>(n);
}

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
  if (!h || (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)) return -1;
  if (std::fseek(h->file, offset, origin) != 0) return -1;
  long pos = std::ftell(h->file);
  return pos < 0 || pos > 0x7FFFFFFF ? -1 : static_cast<LONG>(pos);
}

MMRESULT mmioClose(HMMIO h, UINT) {
  if (!h) return MMSYSERR_INVALHANDLE;
  if (h->writable) winmm::detail::FakeTargetClosed(h);
  int r = std::fclose(h->file);
  delete h;
  return r == 0 ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}
