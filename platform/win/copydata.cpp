#include "platform/win/copydata.h"

#include <cstring>
#include <limits>
#include <vector>

namespace win {

DWORD CopyDataSize(std::size_t textLength) {
  if (textLength > (std::numeric_limits<DWORD>::max() - 1) / 2) return 0;
  return static_cast<DWORD>(2 * textLength + 1);
}

LRESULT SendCopyDataText(HWND to, const std::string& text, WPARAM wParam, ULONG_PTR dwData) {
  const DWORD size = CopyDataSize(text.size());
  if (size == 0) return 0;
  std::vector<char> buffer(size, '\0');
  std::memcpy(buffer.data(), text.data(), text.size());
  COPYDATASTRUCT cds;
  cds.dwData = dwData;
  cds.cbData = size;
  cds.lpData = buffer.data();
  return SendMessage(to, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds));
}

std::string CopyDataText(const COPYDATASTRUCT* data) {
  if (!data || !data->lpData || data->cbData == 0) return {};
  const char* bytes = static_cast<const char*>(data->lpData);
  const void* nul = std::memchr(bytes, '\0', data->cbData);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : data->cbData;
  return std::string(bytes, length);
}

std::u16string CopyDataWideText(const COPYDATASTRUCT* data) {
  std::u16string wide;
  if (!data || !data->lpData) return wide;
  const char* bytes = static_cast<const char*>(data->lpData);
  for (DWORD i = 0; i + 1 < data->cbData; i += 2) {
    char16_t unit;
    std::memcpy(&unit, bytes + i, sizeof unit);
    if (unit == 0) break;
    wide.push_back(unit);
  }
  return wide;
}

}  // namespace win
