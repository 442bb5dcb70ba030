#pragma once
// A progress bar and the slider the user drags along it.
#include "platform/dui/label.h"

namespace DuiLib {

class VEK_EXPORT CProgressUI : public CLabelUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool b = true);
  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int n);
  int GetMaxValue() const { return m_nMax; }
  void SetMaxValue(int n);
  int GetValue() const { return m_nValue; }
  void SetValue(int n);
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(IRenderer& r) override;

 protected:
  bool m_bHorizontal = true;
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  DWORD m_dwForeColor = 0;
};

// A progress bar the user drags; "valuechanged" when a drag or click ends with a new value.
class VEK_EXPORT CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;
  int GetChangeStep() const { return m_nStep; }
  void SetChangeStep(int step) { m_nStep = step; }
  void SetThumbSize(SIZE sz) { m_szThumb = sz; }
  RECT GetThumbRect() const;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(IRenderer& r) override;

 protected:
  int ValueAt(POINT pt) const;
  SIZE m_szThumb{10, 10};
  UINT m_uButtonState = 0;
  int m_nStep = 1;
  CDuiString m_sThumbImage, m_sThumbHotImage, m_sThumbPushedImage;
};

}  // namespace DuiLib
