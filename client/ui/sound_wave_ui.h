#pragma once
// Small drawing controls made by layout tag: the scrolling level strip ("SoundWaveLabel2"),
// the bar strip ("SoundWaveLabel") and the percentage ring ("Circular").
#include <deque>
#include <memory>

#include "platform/dui/label.h"
#include "platform/dui/pixel_surface.h"
#include "platform/dui/text.h"

// A microphone level strip on a dark grid: each level adds one column at the left and pushes
// the older ones to the right.
class CSoundWaveLabel2 : public DuiLib::CLabelUI {
 public:
  ~CSoundWaveLabel2() override;
  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) override;

  void AddLevel(int level);
  // Drops the strip; the next level starts a fresh one of the control's size then.
  void ReleaseSurface();
  const DuiLib::CPixelSurface* Surface() const { return m_surface.get(); }

 private:
  std::unique_ptr<DuiLib::CPixelSurface> m_surface;
};

// Vertical bars of queued levels from the bottom edge, newest at the left.
class CSoundWaveLabel : public DuiLib::CLabelUI {
 public:
  ~CSoundWaveLabel() override;
  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) override;
  // The queue of levels, oldest first.
  std::deque<int>& Levels() { return m_levels; }

 private:
  std::deque<int> m_levels;
};

namespace DuiLib {

// A ring showing a percentage, clockwise from 12 o'clock. Colours are read as 0x00BBGGRR.
class CCircularUI : public CTextUI {
 public:
  ~CCircularUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(IRenderer& r, const RECT& rcPaint) override;

  void SetPercent(float percent);
  float GetPercent() const { return m_percent; }
  DWORD SolidColor() const { return m_solid; }
  DWORD HollowColor() const { return m_hollow; }
  int PenWidth() const { return m_penWidth; }

 private:
  DWORD m_solid = 0;
  DWORD m_hollow = 0xFFFF0000;
  int m_penWidth = 4;
  float m_percent = 0;
};

}  // namespace DuiLib
