#pragma once
// Drawing behind one interface. Controls paint through an IRenderer; the headless renderer
// records a display list with deterministic text metrics, the cairo renderer draws real
// pixels into an ARGB image that can be saved as PNG.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dui/base.h"

namespace DuiLib {

struct TFontInfo {
  std::string sFontName = "Noto Sans CJK SC";
  int iSize = 12;  // pixel height
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
};

// A parsed image description: "file.png" or "file='x' dest='..' source='..' corner='..' fade='..'".
struct TDrawInfo {
  std::string sFile;  // as written (resolved against the resource path by the paint manager)
  RECT rcDest{};
  bool bDest = false;
  RECT rcSource{};
  bool bSource = false;
  RECT rcCorner{};
  BYTE uFade = 255;
  DWORD dwMask = 0;
  bool bHole = false;
  bool bTiledX = false;
  bool bTiledY = false;
};
// False when the text is not a valid image description (it is then not drawn).
VEK_EXPORT bool ParseDrawInfo(const std::string& text, TDrawInfo* out);

// A run of coloured text inside a text drawn by DrawTextRuns: bytes [begin, end) of the text.
struct TTextRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  DWORD argb = 0;
};

class VEK_EXPORT IRenderer {
 public:
  virtual ~IRenderer() = default;
  // A new frame of the given client size; clears what was drawn before.
  virtual void BeginFrame(int width, int height) = 0;
  virtual void EndFrame() {}
  virtual void PushClip(const RECT& rc) = 0;
  virtual void PushClipEllipse(const RECT& rc) = 0;
  // A rectangle whose corners are quarter ellipses of width x height (a window's region).
  virtual void PushClipRoundRect(const RECT& rc, int width, int height) { PushClip(rc); }
  virtual void PopClip() = 0;
  virtual void FillRect(const RECT& rc, DWORD argb) = 0;
  virtual void FillGradient(const RECT& rc, DWORD argbFrom, DWORD argbTo, bool vertical) = 0;
  virtual void DrawRect(const RECT& rc, int size, DWORD argb) = 0;
  virtual void DrawRoundRect(const RECT& rc, int size, int width, int height, DWORD argb) = 0;
  virtual void FillRoundRect(const RECT& rc, int width, int height, DWORD argb) = 0;
  virtual void DrawLine(int x1, int y1, int x2, int y2, int size, DWORD argb) = 0;
  virtual void FillEllipse(const RECT& rc, DWORD argb) = 0;
  // Angles in degrees, clockwise from the positive x axis.
  virtual void DrawArc(const RECT& rc, double startDeg, double sweepDeg, int size, DWORD argb) = 0;
  // Size of a text in a font; maxWidth > 0 wraps lines at that width.
  virtual SIZE MeasureText(const std::string& text, const TFontInfo& font, int maxWidth) = 0;
  virtual void DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) = 0;
  // Text in argb with the runs in their own colours (laid out as DrawText lays it out). The base
  // draws the text in argb alone.
  virtual void DrawTextRuns(const RECT& rc, const std::string& text, const std::vector<TTextRun>& runs,
                            const TFontInfo& font, DWORD argb, UINT style) {
    DrawText(rc, text, font, argb, style);
  }
  // Image files are given as resolved paths. False when the file cannot be read.
  virtual bool GetImageSize(const std::string& path, SIZE* size) = 0;
  virtual bool DrawImage(const RECT& rcDest, const std::string& path, const TDrawInfo& info) = 0;
  // Draws a pixel buffer (premultiplied ARGB, 32 bits per pixel) stretched into rc.
  virtual void DrawPixels(const RECT& rc, const std::uint32_t* pixels, int width, int height, int stride) = 0;
  // Drops cached pictures of a path (all when empty).
  virtual void ForgetImage(const std::string& path) {}
  // The un-premultiplied 0xAARRGGBB of a pixel already painted in the frame being drawn;
  // false when the renderer keeps no pixels (headless) or the point lies outside.
  virtual bool ReadPixel(int x, int y, DWORD* argb) const { return false; }
};

// One drawing operation recorded by the headless renderer.
struct TDisplayItem {
  std::string op;  // "fill", "gradient", "rect", "roundrect", "fillround", "line", "ellipse", "arc", "text", "image", "pixels", "clip", "unclip"
  RECT rc{};
  DWORD color = 0;
  std::string text;   // text drawn, or the image path
  int size = 0;       // border/line size, font size
  UINT style = 0;
};

// Deterministic metrics: an ASCII character is half the font size wide (at least 1), any
// other character the full font size; a line is the font size high.
class VEK_EXPORT CHeadlessRenderer : public IRenderer {
 public:
  void BeginFrame(int width, int height) override;
  void PushClip(const RECT& rc) override;
  void PushClipEllipse(const RECT& rc) override;
  void PopClip() override;
  void FillRect(const RECT& rc, DWORD argb) override;
  void FillGradient(const RECT& rc, DWORD argbFrom, DWORD argbTo, bool vertical) override;
  void DrawRect(const RECT& rc, int size, DWORD argb) override;
  void DrawRoundRect(const RECT& rc, int size, int width, int height, DWORD argb) override;
  void FillRoundRect(const RECT& rc, int width, int height, DWORD argb) override;
  void DrawLine(int x1, int y1, int x2, int y2, int size, DWORD argb) override;
  void FillEllipse(const RECT& rc, DWORD argb) override;
  void DrawArc(const RECT& rc, double startDeg, double sweepDeg, int size, DWORD argb) override;
  SIZE MeasureText(const std::string& text, const TFontInfo& font, int maxWidth) override;
  void DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) override;
  // Records the "text" item, then one "textrun" item per run (its bytes and colour).
  void DrawTextRuns(const RECT& rc, const std::string& text, const std::vector<TTextRun>& runs, const TFontInfo& font,
                    DWORD argb, UINT style) override;
  bool GetImageSize(const std::string& path, SIZE* size) override;
  bool DrawImage(const RECT& rcDest, const std::string& path, const TDrawInfo& info) override;
  void DrawPixels(const RECT& rc, const std::uint32_t* pixels, int width, int height, int stride) override;

  const std::vector<TDisplayItem>& Items() const { return items_; }
  // Items of one operation kind, in drawing order.
  std::vector<TDisplayItem> ItemsOf(const std::string& op) const;

 private:
  std::vector<TDisplayItem> items_;
  std::vector<RECT> clips_;
  RECT Clip(const RECT& rc) const;
  void Add(TDisplayItem item);
};

// Real pixels: cairo image surface (ARGB32), text by pango with a CJK-capable font.
class VEK_EXPORT CCairoRenderer : public IRenderer {
 public:
  CCairoRenderer();
  ~CCairoRenderer() override;
  void BeginFrame(int width, int height) override;
  void PushClip(const RECT& rc) override;
  void PushClipEllipse(const RECT& rc) override;
  void PushClipRoundRect(const RECT& rc, int width, int height) override;
  void PopClip() override;
  void FillRect(const RECT& rc, DWORD argb) override;
  void FillGradient(const RECT& rc, DWORD argbFrom, DWORD argbTo, bool vertical) override;
  void DrawRect(const RECT& rc, int size, DWORD argb) override;
  void DrawRoundRect(const RECT& rc, int size, int width, int height, DWORD argb) override;
  void FillRoundRect(const RECT& rc, int width, int height, DWORD argb) override;
  void DrawLine(int x1, int y1, int x2, int y2, int size, DWORD argb) override;
  void FillEllipse(const RECT& rc, DWORD argb) override;
  void DrawArc(const RECT& rc, double startDeg, double sweepDeg, int size, DWORD argb) override;
  SIZE MeasureText(const std::string& text, const TFontInfo& font, int maxWidth) override;
  void DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) override;
  // The runs become pango foreground attributes of the one layout.
  void DrawTextRuns(const RECT& rc, const std::string& text, const std::vector<TTextRun>& runs, const TFontInfo& font,
                    DWORD argb, UINT style) override;
  bool GetImageSize(const std::string& path, SIZE* size) override;
  bool DrawImage(const RECT& rcDest, const std::string& path, const TDrawInfo& info) override;
  void DrawPixels(const RECT& rc, const std::uint32_t* pixels, int width, int height, int stride) override;
  void ForgetImage(const std::string& path) override;
  bool ReadPixel(int x, int y, DWORD* argb) const override;

  // A frame that redraws only part of the image: when the size is unchanged, the pixels outside
  // *dirty stay and drawing is clipped to it; otherwise the whole image is new and *dirty becomes
  // all of it. Ends with PopClip.
  void BeginPartialFrame(int width, int height, RECT* dirty);
  // The image: premultiplied ARGB, 32 bits a pixel, rows of *stride bytes (null before a frame).
  const std::uint32_t* Pixels(int* stride) const;

  int Width() const;
  int Height() const;
  // Un-premultiplied 0xAARRGGBB of a pixel of the last frame (0 outside).
  DWORD GetPixel(int x, int y) const;
  bool WritePng(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace DuiLib
