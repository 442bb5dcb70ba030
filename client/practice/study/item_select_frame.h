#pragma once
// CItemSelectFrame: the modal window in which the student chooses the study centre's textbook
// ("ItemSelectFrame", "Layout\StudyCenter\ItemSelect.xml"): a series, a volume of the series, then
// a unit of the volume. It works on the study context's lists and on the page's study handler,
// which it borrows; its only request is the volume's unit list, through the handler. Result 1
// when a unit was confirmed ("BtnOK"), 0 otherwise. The object deletes itself once its window is
// gone.
#include <memory>

#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class CStudyCenterHandler;

class CItemSelectFrame : public FrameSkeleton {
 public:
  explicit CItemSelectFrame(std::shared_ptr<CStudyCenterHandler> handler);
  DuiLib::LPCTSTR GetWindowClassName() const override { return "ItemSelectFrame"; }
  static void RegisterMaker(FrameMakers& makers);

  void FillSeries();
  void FillVolumes(const CString& seriesName);
  void LoadUnits();
  void FillUnits();
  void SelectUnit(const CString& unitIdText);

  int ChosenBookId() const { return m_bookId; }
  int ChosenUnitId() const { return m_unitId; }

 protected:
  const char* LayoutFile() const override { return "Layout\\StudyCenter\\ItemSelect.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  DuiLib::CControlUI* Build(const char* layout);

  DuiLib::CTabLayoutUI* m_mainTab = nullptr;
  DuiLib::CContainerUI* m_unitList = nullptr;
  DuiLib::CContainerUI* m_seriesList = nullptr;
  DuiLib::CContainerUI* m_volumeList = nullptr;
  std::shared_ptr<CStudyCenterHandler> m_handler;
  int m_bookId = 0;
  int m_unitId = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
