#pragma once
// The province-and-city drop-down of the main window: provinces on page 0 of "TbProvinceCity",
// one tile page of cities per province in "TbCitys" on page 1. A province click shows its cities;
// a city click reports the choice to the callback once and hides the panel, which stays made for
// the next use. The panel also hides when it loses activation, unless the pointer is over it.
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class CDistrictSelectCallBack;
class ReferenceLists;

class CDistrictSelectFrame : public FrameSkeleton {
 public:
  struct CityInfo {
    CString id;
    CString name;
  };
  struct ProviceInfo {
    CString id;
    CString name;
    std::vector<std::shared_ptr<CityInfo>> cities;
    DuiLib::CTileLayoutUI* tile = nullptr;  // its page in "TbCitys", owned by the control tree
  };

  // The run's reference lists (kept by reference), whose provinces and cities the panel offers;
  // "0" for either id selects nothing.
  CDistrictSelectFrame(const ReferenceLists& lists, CString provinceId, CString cityId)
      : m_lists(lists), m_initProvinceId(std::move(provinceId)), m_initCityId(std::move(cityId)) {}
  ~CDistrictSelectFrame() override;

  void SetCallback(CDistrictSelectCallBack* callback) { m_callback = callback; }

  DuiLib::LPCTSTR GetWindowClassName() const override { return "DistrictSelectFrame"; }
  // CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS.
  UINT GetClassStyle() const override { return 2059; }
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  // Routed timers are not handled: 0.
  LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL& bHandled) override {
    bHandled = FALSE;
    return 0;
  }

 protected:
  const char* LayoutFile() const override { return "Layout\\DistrictSelect\\DistrictSelectFrame.xml"; }
  unsigned Routes() const override {
    return kRouteCreate | kRouteSize | kRouteNcHitTest | kRouteNcActivate | kRouteTimer;
  }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void OnProvinceClick(DuiLib::CControlUI* option);
  void OnCityClick(DuiLib::CControlUI* option);
  std::shared_ptr<ProviceInfo> FindProvince(const CString& id) const;
  std::shared_ptr<CityInfo> FindCity(const CString& id) const;

  const ReferenceLists& m_lists;
  std::vector<std::shared_ptr<ProviceInfo>> m_provinces;
  CString m_initProvinceId;
  CString m_initCityId;
  CDistrictSelectCallBack* m_callback = nullptr;
  DuiLib::CContainerUI* m_provinceList = nullptr;
  DuiLib::CTabLayoutUI* m_provinceCity = nullptr;
  DuiLib::CTabLayoutUI* m_cities = nullptr;
  DuiLib::COptionUI* m_opProvince = nullptr;
  DuiLib::COptionUI* m_opCity = nullptr;
};
