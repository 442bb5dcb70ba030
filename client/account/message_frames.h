#pragma once
// The message frames of the window factory: the loading window that covers work done on another
// thread, the warning toast that closes itself, and the confirmation box with two buttons.
#include <string>

#include "client/ui/layout_frame.h"

// The loading window. With a text it shows the text page ("msg") and stays until it is closed;
// otherwise it shows the animation page and closes itself with -1 when its timer 1020 fires
// after the time-out (60000 ms when 0). A width and height, when given, are applied when the
// window initialises (position kept). The silent flag asks its opener to run it hidden.
class CLoadingFrameWnd : public CLayoutFrame {
 public:
  static constexpr UINT_PTR kCloseTimer = 1020;
  static constexpr int kDefaultTimeoutMs = 60000;

  // Stores the time-out (0: 60000 ms) and stops a running timer.
  void SetTimeout(int ms);
  void SetSilent(bool silent) { m_silent = silent; }
  bool IsSilent() const { return m_silent; }
  void SetSize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  void SetText(const std::string& text) { m_text = text; }

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekLoadingFrameWnd"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Loading.xml"; }
  void InitWindow() override;
  bool OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) override;

 private:
  int m_timeoutMs = 0;
  bool m_silent = false;
  int m_width = 0;
  int m_height = 0;
  std::string m_text;
};

// The warning toast: a text with one of four icons ("Icon1" .. "Icon4" by kind 0 .. 3) that
// closes itself when its timer 1017 fires after the display time.
class CWarningFrameWnd : public CLayoutFrame {
 public:
  static constexpr UINT_PTR kCloseTimer = 1017;
  CWarningFrameWnd(std::string text, int kind, int displayMs)
      : m_text(std::move(text)), m_kind(kind), m_displayMs(displayMs) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekWarningWnd"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Warning.xml"; }
  void InitWindow() override;
  bool OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) override;

 private:
  std::string m_text;
  int m_kind;
  int m_displayMs;
};

// The confirmation box: a message and two buttons; it closes with 1 for the first button and 0
// for the second. Mode 1 uses the compact button page ("OKButton2", "CancelButton2").
class CConfirmFrame : public CLayoutFrame {
 public:
  void SetContent(const std::string& text, const std::string& okText, const std::string& cancelText, int okLook,
                  int cancelLook, int mode);

  DuiLib::LPCTSTR GetWindowClassName() const override { return "ConfirmFrame"; }
  void Notify(DuiLib::TNotifyUI& msg) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\ConfirmFrame.xml"; }
  void InitWindow() override;

 private:
  std::string m_text, m_okText, m_cancelText;
  int m_okLook = 0;
  int m_cancelLook = 0;
  int m_mode = 0;
};
