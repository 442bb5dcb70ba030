#include "client/mainframe/teacher_wnd_controller.h"

#include <regex>

#include <cjson/cJSON.h>

#include "client/core/window_openers_front.h"
#include "client/core/item_text.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/run_state.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/server/catalogue.h"
#include "client/server/homework_list_load.h"
#include "client/server/resource_list.h"
#include "client/server/user_account.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

constexpr int kNoReply = -9999;
constexpr int kEmptyClassList = 80004;
constexpr int kIncompleteClass = -8888;

CString Utf8Text(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return CStringUtil::Utf8ToAnsiString(jsonvalue::ToString(item).GetString());
}

std::vector<CString> Fields(const CString& entry) {
  std::vector<CString> fields;
  CStringUtil::SplitByCharKeepEmpty(entry, CTeacherWndController::kFieldSeparator, fields);
  return fields;
}

// Runs the job on a thread of its own while the loading window shows; the loading result.
template <class Job>
int RunUnderLoading(const WindowOpeners& openers, HWND owner, Job job) {
  win::JobExecutor::Program().Run(std::move(job));
  return openers.ShowLoading(owner, 0, 0);
}

}  // namespace

CTeacherWndController::CTeacherWndController(CPaintManagerUI* paintManager, const WindowOpeners& openers,
                                             const CString& accountId, CStudyContext* study,
                                             const JobServices::Requests& requests, SignedInSessionRecord& session,
                                             ResourceRows& rows, std::atomic<int>* homeworkToDo)
    : CImgCacheQueueInterface(requests.config, requests.network, requests.lookups),
      m_openers(openers),
      m_study(study),
      m_requests(requests),
      m_session(session),
      m_rows(rows),
      m_homeworkToDo(homeworkToDo) {
  m_pPaintManager = paintManager;
  SetPageArgument(accountId);
  CMessageWindow::Instance();
}

CTeacherWndController::~CTeacherWndController() { ClearRequests(); }

CControlUI* CTeacherWndController::Find(const char* name) const {
  return m_pPaintManager != nullptr ? m_pPaintManager->FindControl(name) : nullptr;
}

void CTeacherWndController::Warn(const char* text, int displayMs, int width, int height) const {
  HWND main = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : nullptr;
  m_openers.ShowWarning(main, 0, text, displayMs, width, height);
}

void CTeacherWndController::Notify(const CString& suffix, int, TNotifyUI& msg) {
  const CDuiString& type = msg.sType;
  if (type == "click") {
    OnClick(suffix);
  } else if (type == "InitTeacherWnd") {
    std::unique_ptr<CString> page(reinterpret_cast<CString*>(msg.wParam));
    m_returnPage = page ? *page : CString();
    InitPage();
  } else if (type == "itemselect") {
    if (msg.pSender != nullptr && CString(msg.pSender->GetName()) == "Teacher_ClassList") {
      msg.pSender->SetToolTip(msg.pSender->GetText().GetData());
    }
  }
}

void CTeacherWndController::OnClick(const CString& suffix) {
  if (suffix == "CheckTeacherButton") {
    LookUpClasses();
  } else if (suffix == "CancelTeacherBtn") {
    if (m_steps != nullptr) m_steps->SelectItem(0);
    SetTitle(0);
    if (m_mainFrame != nullptr) m_mainFrame->SetFocus();
  } else if (suffix == "ReturnButton") {
    ReturnToSource();
  } else if (suffix == "AddTeacherBtn") {
    ChooseClass();
  } else if (suffix == "JoinClassConfirmBtn") {
    ConfirmJoin();
  } else if (suffix == "JoinClassReutrnBtn") {
    ShowStep(1);
  }
}

void CTeacherWndController::InitPage() {
  if (m_pPaintManager == nullptr) return;
  if (m_steps == nullptr) {
    CControlUI* c = Find("Teacher_AddTeacherLayout");
    m_steps = c != nullptr ? static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout")) : nullptr;
  }
  if (m_mainFrame == nullptr) {
    CControlUI* c = Find("Teacher_MainFrame");
    m_mainFrame = c != nullptr ? static_cast<CContainerUI*>(c->GetInterface("Container")) : nullptr;
  }
  if (CControlUI* name = Find("Teacher_UserName")) name->SetText(m_session.Account().Name.GetString());
  SetTitle(0);
}

void CTeacherWndController::SetTitle(int step) {
  CControlUI* title = Find("Teacher_Title");
  if (title == nullptr) return;
  const char* text = step == 0 ? (m_changeMode ? "更改班级" : "加入班级") : step == 1 ? "确认班级" : "补充个人信息";
  title->SetText(text);
}

void CTeacherWndController::ShowStep(int step) {
  SetTitle(step);
  if (m_steps == nullptr) return;
  m_steps->SelectItem(step);
  std::weak_ptr<bool> alive = AliveRef();
  CTabLayoutUI* steps = m_steps;
  CMessageWindow::PostDelayed(nullptr, 10, [alive, steps] {
    if (alive.lock()) steps->SetFocus();
  });
}

CTeacherWndController::Key CTeacherWndController::KeyKind(const CString& key) {
  const char first = key.IsEmpty() ? '\0' : key[0];
  if (first == '9') return Key::TeacherNumber;
  if (first == 'C' || first == 'c') return Key::ClassNumber;
  return Key::TeacherPhone;
}

bool CTeacherWndController::IsClassKey(const CString& key) {
  static const std::regex outside("[^0-9a-zA-Z]+");
  return !std::regex_search(std::string(key.GetString()), outside);
}

void CTeacherWndController::LookUpClasses() {
  if (m_pPaintManager == nullptr && m_steps != nullptr) m_pPaintManager = m_steps->GetManager();
  if (m_pPaintManager == nullptr) return;
  if (!m_rows.FindUserInfo(m_rows.GetCurrentUserInfo().ID)) return;
  CControlUI* edit = Find("Teacher_AddTeacherNameEdit");
  CString key = edit != nullptr ? CString(edit->GetText()) : CString();
  key.Trim();
  m_key = key;
  if (key.IsEmpty()) {
    if (edit != nullptr) edit->SetFocus();
    Warn("请先输入班级ID或老师手机号码", 3000, 0, 100);
    return;
  }
  if (!IsClassKey(key)) {
    Warn("班级ID不符合格式", 3000, 0, 100);
    return;
  }
  CString school, teacher, cover, message;
  std::vector<CString> entries;
  if (QueryClassList(key, school, teacher, cover, entries, message) != 0) {
    Warn(message.GetString(), 3000, 0, 100);
    return;
  }
  ShowClassList(teacher, school, cover, entries);
}

int CTeacherWndController::QueryClassList(const CString& key, CString& school, CString& teacher, CString& cover,
                                          std::vector<CString>& entries, CString& message) {
  entries.clear();
  const Key kind = KeyKind(key);
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params,
                  kind == Key::ClassNumber ? "class_number" : kind == Key::TeacherNumber ? "teacher_number"
                                                                                          : "teacher_phone",
                  key);
  AddRequestParam(params, "parent_account_id", PageArgument());
  AddRequestParam(params, "token", m_session.Token().c_str());
  CString body;
  int code = kNoReply;
  if (!m_requests.Send("m/class/list", params, body, code, message)) {
    VEK_LOG(LOG_ERROR, "Fail to get teacher class err=%d", code);
    if (code == 0) code = kNoReply;
  }
  if (code != 0) return code;
  return ReadClassList(body, school, teacher, cover, entries);
}

int CTeacherWndController::ReadClassList(const CString& body, CString& school, CString& teacher, CString& cover,
                                         std::vector<CString>& entries) {
  entries.clear();
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return 0;
  int result = 0;
  if (const cJSON* t = cJSON_GetObjectItemCaseSensitive(json, "teacher"); cJSON_IsObject(t)) {
    school = Utf8Text(t, "school");
    cover = Utf8Text(t, "cover");
    teacher = Utf8Text(t, "name");
  }
  if (const cJSON* classes = cJSON_GetObjectItemCaseSensitive(json, "class")) {
    if (cJSON_GetArraySize(classes) == 0) {
      result = kEmptyClassList;
    } else {
      const cJSON* item = nullptr;
      cJSON_ArrayForEach(item, classes) {
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, "id");
        const cJSON* number = cJSON_GetObjectItemCaseSensitive(item, "class_number");
        if (name == nullptr || id == nullptr || number == nullptr) {
          entries.clear();
          result = kIncompleteClass;
          break;
        }
        CString entry = Utf8Text(item, "id");
        entry += kFieldSeparator;
        entry += Utf8Text(item, "name");
        entry += kFieldSeparator;
        entry += Utf8Text(item, "class_number");
        entries.push_back(entry);
      }
    }
  }
  cJSON_Delete(json);
  return result;
}

void CTeacherWndController::ShowClassList(const CString& teacher, const CString& school, const CString& cover,
                                          const std::vector<CString>& entries) {
  if (m_steps != nullptr) m_steps->SelectItem(1);
  SetTitle(1);
  CControlUI* c = Find("Teacher_ClassList");
  auto* list = c != nullptr ? static_cast<CComboUI*>(c->GetInterface("Combo")) : nullptr;
  if (list != nullptr) {
    list->RemoveAll();
    for (const CString& entry : entries) {
      const std::vector<CString> fields = Fields(entry);
      if (fields.size() != 3) continue;
      auto* element = new CListLabelElementUI;
      element->SetUserData(entry.GetString());
      element->SetText(fields[1].GetString());
      element->SetAttribute("padding", "5,0,0,0");
      element->SetFixedWidth(150);
      element->SetAttribute("endellipsis", "true");
      list->Add(element);
    }
    if (entries.size() == 1 && list->GetCount() == 1) list->SelectItem(0);
  }
  if (CControlUI* name = Find("Teacher_TeacherName")) name->SetText(teacher.GetString());
  if (CControlUI* place = Find("Teacher_SchoolName")) {
    place->SetText(school.GetString());
    place->SetToolTip(school.GetString());
  }
  if (CControlUI* head = Find("TeacherHead")) LoadImage(head, cover, 0, 0);
}

void CTeacherWndController::ChooseClass() {
  CControlUI* c = Find("Teacher_ClassList");
  auto* list = c != nullptr ? static_cast<CComboUI*>(c->GetInterface("Combo")) : nullptr;
  if (list == nullptr) return;
  if (CString(list->GetText()).IsEmpty() || list->GetCurSel() < 0) {
    list->SetFocus();
    Warn("请选择班级", 2000, 250, 100);
    return;
  }
  CControlUI* item = list->GetItemAt(list->GetCurSel());
  ResourceRow row;
  CResourceListTable::getRow(PageArgument(), &row);
  const std::vector<CString> fields = Fields(item != nullptr ? CString(item->GetUserData()) : CString());
  if (fields.size() < 3) {
    Warn("数据异常", 3000, 0, 100);
    return;
  }
  if (m_changeMode && row.ClassID == fields[2]) {
    Warn("不能更改为原班级", 2000, 250, 100);
    return;
  }
  m_classId = fields[0];
  m_className = CString(item->GetText());
  int locked = 0;
  CString message;
  const int code = CheckClassLock(m_classId, locked, message);
  if (code != 0 || locked == 1) {
    Warn(message.GetString(), 3000, 0, 100);
    return;
  }
  ShowStep(2);
}

int CTeacherWndController::CheckClassLock(const CString& classId, int& locked, CString& message) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "id", classId);
  AddRequestParam(params, "token", m_session.Token().c_str());
  AddRequestParam(params, "version", "1");
  CString body;
  int code = kNoReply;
  if (!m_requests.Send("m/class/check-lock", params, body, code, message) && code == 0) code = kNoReply;
  if (code != 0) return code;
  if (ReadClassLock(body, locked) && locked == 1) message = "班级已被老师设为无法加入";
  return code;
}

bool CTeacherWndController::ReadClassLock(const CString& body, int& locked) {
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return false;
  const cJSON* value = cJSON_GetObjectItemCaseSensitive(json, "locked");
  if (value != nullptr) locked = jsonvalue::ToInt(value);
  cJSON_Delete(json);
  return value != nullptr;
}

CTeacherWndController::ClassJob CTeacherWndController::MakeJob() const {
  ClassJob job;
  job.accountId = PageArgument();
  job.classId = m_classId;
  job.className = m_className;
  job.studentName = m_studentName;
  job.studentNumber = m_studentNumber;
  job.changeMode = m_changeMode;
  job.study = m_study;
  job.requests = m_requests;
  job.session = &m_session;
  job.rows = &m_rows;
  job.homeworkToDo = m_homeworkToDo;
  return job;
}

void CTeacherWndController::ConfirmJoin() {
  CControlUI* nameEdit = Find("Teacher_UserName");
  CControlUI* numberEdit = Find("Teacher_StudentID");
  if (nameEdit != nullptr && numberEdit != nullptr) {
    m_studentName = CString(nameEdit->GetText());
    m_studentNumber = CString(numberEdit->GetText());
  }
  CString trimmed = m_studentName;
  trimmed.Trim();
  const char* problem = trimmed.IsEmpty() ? "你的名字信息不能为空"
                        : !ItemText::ContainsNonDigit(m_studentName) ? "请输入真实姓名" : nullptr;
  if (problem != nullptr) {
    Warn(problem, 3000, 0, 100);
    return;
  }
  HWND main = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : nullptr;
  // The class name is shown as text inside the markup.
  CString text = m_changeMode ? "<p 10><g 1><f 1>更换班级到" : "<p 10><g 1><f 1>加入";
  text += m_className;
  text += m_changeMode ? "</f>\n请确认是否更换班级\n所有进行中的作业将会消失</g></p>"
                       : "</f>\n请确认是否加入班级\n加错班级将不能收到作业</g></p>";
  if (m_openers.ShowConfirm(main, text.GetString(), m_changeMode ? "确定" : "确认加入", "取消", 0, 1, 0) == 0) return;
  const ClassJob job = MakeJob();
  // Success is the result 1 alone: 0 is a failed request and -1 a loading window that ran out.
  if (RunUnderLoading(m_openers, main, [job, openers = m_openers] { RunClassJob(job, openers); }) != 1) {
    Warn(m_changeMode ? "更换班级失败" : "加入班级失败", 3000, 0, 100);
    return;
  }
  if (m_changeMode) m_openers.ShowWarning(main, 1, "成功更换班级", 3000, 0, 100);
  if (RunUnderLoading(m_openers, main, [job, openers = m_openers] { UpdateUserName(job, openers); }) == 1) {
    ::PostMessage(main, WM_ACCOUNT_CHANGED, 0, 0);
  } else {
    m_openers.ShowWarning(main, 0, "更新个人资料失败", 3000, 350, 100);
  }
  ReturnToSource();
}

bool CTeacherWndController::SendClassRequest(const char* route, const ClassJob& job) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "account_id", job.accountId);
  AddRequestParam(params, "class_id", job.classId);
  AddRequestParam(params, "token", job.session != nullptr ? job.session->Token().c_str() : "");
  AddRequestParam(params, "number", job.studentNumber);
  AddRequestParam(params, "name", job.studentName);
  AddRequestParam(params, "change_user_name", 0);
  CString body, message;
  int code = kNoReply;
  if (!job.requests.Send(route, params, body, code, message) || code != 0) return false;
  if (job.study != nullptr) {
    CResourceUtil::GetExpandModules(job.requests, "", *job.study);
    CResourceUtil::GetClassList(job.requests, "", *job.study);
  }
  if (std::optional<ResourceRow> row = job.rows != nullptr ? job.rows->FindUserInfo(job.accountId) : std::nullopt) {
    row->ClassID = job.classId;
    row->ClassName = job.className;
    row->StudentName = job.studentName;
    row->StudentNo = job.studentNumber;
    job.rows->PutResourceRow(job.accountId, *row);
  }
  return true;
}

bool CTeacherWndController::JoinClass(const ClassJob& job) { return SendClassRequest("m/class/add", job); }

bool CTeacherWndController::ChangeClass(const ClassJob& job) { return SendClassRequest("m/class/change", job); }

int CTeacherWndController::RunClassJob(const ClassJob& job, const WindowOpeners& openers) {
  const bool ok = job.changeMode ? ChangeClass(job) : JoinClass(job);
  if (ok) {
    if (job.session != nullptr) CResourceUtil::GetResListFromServer(job.requests, *job.session);
    if (job.homeworkToDo != nullptr) RequestHomeworkListNow(job.requests, *job.homeworkToDo);
  }
  const int result = ok ? 1 : 0;
  openers.CloseLoading(result);
  return result;
}

int CTeacherWndController::UpdateUserName(const ClassJob& job, const WindowOpeners& openers) {
  const UserRow current = job.session != nullptr ? job.session->Account() : UserRow();
  UserRow change;
  change.Token = current.Token;
  change.Cover = current.Cover;
  change.Name = job.studentName;
  const bool ok = job.session != nullptr && CUserUtil::ChangeInfo(job.requests, change) == 0;
  if (ok) {
    UserRow user;
    job.session->UpdateAccount([&job, &user](UserRow& row) {
      row.Name = job.studentName;
      user = row;
    });
    CUserTable::saveUser(user);
  }
  const int result = ok ? 1 : 0;
  openers.CloseLoading(result);
  return result;
}

void CTeacherWndController::ReturnToSource() {
  HWND main = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : m_openers.MainWindow();
  if (m_returnPage == "Me") {
    ::PostMessage(main, WM_OPEN_ME_PAGE, 0, 2);
  } else if (m_returnPage == "Homework") {
    msgpayload::Post<WM_OPEN_TAB_BY_NAME>(main, std::make_unique<CString>("Homework"));
  }
}

void RegisterTeacherController(ControllerMakers& makers) {
  makers.Register<CTeacherWndController>("CTeacherWndController", [](const ControllerInputs& in) {
    return in.session != nullptr
               ? new CTeacherWndController(in.paintManager, in.openers, in.typeText, in.study,
                                           in.services != nullptr ? in.services->requests : JobServices::Requests(),
                                           *in.session, ResourceRows::Of(in.services),
                                           in.run != nullptr ? &in.run->homeworkToDo : nullptr)
               : nullptr;
  });
}
