#pragma once
// CWebResultWnd ("NorvVekWebResultWnd"): the result of one classroom speaking task as a web page.
// The lesson window gives it the page scripts (the task's scores, texts and file paths, each text
// a JSON string literal) and runs it modal over its shield; it loads the common result page
// "<content folder>\common\pc-class-result-index.html" and runs the scripts there once each, in
// order. The page closes it through the bridge ("closeResult": 1280 to the window titled with the
// product title and "-听说课堂-练习结果").
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"

class CCefBrowserUI;

class CWebResultWnd : public FrameSkeleton {
 public:
  // The page is the result page of the "common" folder of the data folder given.
  CWebResultWnd(std::vector<std::string> scripts, CString dataFolder)
      : m_scripts(std::move(scripts)), m_dataFolder(std::move(dataFolder)) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekWebResultWnd"; }
  // The window's title (the bridge finds it by its end).
  static std::string Title();
  const std::vector<std::string>& Scripts() const { return m_scripts; }
  // SC_CLOSE ends the client's message loop (the pen pop-up's answer).
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 protected:
  const char* LayoutFile() const override { return "Layout\\ListenClass\\WebResultWnd.xml"; }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void LoadResultPage();

  CCefBrowserUI* m_page = nullptr;
  std::vector<std::string> m_scripts;
  CString m_dataFolder;
};
