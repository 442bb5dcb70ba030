/*
 * Declares the base class from which controls derive, with virtual hooks for layout, events and
 * painting. A control works detached as well: manager and parent start as null and are set
 * together by SetManager. Derived classes usually replace a single step, such as DoInit, DoEvent
 * or one of the Paint methods, while Init, Event and DoPaint keep the order in which those steps
 * run. Colours and sizes default to zero, which leaves background and border undrawn.
 */
#pragma once
// The base control: identity, geometry, state, attributes, events and painting.
#include <map>
#include <string>

#include "platform/dui/base.h"
#include "platform/dui/render.h"

namespace DuiLib {

// Declared ahead of the class because the callback type below names it.
class CControlUI;
using FINDCONTROLPROC = CControlUI* (*)(CControlUI*, LPVOID);

class VEK_EXPORT CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  // Not copyable: the manager is told about a control by its address, and a copy would carry the
  // same manager and parent pointers without having been attached.
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual CDuiString GetName() const;
  virtual void SetName(LPCTSTR pstrName);
  virtual LPCTSTR GetClass() const;
  virtual LPVOID GetInterface(LPCTSTR pstrName);
  virtual UINT GetControlFlags() const;
  virtual bool Activate();
  virtual CPaintManagerUI* GetManager() const;
  // Pass bInit as false to attach without running Init, for instance when the control was
  // initialised before.
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const;

  // Text
  virtual CDuiString GetText() const;
  virtual void SetText(LPCTSTR pstrText);
  virtual CDuiString GetToolTip() const;
  virtual void SetToolTip(LPCTSTR pstrText);
  virtual CDuiString GetUserData() const;
  virtual void SetUserData(LPCTSTR pstrText);
  virtual UINT_PTR GetTag() const;
  virtual void SetTag(UINT_PTR pTag);
  CDuiString GetVirtualWnd() const;
  void SetVirtualWnd(LPCTSTR pstrValue);

  // Look
  DWORD GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(DWORD dwBackColor);
  DWORD GetBkColor2() const { return m_dwBackColor2; }
  void SetBkColor2(DWORD dwBackColor);
  DWORD GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(DWORD dwBorderColor);
  DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
  void SetFocusBorderColor(DWORD dwBorderColor);
  RECT GetBorderSize() const { return m_rcBorderSize; }
  void SetBorderSize(RECT rc);
  void SetBorderSize(int iSize);
  SIZE GetBorderRound() const { return m_cxyBorderRound; }
  void SetBorderRound(SIZE cxyRound);
  CDuiString GetBkImage() const { return m_sBkImage; }
  void SetBkImage(LPCTSTR pStrImage);
  CDuiString GetForeImage() const { return m_sForeImage; }
  void SetForeImage(LPCTSTR pStrImage);
  // Draws an image description into this control's rectangle; false when nothing was drawn.
  bool DrawImage(IRenderer& r, const CDuiString& sImage, LPCTSTR pStrModify = nullptr);

  // Geometry
  virtual const RECT& GetPos() const;
  // With bNeedInvalidate false the rectangle is stored without any repaint request, so the caller
  // must cover both the old and the new area.
  virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual int GetX() const;
  virtual int GetY() const;
  virtual RECT GetPadding() const;
  virtual void SetPadding(RECT rcPadding);
  virtual SIZE GetFixedXY() const;
  virtual void SetFixedXY(SIZE szXY);
  virtual int GetFixedWidth() const;
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const;
  virtual void SetMaxHeight(int cy);
  // The "pos" of a float control, relative to its parent's top-left corner.
  RECT GetFloatPos() const { return m_rcFloat; }
  void SetFloatPos(RECT rc);
  virtual SIZE EstimateSize(SIZE szAvailable);

  // State
  virtual bool IsVisible() const;
  virtual void SetVisible(bool bVisible = true);
  virtual void SetInternVisible(bool bVisible = true);
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool bEnable = true);
  virtual bool IsKeyboardEnabled() const;
  virtual void SetKeyboardEnabled(bool bEnable = true);
  virtual bool IsFocused() const;
  virtual void SetFocus();
  virtual bool IsFloat() const;
  virtual void SetFloat(bool bFloat = true);

  // The base version tests only this control; a class that holds children has to override it to
  // search them.
  virtual CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags);

  void Invalidate();
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  void NeedUpdate();
  void NeedParentUpdate();

  // Runs from SetManager on every attach with a parent and bInit true, so DoInit can be called
  // more than once in a control's life.
  virtual void Init();
  virtual void DoInit();

  // Events: Event runs the kit's event filter, then DoEvent.
  virtual void Event(TEventUI& event);
  virtual void DoEvent(TEventUI& event);

  virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);
  // "name=\"value\" name2=\"value2\"" (double or single quotes).
  CControlUI* ApplyAttributeList(LPCTSTR pstrList);

  // Painting: the control's own rectangle clipped to rcPaint.
  virtual void DoPaint(IRenderer& r, const RECT& rcPaint);
  virtual void PaintBkColor(IRenderer& r);
  virtual void PaintBkImage(IRenderer& r);
  virtual void PaintStatusImage(IRenderer& r);
  virtual void PaintText(IRenderer& r);
  virtual void PaintBorder(IRenderer& r);

 protected:
  // Not owned. Null until SetManager is called, which is why each use is guarded.
  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  CDuiString m_sName;
  CDuiString m_sText;
  CDuiString m_sToolTip;
  CDuiString m_sUserData;
  CDuiString m_sVirtualWnd;
  UINT_PTR m_pTag = 0;
  // Starts true, so a new control counts as needing layout until its first SetPos.
  bool m_bUpdateNeeded = true;
  bool m_bVisible = true;
  // A second visibility switch, independent of m_bVisible; the control shows only when both are
  // true. This lets a container hide it without losing the user's own setting.
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bKeyboardEnabled = true;
  // Written only by DoEvent on focus events; SetFocus merely asks the manager.
  bool m_bFocused = false;
  bool m_bFloat = false;
  bool m_bSetPos = false;
  // In the same coordinates as the paint rectangle and the area passed to the manager's
  // Invalidate, not relative to the parent.
  RECT m_rcItem{};
  RECT m_rcPadding{};
  RECT m_rcFloat{};
  SIZE m_cXY{};
  // Written by the width and height setters and also by SetFloatPos, so the later call wins.
  SIZE m_cxyFixed{};
  SIZE m_cxyMin{};
  SIZE m_cxyMax{9999, 9999};
  // For this and the border colours 0 means nothing is drawn, so fully transparent black cannot be
  // told apart from unset.
  DWORD m_dwBackColor = 0;
  DWORD m_dwBackColor2 = 0;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  RECT m_rcBorderSize{};
  SIZE m_cxyBorderRound{};
  CDuiString m_sBkImage;
  CDuiString m_sForeImage;
  // The visible part of m_rcItem, stored by DoPaint before the paint steps so that their overrides
  // can read it.
  RECT m_rcPaint{};
};

}  // namespace DuiLib
