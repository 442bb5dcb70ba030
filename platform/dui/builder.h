#pragma once
// Building control trees from layout XML. A layout is a file name (resolved against the
// resource path, any letter case, '\' or '/') or XML text beginning with '<'. A builder
// parses its layout once and can build it any number of times.
#include <memory>
#include <string>

#include "platform/dui/control.h"

namespace DuiLib {

class CPaintManagerUI;

// Asked for every tag the kit does not know itself.
class VEK_EXPORT IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI* CreateControl(LPCTSTR pstrClass, CPaintManagerUI* pManager) = 0;
};

// Creates one of the kit's own controls by tag (any letter case); null for other tags.
VEK_EXPORT CControlUI* CreateBuiltinControl(LPCTSTR pstrClass);

class VEK_EXPORT CDialogBuilder {
 public:
  CDialogBuilder();
  ~CDialogBuilder();
  CDialogBuilder(const CDialogBuilder&) = delete;
  CDialogBuilder& operator=(const CDialogBuilder&) = delete;

  // Parses the layout (a file name or XML text) and builds it. With a paint manager, the
  // Window element's settings, fonts and default attributes go to it; with a parent container,
  // the built tree is added to it. Null on failure, with the reason in GetLastErrorMessage().
  CControlUI* Create(LPCTSTR xml, LPCTSTR type = nullptr, IDialogBuilderCallback* pCallback = nullptr,
                     CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
  // Builds the layout parsed by an earlier Create or Load again.
  CControlUI* Create(IDialogBuilderCallback* pCallback = nullptr, CPaintManagerUI* pManager = nullptr,
                     CControlUI* pParent = nullptr);
  // Parses without building.
  bool Load(LPCTSTR xml);
  bool IsLoaded() const;
  CDuiString GetLastErrorMessage() const { return m_sError; }

  // Reads a layout's text: XML text is returned as is, a file name is read through the
  // resource path. False when the file is missing or unreadable.
  static bool ReadLayoutText(LPCTSTR xml, std::string* out);

 private:
  CControlUI* Parse(void* element, CControlUI* pParent, CPaintManagerUI* pManager, int depth);
  static void AddToParent(CControlUI* built, CControlUI* pParent);
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  IDialogBuilderCallback* m_pCallback = nullptr;
  CDuiString m_sError;
};

}  // namespace DuiLib
