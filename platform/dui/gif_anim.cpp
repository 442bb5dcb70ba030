/*
 * Decodes a GIF into full-size pixel frames and plays them by moving an index on a timer. Decoding
 * waits until the picture is first played or painted, and setting another image drops the frames
 * so that the next use decodes again. Each tick moves the index, asks for a repaint and sets the
 * timer anew, because frames can have different delays. With fewer than two frames no timer runs
 * and the picture is a still.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/dui/gif_anim.h"
#include "platform/dui/paint_manager.h"
#include "platform/dui/zip_source.h"

namespace DuiLib {

CGifAnimUI::CGifAnimUI() = default;
CGifAnimUI::~CGifAnimUI() {
  // The manager must not keep a timer for a control that is gone.
  if (m_pManager) m_pManager->KillTimer(this, kTimerId);
}
LPCTSTR CGifAnimUI::GetClass() const { return "GifAnimUI"; }
LPVOID CGifAnimUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "GifAnim")) return this;
  return CControlUI::GetInterface(pstrName);
}
void CGifAnimUI::DoInit() {
  if (m_bAutoPlay) PlayGif();
}
void CGifAnimUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  // Hiding also rewinds, so a picture shown again starts from its first frame.
  if (bVisible && m_bAutoPlay) PlayGif();
  else if (!bVisible) StopGif();
}
void CGifAnimUI::SetBkImage(LPCTSTR pStrImage) {
  StopGif();
  m_frames.clear();
  m_bLoaded = false;
  m_nFramePosition = 0;
  CControlUI::SetBkImage(pStrImage);
}
void CGifAnimUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // Caught here so that the old frames are dropped along with the old image name.
  if (EqualsNoCase(pstrName, "bkimage")) SetBkImage(pstrValue);
  else if (EqualsNoCase(pstrName, "autoplay")) m_bAutoPlay = ParseBool(pstrValue);
  else if (EqualsNoCase(pstrName, "autosize")) m_bAutoSize = ParseBool(pstrValue);
  else CControlUI::SetAttribute(pstrName, pstrValue);
}

// Decodes every frame into a full canvas, honouring transparency and the disposal methods.
bool CGifAnimUI::Load() {
  // Set before the attempt, so a file that fails to decode is not tried again at each paint. Only
  // SetBkImage clears it.
  m_bLoaded = true;
  m_frames.clear();
  TDrawInfo info;
  if (!ParseDrawInfo(m_sBkImage, &info) || info.sFile.empty()) return false;
  std::string path = CPaintManagerUI::ResolveResourceFile(info.sFile);
  int err = 0;
  std::string bytes;
  // The bytes and the read offset for the callback below. Both must outlive the decoder, which
  // reaches them through UserData.
  std::pair<const std::string*, std::size_t> reader{&bytes, 0};
  GifFileType* gif = nullptr;
  if (zipsource::IsArchiveName(path)) {
    if (!zipsource::ReadFile(path, &bytes)) return false;
    gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* data, int length) {
      auto* r = static_cast<std::pair<const std::string*, std::size_t>*>(g->UserData);
      // Near the end of the data only the remaining bytes are copied, and the short count tells
      // the decoder so.
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), r->first->size() - r->second);
      std::memcpy(data, r->first->data() + r->second, n);
      r->second += n;
      return static_cast<int>(n);
    }, &err);
  } else {
    gif = DGifOpenFileName(path.c_str(), &err);
  }
  if (!gif) return false;
  // Each frame keeps a whole canvas, so the limit bounds its cost: 4096 x 4096 pixels of 4 bytes
  // are 64 MiB per frame.
  if (DGifSlurp(gif) != GIF_OK || gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > 4096 || gif->SHeight > 4096) {
    DGifCloseFile(gif, &err);
    return false;
  }
  m_width = gif->SWidth;
  m_height = gif->SHeight;
  std::vector<std::uint32_t> canvas(static_cast<size_t>(m_width) * m_height, 0);
  for (int f = 0; f < gif->ImageCount; ++f) {
    SavedImage& img = gif->SavedImages[f];
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    gcb.DelayTime = 10;
    DGifSavedExtensionToGCB(gif, f, &gcb);
    // A frame's own palette goes before the shared one. With neither, the frame repeats the canvas
    // as it stands.
    ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    // Copied before drawing, since DISPOSE_PREVIOUS has to bring back the canvas without this
    // frame.
    std::vector<std::uint32_t> before = canvas;
    const int left = img.ImageDesc.Left, top = img.ImageDesc.Top, w = img.ImageDesc.Width, h = img.ImageDesc.Height;
    if (map && img.RasterBits) {
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int cx = left + x, cy = top + y;
          if (cx < 0 || cy < 0 || cx >= m_width || cy >= m_height) continue;
          int index = img.RasterBits[static_cast<size_t>(y) * w + x];
          // A skipped pixel leaves what earlier frames drew there.
          if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          // Pixels are either fully opaque or 0, so they count as premultiplied without any
          // multiplication.
          canvas[static_cast<size_t>(cy) * m_width + cx] = 0xFF000000u | (c.Red << 16) | (c.Green << 8) | c.Blue;
        }
      }
    }
    Frame frame;
    frame.pixels = canvas;
    // GIF delays are in hundredths of a second: 7 becomes 70 ms. A delay of 0 becomes 100 ms.
    frame.delayMs = gcb.DelayTime > 0 ? gcb.DelayTime * 10 : 100;
    m_frames.push_back(std::move(frame));
    // Disposal follows the storing of the frame, so it changes only what the next frame is drawn
    // on.
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(0, top); y < std::min(m_height, top + h); ++y)
        for (int x = std::max(0, left); x < std::min(m_width, left + w); ++x) canvas[static_cast<size_t>(y) * m_width + x] = 0;
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
  DGifCloseFile(gif, &err);
  if (m_bAutoSize && !m_frames.empty()) {
    SetFixedWidth(m_width);
    SetFixedHeight(m_height);
  }
  return !m_frames.empty();
}

void CGifAnimUI::ArmTimer() {
  if (!m_pManager || m_frames.size() < 2) return;
  m_pManager->SetTimer(this, kTimerId, static_cast<UINT>(m_frames[m_nFramePosition].delayMs));
}
void CGifAnimUI::PlayGif() {
  if (!m_bLoaded) Load();
  if (m_bPlaying || m_frames.size() < 2) return;
  m_bPlaying = true;
  ArmTimer();
}
void CGifAnimUI::PauseGif() {
  if (!m_bPlaying) return;
  m_bPlaying = false;
  if (m_pManager) m_pManager->KillTimer(this, kTimerId);
}
void CGifAnimUI::StopGif() {
  // Pausing alone keeps the position, and PlayGif would go on from there; stopping goes back to
  // frame 0.
  PauseGif();
  m_nFramePosition = 0;
  Invalidate();
}
void CGifAnimUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kTimerId) {
    // A tick that still arrives after a pause is swallowed without moving the picture.
    if (!m_bPlaying || m_frames.empty()) return;
    m_nFramePosition = (m_nFramePosition + 1) % static_cast<int>(m_frames.size());
    Invalidate();
    ArmTimer();
    return;
  }
  CControlUI::DoEvent(event);
}
void CGifAnimUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  PaintBkColor(r);
  // Reached undecoded when autoplay is off, so that the first frame still shows.
  if (!m_bLoaded) Load();
  if (!m_frames.empty()) {
    const Frame& f = m_frames[std::min<size_t>(m_nFramePosition, m_frames.size() - 1)];
    r.DrawPixels(m_rcItem, f.pixels.data(), m_width, m_height, m_width * 4);
  }
  PaintBorder(r);
}

}  // namespace DuiLib
