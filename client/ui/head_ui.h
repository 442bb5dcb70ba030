#pragma once
// Button-based controls made by layout tag: the circular avatar ("HeadIcon") and the frame
// animation ("ImgPlayer").
#include <string>
#include <vector>

#include "platform/dui/button.h"

namespace DuiLib {

// The user's picture clipped to a circle with a ring around it; a default picture stands in
// when the user's picture file does not exist.
class CHeadUI : public CButtonUI {
 public:
  CHeadUI();
  ~CHeadUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintBkImage(IRenderer& r) override;

  const std::string& DefaultImage() const { return m_defaultImage; }
  DWORD PenColor() const { return m_penColor; }
  int PenWidth() const { return m_penWidth; }
  bool AutoPenColor() const { return m_autoPenColor; }

 private:
  std::string m_defaultImage;
  bool m_autoPenColor = false;
  DWORD m_penColor = 0xFFFFFFFF;
  int m_penWidth = 2;
};

// Shows a list of pictures one after another as its background image (timer 100).
class CImgPlayerUI : public CButtonUI {
 public:
  ~CImgPlayerUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void DoEvent(TEventUI& event) override;

  void NextFrame();
  const std::vector<std::string>& Frames() const { return m_frames; }
  int Elapse() const { return m_elapse; }

 private:
  void StartTimer();
  int m_elapse = 40;
  bool m_autoPlay = false;
  std::vector<std::string> m_frames;
  int m_next = 0;
};

}  // namespace DuiLib
