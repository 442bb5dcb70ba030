#include "client/account/district_select_frame.h"

#include "client/core/district_select_callback.h"
#include "client/core/window_openers_front.h"
#include "client/core/reference_lists.h"
#include "client/core/window_lookup.h"
#include "client/ui/frame_controls.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

constexpr int kOptionFont = 2;
constexpr int kCityColumns = 5;

COptionUI* NewOption(const CString& name, const CString& id, const char* group) {
  auto* option = new COptionUI;
  option->SetText(name.GetString());
  option->SetToolTip(name.GetString());
  option->SetUserData(id.GetString());
  option->SetGroup(group);
  option->SetAttribute("selectedtextcolor", "#5ACA74");
  option->SetAttribute("textcolor", "#000000");
  option->SetAttribute("align", "left");
  option->SetAttribute("valign", "center");
  option->SetAttribute("endellipsis", "true");
  option->SetFont(kOptionFont);
  return option;
}

}  // namespace

CDistrictSelectFrame::~CDistrictSelectFrame() {
  for (auto& province : m_provinces) province->cities.clear();
  m_provinces.clear();
}

const std::vector<std::string>& CDistrictSelectFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI"};
  return classes;
}

void CDistrictSelectFrame::InitWindow() {
  m_provinceList = static_cast<CContainerUI*>(m_pm.FindControl("TlProvinces"));
  m_provinceCity = FindTabLayout("TbProvinceCity");
  m_cities = FindTabLayout("TbCitys");
  auto option = [this](const char* name) {
    CControlUI* c = m_pm.FindControl(name);
    return c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
  };
  m_opProvince = option("OpProvince");
  m_opCity = option("OpCity");

  for (const AreaInfo& area : m_lists.GetAreaList()) {
    auto province = std::make_shared<ProviceInfo>();
    province->id = area.id;
    province->name = area.name;
    for (const ::CityInfo& city : area.cities) province->cities.push_back(std::make_shared<CityInfo>(CityInfo{city.id, city.name}));
    m_provinces.push_back(std::move(province));
  }
  if (m_provinceList != nullptr) m_provinceList->RemoveAll();
  if (m_cities != nullptr) m_cities->RemoveAll();

  const bool initProvince = m_initProvinceId != "0";
  const bool initCity = m_initCityId != "0";
  for (auto& province : m_provinces) {
    COptionUI* provinceOption = NewOption(province->name, province->id, "Provice");
    if (m_provinceList != nullptr) {
      m_provinceList->Add(provinceOption);
      m_provinceList->SetAttribute("vscrollbar", "false");
    } else {
      delete provinceOption;
      provinceOption = nullptr;
    }
    if (provinceOption != nullptr && initProvince && m_initProvinceId == province->id) {
      provinceOption->Selected(true, false);
    }
    auto* tile = new CTileLayoutUI;
    tile->SetColumns(kCityColumns);
    tile->SetAttribute("inset", "10,10,10,10");
    tile->SetAttribute("childpadding", "5");
    tile->SetAttribute("vscrollbar", "false");
    if (m_cities != nullptr) {
      m_cities->Add(tile);
      province->tile = tile;
    } else {
      delete tile;
    }
    for (auto& city : province->cities) {
      COptionUI* cityOption = NewOption(city->name, city->id, "City");
      if (province->tile == nullptr) {
        delete cityOption;
        continue;
      }
      province->tile->Add(cityOption);
      if (initCity && m_initCityId == city->id) {
        m_cities->SelectItem(province->tile);
        cityOption->Selected(true, false);
      }
    }
  }
}

void CDistrictSelectFrame::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr || m_provinceCity == nullptr) return;
  if (msg.pSender == m_opProvince) {
    m_provinceCity->SelectItem(0);
  } else if (msg.pSender == m_opCity) {
    m_provinceCity->SelectItem(1);
  }
}

void CDistrictSelectFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr || std::string(msg.pSender->GetClass()) != "OptionUI") return;
  if (FindParentControl(msg.pSender, "TlProvinces", 1) != nullptr) {
    OnProvinceClick(msg.pSender);
  } else if (FindParentControl(msg.pSender, "TbCitys", 1) != nullptr) {
    OnCityClick(msg.pSender);
  }
}

void CDistrictSelectFrame::OnProvinceClick(CControlUI* option) {
  std::shared_ptr<ProviceInfo> province = FindProvince(option->GetUserData().c_str());
  if (province != nullptr && province->tile != nullptr && m_cities != nullptr) m_cities->SelectItem(province->tile);
  if (m_opCity != nullptr) m_opCity->Selected(true, true);
}

void CDistrictSelectFrame::OnCityClick(CControlUI* option) {
  COptionUI* selected = FrameUtil::FindSelectedOption(&m_pm, "TlProvinces");
  if (selected == nullptr) return;
  const CString provinceId = selected->GetUserData().c_str();
  const CString cityId = option->GetUserData().c_str();
  std::shared_ptr<CityInfo> city = FindCity(cityId);
  std::shared_ptr<ProviceInfo> province = FindProvince(provinceId);
  if (city != nullptr && province != nullptr && m_callback != nullptr) {
    m_callback->OnDistrictSelected(province->id, city->id, province->name, city->name);
  }
  ShowWindow(false, false);
}

std::shared_ptr<CDistrictSelectFrame::ProviceInfo> CDistrictSelectFrame::FindProvince(const CString& id) const {
  for (const auto& province : m_provinces) {
    if (province->id == id) return province;
  }
  return nullptr;
}

std::shared_ptr<CDistrictSelectFrame::CityInfo> CDistrictSelectFrame::FindCity(const CString& id) const {
  for (const auto& province : m_provinces) {
    for (const auto& city : province->cities) {
      if (city->id == id) return city;
    }
  }
  return nullptr;
}

LRESULT CDistrictSelectFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  if (uMsg != WM_ACTIVATE || LOWORD(wParam) != WA_INACTIVE) return 0;
  if (WindowLookup::GetWindowUnderCursor() == m_hWnd) {
    ShowWindow(true, true);
  } else {
    ShowWindow(false, false);
  }
  (void)lParam;
  return 0;
}
