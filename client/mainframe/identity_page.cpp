// The identity and district pages of the main window: the school period and grade options, the
// district chooser's report, the exam-target and district labels, the profile sent to the
// service, and the skip buttons.
#include "client/mainframe/identity_page.h"

#include <cstdlib>
#include <functional>

#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/reference_lists.h"
#include "client/core/thread_pool.h"
#include "client/core/update_user_info_thread.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/server/user_account.h"

using namespace DuiLib;

namespace {

COptionUI* NewIdentityOption(const CString& name, const CString& text, const char* group) {
  auto* option = new COptionUI;
  option->SetFixedHeight(40);
  option->SetFixedWidth(101);
  option->SetAttribute("align", "center");
  option->SetName(name.GetString());
  option->SetText(text.GetString());
  option->SetAttribute("font", "10");
  option->SetAttribute("normalimage", "Identify\\Option_UnSel.png");
  option->SetSelectedImage("Identify\\Option_Sel.png");
  option->SetGroup(group);
  return option;
}

// The text of the selected option of a group, empty when none is selected.
CString SelectedText(CPaintManagerUI& pm, const char* group) {
  std::vector<CControlUI*>* options = pm.GetOptionGroup(group);
  if (options == nullptr) return {};
  for (CControlUI* control : *options) {
    auto* option = static_cast<COptionUI*>(control->GetInterface("Option"));
    if (option != nullptr && option->IsSelected()) return CString(option->GetText());
  }
  return {};
}

void ClearGroup(CPaintManagerUI& pm, const char* group) {
  std::vector<CControlUI*>* options = pm.GetOptionGroup(group);
  if (options == nullptr) return;
  for (CControlUI* control : *options) {
    auto* option = static_cast<COptionUI*>(control->GetInterface("Option"));
    if (option != nullptr && option->IsSelected()) option->Selected(false, false);
  }
}

}  // namespace

void IdentityPage::BindNextButton() { next_ = pm_.FindControl("BtnIdentifyNext"); }

void IdentityPage::ShowLayout(int kind) {
  CControlUI* identity = pm_.FindControl("LyIdentity");
  CControlUI* main = pm_.FindControl("LyMain");
  CControlUI* district = pm_.FindControl("LyDistrictSelect");
  if (identity == nullptr || main == nullptr || district == nullptr) return;
  identity->SetVisible(kind == 0);
  main->SetVisible(kind == 1);
  district->SetVisible(kind == 2);
}

void IdentityPage::Build() {
  const ReferenceLists* lists = services_.accounts.referenceLists;
  const std::vector<PeriodInfo> periods = lists != nullptr ? lists->GetPeriodList() : std::vector<PeriodInfo>();
  periods_.Build(static_cast<int>(periods.size()));

  auto* tabs = static_cast<CTabLayoutUI*>(pm_.FindControl("tbPeriod"));
  auto* periodRow = static_cast<CContainerUI*>(pm_.FindControl("LyPeriod"));
  int number = 0;
  for (const PeriodInfo& period : periods) {
    ++number;
    if (!periods_.Has(number) || tabs == nullptr) break;
    CControlUI* page = tabs->GetItemAt(number - 1);
    auto* tile = page != nullptr ? static_cast<CTileLayoutUI*>(page->GetInterface("TileLayout")) : nullptr;
    if (tile == nullptr) break;
    int grade = 0;
    for (const GradeInfo& info : period.grades) {
      CString optionName;
      optionName.Format("%s%d", periods_.GradePrefix(number).GetString(), ++grade);
      tile->Add(NewIdentityOption(optionName, info.name, "GpGrade"));
    }
    if (periodRow != nullptr) periodRow->Add(NewIdentityOption(periods_.OptionName(number), period.name, "GpPeriod"));
  }
  if (auto* first = static_cast<COptionUI*>(pm_.FindControl("OpPeriod1"))) {
    if (first->GetInterface("Option") != nullptr) first->Selected(true);
  }
}

void IdentityPage::OnPeriodSelected(int period) {
  periods_.Select(period);
  if (auto* tabs = static_cast<CTabLayoutUI*>(pm_.FindControl("tbPeriod"))) tabs->SelectItem(period - 1);
  if (CControlUI* picture = pm_.FindControl("PeriodPicture")) picture->SetBkImage(periods_.Picture(period).GetString());
  ClearGroup(pm_, "GpGrade");
  if (next_ != nullptr) next_->SetEnabled(false);
  if (CControlUI* grades = pm_.FindControl("lyPeriodSelect")) grades->SetVisible(true);
}

void IdentityPage::OnGradeSelected(const CString& gradeText) {
  if (next_ != nullptr) next_->SetEnabled(true);
  UpdateExamTarget(gradeText);
}

void IdentityPage::ConfirmIdentity() {
  const CString gradeText = SelectedText(pm_, "GpGrade");
  const CString periodText = SelectedText(pm_, "GpPeriod");
  UserRow user = session_.Account();
  int periodId = 0;
  int gradeId = 0;
  if (const ReferenceLists* lists = services_.accounts.referenceLists; lists != nullptr) {
    lists->FindPeriodGradeIds(periodText, gradeText, periodId, gradeId);
  }
  user.School_year_id = periodId;
  user.Grade_id = gradeId;
  user.SchoolYearName = periodText;
  user.GradeName = gradeText;
  session_.SetAccount(user);
  if (periodText != "小学") {
    ShowLayout(2);
    return;
  }
  const int result = UpdateUserInfo(1);
  if (result == 0) {
    ::SendMessage(main_, WM_OPEN_ME_PAGE, 0, 2);
    ShowLayout(1);
    return;
  }
  CString text;
  text.Format("修改资料失败:%d", result);
  openers_.ShowInfo(main_, text.GetString(), "确定", -1, -1, 0, false, true);
}

void IdentityPage::ApplyDistrict(const CString& provinceId, const CString& cityId, const CString& provinceName,
                                 const CString& cityName) {
  UserRow user = session_.Account();
  user.Province_id = std::atoi(provinceId.GetString());
  user.City_id = std::atoi(cityId.GetString());
  user.ProvinceName = provinceName;
  user.CityName = cityName;
  session_.SetAccount(user);
  CControlUI* info = pm_.FindControl("BtnDistrictInfo");
  CControlUI* future = pm_.FindControl("LbFuture");
  if (info != nullptr && future != nullptr) {
    UpdateExamTarget(user.GradeName);
    future->SetVisible(true);
    CString text;
    if (provinceName == cityName) {
      text = provinceName;
    } else {
      text.Format("%s/%s", provinceName.GetString(), cityName.GetString());
    }
    info->SetText(text.GetString());
  }
}

void IdentityPage::EnableStart() {
  if (CControlUI* start = pm_.FindControl("BtnStartToLearn")) start->SetEnabled(true);
}

void IdentityPage::UpdateExamTarget(const CString& gradeText) {
  const UserRow user = session_.Account();
  const CString exam = ReferenceLists::GetExamKindByGrade(gradeText);
  CString place;
  if (exam == "高考") {
    place = user.ProvinceName;
  } else {
    place = user.ProvinceName == "江苏省" ? user.ProvinceName : user.CityName;
  }
  if (user.ProvinceName == "香港" || user.ProvinceName == "台湾省") place = user.ProvinceName;
  if (place.IsEmpty()) return;
  if (CControlUI* future = pm_.FindControl("LbFuture")) {
    CString text;
    text.Format("将迎战 %s %s", place.GetString(), exam.GetString());
    future->SetText(text.GetString());
  }
}

void IdentityPage::RefreshDistrictLabels() {
  CControlUI* info = pm_.FindControl("BtnDistrictInfo");
  CControlUI* future = pm_.FindControl("LbFuture");
  const UserRow user = session_.Account();
  if (info == nullptr || future == nullptr || user.ProvinceName.IsEmpty() || user.CityName.IsEmpty()) return;
  CString district;
  district.Format("%s/%s", user.ProvinceName.GetString(), user.CityName.GetString());
  info->SetText(district.GetString());
  CString text;
  text.Format("将迎战 %s ", district.GetString());
  text += ReferenceLists::GetExamKindByGrade(user.GradeName);
  future->SetText(text.GetString());
}

int IdentityPage::SendProfile(std::function<void()> sent) {
  const HWND self = main_;
  const UserRow current = session_.Account();
  UserRow change;
  change.Name = current.Name;
  change.Cover = current.Cover;
  change.Token = current.Token;
  change.School_year_id = current.School_year_id;
  change.Grade_id = current.Grade_id;
  change.Province_id = current.Province_id;
  change.City_id = current.City_id;
  auto* job = new FunctionRequest([self, change, sent = std::move(sent), openers = openers_, session = &session_,
                                   requests = services_.requests]() {
    const int code = CUserUtil::ChangeInfo(requests, change);
    if (code != 0) {
      CMessageWindow::Post(self, [self, code, openers] {
        CString text;
        text.Format("修改资料失败:%d", code);
        openers.ShowInfo(self, text.GetString(), "确定", -1, -1, 0, false, true);
      });
    } else {
      UserRow user;
      session->UpdateAccount([&change, &user](UserRow& row) {
        row.School_year_id = change.School_year_id;
        row.Grade_id = change.Grade_id;
        row.Province_id = change.Province_id;
        row.City_id = change.City_id;
        user = row;
      });
      CUserTable::saveUser(user);
      // The task runs only while the window exists (the caller's continuation lives as long).
      CMessageWindow::Post(self, [sent] {
        if (sent) sent();
      });
    }
    openers.CloseLoading(0);
  });
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    delete job;
    return -1;
  }
  return openers_.ShowLoading(main_, 0, 0);
}

void IdentityPage::RememberSkipped() {
  const UserRow user = session_.Account();
  // Kept where the window's start-up check reads it: the student's section.
  CConfigTable::SetValueNow(user.Account, "IdentityAndDistrict", "1");
  ShowLayout(1);
}

int IdentityPage::UpdateUserInfo(int flags) {
  UserRow current = session_.Account();
  UserRow change;
  change.Name = current.Name;
  change.Cover = current.Cover;
  change.Token = current.Token;
  if ((flags & 1) != 0) {
    change.School_year_id = current.School_year_id;
    change.Grade_id = current.Grade_id;
  }
  if ((flags & 2) != 0) {
    change.Province_id = current.Province_id;
    change.City_id = current.City_id;
  } else {
    current.ProvinceName.Empty();
    current.CityName.Empty();
    current.Province_id = 0;
    current.City_id = 0;
    session_.SetAccount(current);
  }
  auto* job = new CUpdateUserInfoThread(change, services_.accounts, openers_);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    delete job;
    return -1;
  }
  return openers_.ShowLoading(main_, 0, 0);
}
