/*
 * Parses image descriptions into TDrawInfo and implements a renderer that records drawing calls
 * instead of producing pixels. BeginFrame empties the display list and the clip stack; after it,
 * calls append items through Add in call order. Clip intersects a rectangle with the whole stack,
 * and its callers differ: some store the clipped rectangle, others only test whether anything is
 * left. Sizes come from arithmetic on characters and from file headers, so no font or picture is
 * decoded.
 */
#include "platform/dui/render.h"

#include <algorithm>

#include <cctype>
#include <cstring>
#include <fstream>

#include "platform/dui/zip_source.h"

namespace DuiLib {

// Text without '=' is taken whole as the file name, even when empty, so a path that contains '='
// is read as key='value' pairs instead. Keys match in any case, unknown keys are skipped and a
// repeated key overwrites the earlier one. On false, *out may already hold the pairs read before
// the bad one.
bool ParseDrawInfo(const std::string& text, TDrawInfo* out) {
  *out = TDrawInfo{};
  if (text.find('=') == std::string::npos) {
    out->sFile = text;
    return true;
  }
  size_t i = 0;
  bool any = false;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    size_t eq = text.find('=', i);
    if (eq == std::string::npos) return false;
    std::string key = text.substr(i, eq - i);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    i = eq + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || (text[i] != '\'' && text[i] != '"')) return false;
    char q = text[i++];
    size_t end = text.find(q, i);
    if (end == std::string::npos) return false;
    std::string value = text.substr(i, end - i);
    i = end + 1;
    any = true;
    if (key == "file") out->sFile = value;
    else if (key == "dest") { out->rcDest = ParseRect(value.c_str()); out->bDest = true; }
    else if (key == "source") { out->rcSource = ParseRect(value.c_str()); out->bSource = true; }
    else if (key == "corner") out->rcCorner = ParseRect(value.c_str());
    else if (key == "fade") {
      // The number is read as the first field of a rectangle and clamped before narrowing to a
      // byte: 300 becomes 255 rather than wrapping to 44.
      long f = ParseRect(value.c_str()).left;
      out->uFade = static_cast<BYTE>(f < 0 ? 0 : f > 255 ? 255 : f);
    } else if (key == "mask") out->dwMask = ParseColor(value.c_str());
    else if (key == "hole") out->bHole = ParseBool(value.c_str());
    else if (key == "xtiled") out->bTiledX = ParseBool(value.c_str());
    else if (key == "ytiled") out->bTiledY = ParseBool(value.c_str());
  }
  return any;
}

// ---- headless -----------------------------------------------------------------------------------
namespace {
int CharWidth(unsigned char lead, int size) {
  int half = size / 2 > 0 ? size / 2 : 1;
  return lead < 0x80 ? half : size;
}
// Length of a UTF-8 sequence from its lead byte: 0xE4 >> 4 is 14, so 3. A stray continuation byte
// counts as 1, which keeps the measuring loop moving.
size_t SeqLen(unsigned char c) { return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1; }
}  // namespace

void CHeadlessRenderer::BeginFrame(int, int) {
  items_.clear();
  clips_.clear();
}
RECT CHeadlessRenderer::Clip(const RECT& rc) const {
  RECT r = rc;
  for (const RECT& c : clips_) IntersectRect(&r, r, c);
  return r;
}
void CHeadlessRenderer::Add(TDisplayItem item) { items_.push_back(std::move(item)); }
void CHeadlessRenderer::PushClip(const RECT& rc) {
  clips_.push_back(rc);
  Add(TDisplayItem{"clip", rc, 0, {}, 0, 0});
}
// Clipping uses the bounding rectangle of the ellipse; only the recorded text tells the two kinds
// of clip apart.
void CHeadlessRenderer::PushClipEllipse(const RECT& rc) {
  clips_.push_back(rc);
  Add(TDisplayItem{"clip", rc, 0, "ellipse", 0, 0});
}
void CHeadlessRenderer::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
  Add(TDisplayItem{"unclip", {}, 0, {}, 0, 0});
}
void CHeadlessRenderer::FillRect(const RECT& rc, DWORD argb) {
  RECT r = Clip(rc);
  if (!IsRectEmpty(r)) Add(TDisplayItem{"fill", r, argb, {}, 0, 0});
}
// A gradient borrows fields of the item: size holds 1 for vertical or 0 for horizontal, and style
// holds the second colour.
void CHeadlessRenderer::FillGradient(const RECT& rc, DWORD a, DWORD b, bool vertical) {
  RECT r = Clip(rc);
  if (!IsRectEmpty(r)) Add(TDisplayItem{"gradient", r, a, {}, vertical ? 1 : 0, b});
}
// Outlines keep their full rectangle and do not consult the clip stack, so one outside the clip is
// still recorded.
void CHeadlessRenderer::DrawRect(const RECT& rc, int size, DWORD argb) { Add(TDisplayItem{"rect", rc, argb, {}, size, 0}); }
void CHeadlessRenderer::DrawRoundRect(const RECT& rc, int size, int, int, DWORD argb) {
  Add(TDisplayItem{"roundrect", rc, argb, {}, size, 0});
}
void CHeadlessRenderer::FillRoundRect(const RECT& rc, int, int, DWORD argb) { Add(TDisplayItem{"fillround", Clip(rc), argb, {}, 0, 0}); }
void CHeadlessRenderer::DrawLine(int x1, int y1, int x2, int y2, int size, DWORD argb) {
  Add(TDisplayItem{"line", RECT{x1, y1, x2, y2}, argb, {}, size, 0});
}
void CHeadlessRenderer::FillEllipse(const RECT& rc, DWORD argb) { Add(TDisplayItem{"ellipse", rc, argb, {}, 0, 0}); }
void CHeadlessRenderer::DrawArc(const RECT& rc, double startDeg, double sweepDeg, int size, DWORD argb) {
  Add(TDisplayItem{"arc", rc, argb, std::to_string(static_cast<int>(startDeg)) + "," + std::to_string(static_cast<int>(sweepDeg)), size, 0});
}
// Breaks between characters, not words. With size 12 and maxWidth 20, "abc" takes 18; a CJK
// character after it would reach 30, so it wraps and the result is 18 x 24. A trailing newline
// adds a line, while empty text has height 0.
SIZE CHeadlessRenderer::MeasureText(const std::string& text, const TFontInfo& font, int maxWidth) {
  int size = font.iSize > 0 ? font.iSize : 12;
  int lines = 1, x = 0, widest = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      widest = std::max(widest, x);
      x = 0;
      ++lines;
      ++i;
      continue;
    }
    int w = CharWidth(c, size);
    // x > 0 lets a character wider than maxWidth stand alone on its line; otherwise an empty line
    // would be counted before it.
    if (maxWidth > 0 && x > 0 && x + w > maxWidth) {
      widest = std::max(widest, x);
      x = 0;
      ++lines;
    }
    x += w;
    i += SeqLen(c);
  }
  widest = std::max(widest, x);
  return SIZE{widest, text.empty() ? 0 : lines * size};
}
void CHeadlessRenderer::DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) {
  if (text.empty()) return;
  RECT clipped = Clip(rc);
  if (IsRectEmpty(clipped)) return;
  Add(TDisplayItem{"text", rc, argb, text, font.iSize, style});
}
void CHeadlessRenderer::DrawTextRuns(const RECT& rc, const std::string& text, const std::vector<TTextRun>& runs,
                                     const TFontInfo& font, DWORD argb, UINT style) {
  if (text.empty() || IsRectEmpty(Clip(rc))) return;
  DrawText(rc, text, font, argb, style);
  for (const TTextRun& run : runs) {
    // Offsets are bytes; a run that is empty, reversed or past the end is dropped, which also
    // keeps substr within range.
    if (run.begin >= run.end || run.end > text.size()) continue;
    Add(TDisplayItem{"textrun", rc, run.argb, text.substr(run.begin, run.end - run.begin), font.iSize, style});
  }
}
bool CHeadlessRenderer::GetImageSize(const std::string& path, SIZE* size) {
  // 24 bytes reach the end of the dimensions in a PNG: 8 of signature, 8 of chunk length and type,
  // then two 4-byte numbers.
  unsigned char h[24] = {};
  std::streamsize got = 0;
  if (zipsource::IsArchiveName(path)) {
    std::string bytes;
    if (!zipsource::ReadFile(path, &bytes)) return false;
    got = static_cast<std::streamsize>(std::min<std::size_t>(bytes.size(), sizeof h));
    std::memcpy(h, bytes.data(), static_cast<std::size_t>(got));
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.read(reinterpret_cast<char*>(h), sizeof h);
    got = in.gcount();
  }
  if (got >= 24 && std::memcmp(h, "\x89PNG", 4) == 0) {
    // PNG stores these big-endian; a value with its top bit set turns negative and is refused
    // below.
    size->cx = static_cast<LONG>((h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19]);
    size->cy = static_cast<LONG>((h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23]);
    return size->cx >= 0 && size->cy >= 0;
  }
  if (got >= 10 && std::memcmp(h, "GIF8", 4) == 0) {
    // GIF uses two little-endian bytes for each dimension: 0x40 0x01 is 320.
    size->cx = h[6] | (h[7] << 8);
    size->cy = h[8] | (h[9] << 8);
    return true;
  }
  return false;
}
bool CHeadlessRenderer::DrawImage(const RECT& rcDest, const std::string& path, const TDrawInfo& info) {
  SIZE sz{};
  // The header is read again on each call, and a file that is neither PNG nor GIF counts as not
  // drawn.
  if (!GetImageSize(path, &sz)) return false;
  RECT r = Clip(rcDest);
  if (IsRectEmpty(r)) return false;
  Add(TDisplayItem{"image", rcDest, info.uFade, path, 0, 0});
  return true;
}
void CHeadlessRenderer::DrawPixels(const RECT& rc, const std::uint32_t*, int width, int height, int) {
  Add(TDisplayItem{"pixels", rc, 0, std::to_string(width) + "x" + std::to_string(height), 0, 0});
}
std::vector<TDisplayItem> CHeadlessRenderer::ItemsOf(const std::string& op) const {
  std::vector<TDisplayItem> out;
  for (const auto& i : items_)
    if (i.op == op) out.push_back(i);
  return out;
}

}  // namespace DuiLib
