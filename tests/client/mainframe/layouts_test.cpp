// The shipped layouts hold every control the main window and the start-up window look up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "client/frame/frame_skeleton.h"
#include "client/mainframe/startup_frame_wnd.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

class LayoutsTest : public MainFrameFixture {};

TEST_F(LayoutsTest, MainIdentityAndDistrictLayoutsNameEveryControlUsed) {
  CMainFrameWnd* frame = OpenMain();
  const char* names[] = {
      // Main.xml
      "LyMain", "LyIdentity", "LyDistrictSelect", "SortOption", "HomeworkStatus", "GradeIcon", "Return", "CloseBtn",
      "MaxBtn", "RestoreBtn", "MinBtn", "MeHeadBtn", "TextAD", "LogoAD", "Advertising", "Main_FeedbackBtn", "NickName",
      "Homework_Dot", "Message_Dot", "Wrongbook_New", "Wrongbook_Dot", "Main_NewVersion", "Main_ExamineBtn",
      "RedDot_DropmenuBtn", "MessageLayout", "Main_Message", "Main_Message_Dot", "Main_Mail", "Track",
      "HrAudioUpload", "BtnAudioUpload", "GifAudioUpload", "LbAudioUpload",
      // Identity.xml, DistrictSelect.xml (built into their places)
      "lyPeriodSelect", "BtnIdentifyNext", "BtnReturnToID", "LyPeriod", "tbPeriod", "PeriodPicture", "IdCloseBtn",
      "BtnJumpIdentity", "BtnDistrictInfo", "LbFuture", "BtnStartToLearn", "BtnJumpDistrict"};
  for (const char* name : names) EXPECT_NE(Find(frame, name), nullptr) << name;
  CControlUI* track = Find(frame, "Track");
  ASSERT_NE(track, nullptr);
  EXPECT_NE(track->GetInterface("Option"), nullptr) << "Track is a tab option";
  for (const char* name : {"lyPeriodSelect", "BtnIdentifyNext"}) {
    CControlUI* c = Find(frame, name);
    bool inIdentity = false;
    for (CControlUI* p = c; p != nullptr; p = p->GetParent()) inIdentity |= std::string(p->GetName()) == "LyIdentity";
    EXPECT_TRUE(inIdentity) << name;
  }
  const RECT caption = frame->PaintManager().GetCaptionRect();
  EXPECT_GT(caption.bottom, 0) << "the title bar drags the window";
}

// Every name the main window's own code looks up by a literal (FindControl, FindSubControlByName
// in client/mainframe/main_frame_*.cpp and the files of its parts that look up controls) is in
// what the main window shows: its layout (with the identity and district layouts built into it)
// or a page layout it shows in "SortOption".
TEST_F(LayoutsTest, EveryControlTheMainWindowLooksUpIsShipped) {
  const std::set<std::string> parts = {"hover_popups.cpp", "identity_page.cpp", "main_adverts.cpp",
                                        "page_router.cpp", "title_bar.cpp", "wrongbook_badges.cpp"};
  std::set<std::string> looked;
  const std::regex lookup(R"re((?:FindControl|FindSubControlByName)\(\s*(?:[^(),"]+,\s*)?"([^"]+)"\s*\))re");
  for (const auto& entry : std::filesystem::directory_iterator(VEK_SOURCE_DIR "/client/mainframe")) {
    const std::string file = entry.path().filename().string();
    if ((file.rfind("main_frame_", 0) != 0 && parts.count(file) == 0) || file.size() < 4 || file.substr(file.size() - 4) != ".cpp" ||
        file.find("_test") != std::string::npos) {
      continue;
    }
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), lookup), end; m != end; ++m) looked.insert((*m)[1].str());
  }
  ASSERT_GT(looked.size(), 30u) << "the walk found the main window's look-ups";
  ASSERT_EQ(looked.count("Ly_BadNetworkRemind"), 1u);

  CMainFrameWnd* frame = OpenMain();
  std::set<std::string> missing;
  for (const std::string& name : looked) {
    if (Find(frame, name.c_str()) == nullptr) missing.insert(name);
  }
  auto* pages = static_cast<CContainerUI*>(Find(frame, "SortOption"));
  ASSERT_NE(pages, nullptr);
  for (const char* page : {"Me", "Homework", "Homework\\Homework_NoTeacher"}) {
    pages->RemoveAll();
    pages->Add(new CCommonControlUI(page));
    ui_.PumpUntilIdle();
    for (auto it = missing.begin(); it != missing.end();) {
      it = Find(frame, it->c_str()) != nullptr ? missing.erase(it) : std::next(it);
    }
  }
  pages->RemoveAll();
  // Not in any shipped layout, each for its reason: the period options ("OpPeriod1") are made by
  // the identity page's code; the others belong to pages or page parts not shipped yet - the Me
  // page's student-number edit, the keybook page's content, the homework page's refresh button,
  // the no-teacher page's text and the homework rows' underlay.
  // The main window looks each up only when it exists.
  const std::set<std::string> notShipped = {"ItemText", "LyContent", "LyRefreshHomoworkButton", "Me_EditMyStuNo",
                                            "OpPeriod1", "TbUnderLayout"};
  EXPECT_EQ(missing, notShipped);
}

TEST_F(LayoutsTest, MeAndTeacherLayoutsNameEveryControlTheirPagesUse) {
  CMainFrameWnd* frame = OpenMain();
  auto* pages = static_cast<CContainerUI*>(Find(frame, "SortOption"));
  ASSERT_NE(pages, nullptr);
  const struct {
    const char* layout;
    std::vector<const char*> names;
  } layouts[] = {
      {"Me",
       {"Me_Select", "Me_Profile", "Me_LblTitle", "Me_MainTabCtrlLayout", "Me_MyInfoLayout", "Me_MainFrame",
        "Me_MainFrame_2", "TabInfoBtnSwitch", "Me_MyInfoNameEdit", "TabPeriodGrade", "Me_ComPeriod", "Me_ComGrade",
        "LbPeriod", "LbGrade", "LbArea", "Me_BtnArea", "LyEdit", "Me_MyInfoLogout", "Me_NewEmail", "Me_NewEmailCode",
        "Me_MyInfoEmail", "Me_MyInfoModifyEmail", "Me_RequestEmailCode", "Me_EmailTip", "Me_EmailWarning",
        "Me_txtOldPhone", "Me_OldPhone", "Me_NewPhone", "Me_NewPhoneCode", "Me_RequestPhoneCode", "Me_ChgPhoneTip",
        "Me_CanChangeName", "Me_LyCanChangeName", "Me_Profile_Space_1", "Me_Profile_Space_2",
        "Me_Profile_Lower_Half", "Me_MyInfoUnRegister", "Me_MyInfoOther", "LyEduID", "LblEduID", "LyJKInfo",
        "Me_MyInfoJKAction", "Me_MyInfoJKAccount", "Me_MyInfoAccount", "TabLyClassInfo", "LbClassName", "LbClassID",
        "LbTeacher", "LbSchool", "LbStudyNo", "LbParentPhone", "Me_MyInfoChangeClass", "Me_MyInfoAddClass",
        "Me_MyInfoMyHead", "Me_MyInfoNameEditBtn", "Me_MyInfoEdit", "Me_MyInfoSave", "Me_MyInfoEditPassword",
        "Me_MyInfoChangePhone", "Me_EmailConfirmButton", "Me_EmailReturnButton", "Me_EmailTipReturnButton",
        "Me_PhoneConfirmButton", "Me_PhoneReturnButton", "Me_OldPwd", "Me_NewPwd", "Me_PwdInfo", "Me_PwdOKButton",
        "Me_PwdCancelButton", "Me_BtnUpdateStudyNo", "Me_BtnUpdateParentPhone"}},
      {"Teacher",
       {"Teacher_MainFrame", "Teacher_Title", "Teacher_ReturnButton", "Teacher_AddTeacherLayout",
        "Teacher_AddTeacherNameEdit", "Teacher_CheckTeacherButton", "Teacher_ClassList", "TeacherHead",
        "Teacher_TeacherName", "Teacher_SchoolName", "Teacher_AddTeacherBtn", "Teacher_CancelTeacherBtn",
        "Teacher_UserName", "Teacher_StudentID", "Teacher_JoinClassConfirmBtn", "Teacher_JoinClassReutrnBtn"}},
  };
  for (const auto& l : layouts) {
    pages->RemoveAll();
    pages->Add(new CCommonControlUI(l.layout));
    ui_.PumpUntilIdle();
    for (const char* name : l.names) EXPECT_NE(Find(frame, name), nullptr) << l.layout << ": " << name;
  }
  // The roles the controllers rely on.
  pages->RemoveAll();
  pages->Add(new CCommonControlUI("Me"));
  ui_.PumpUntilIdle();
  for (const char* tab : {"Me_MainTabCtrlLayout", "Me_MyInfoLayout", "TabInfoBtnSwitch", "TabPeriodGrade", "TabLyClassInfo"}) {
    EXPECT_NE(Find(frame, tab)->GetInterface("TabLayout"), nullptr) << tab;
  }
  EXPECT_EQ(static_cast<CContainerUI*>(Find(frame, "Me_MyInfoLayout")->GetInterface("Container"))->GetCount(), 5);
  EXPECT_STREQ(Find(frame, "Me_EmailTip")->GetClass(), "TextUI") << "its link opens the e-mail help";
  EXPECT_NE(std::string(Find(frame, "Me_EmailWarning")->GetUserData()).find("%s"), std::string::npos);
  EXPECT_NE(Find(frame, "Me_ComPeriod")->GetInterface("Combo"), nullptr);
  pages->RemoveAll();
}

TEST_F(LayoutsTest, StartupLayoutHasItsPictureAndDrags) {
  auto* frame = new CStartupFrameWnd(nullptr, WindowOpeners(), "");
  HWND hwnd = frame->Create(nullptr, "startup layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 620, 369);
  ui_.PumpUntilIdle();
  EXPECT_NE(frame->PaintManager().FindControl("Bg_Startup"), nullptr);
  POINT pt{310, 180};
  ::ClientToScreen(hwnd, &pt);
  EXPECT_EQ(::SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTCAPTION);
  ::DestroyWindow(hwnd);
  ui_.PumpUntilIdle();
}

// The privacy and prediction windows' layouts hold the controls their windows look up.
class LayoutProbe : public FrameSkeleton {
 public:
  explicit LayoutProbe(const char* file) : file_(file) {}
 protected:
  LPCTSTR GetWindowClassName() const override { return "LayoutProbe"; }
  const char* LayoutFile() const override { return file_; }
 private:
  const char* file_;
};

TEST_F(LayoutsTest, PrivacyAndPredictionLayoutsNameEveryControlUsed) {
  struct Case {
    const char* file;
    std::vector<const char*> names;
  } cases[] = {
      {"Layout\\Privacy\\PrivacyInfoWnd.xml", {"btnClose", "btnConfirm", "btnCancel", "CefPrivacy", "LbConfirm"}},
      {"Layout\\Privacy\\PrivacyWnd.xml", {"btnClose", "btnConfirm", "btnCancel", "CefPrivacy"}},
      {"Layout\\Prediction\\PredictionWeb.xml", {"cef", "Ly_BadNetworkRemind"}},
  };
  // The browser controls are the client's own control class.
  SetOwnControlFactory("Cef", [](CPaintManagerUI*) -> CControlUI* { return new CControlUI; });
  for (const Case& c : cases) {
    auto* probe = new LayoutProbe(c.file);
    HWND hwnd = probe->Create(nullptr, "probe", WS_POPUP, 0, 0, 0, 800, 600);
    ASSERT_NE(hwnd, nullptr);
    ui_.PumpUntilIdle();
    for (const char* name : c.names) EXPECT_NE(probe->PaintManager().FindControl(name), nullptr) << c.file << " " << name;
    if (std::string(c.file).find("PrivacyInfo") != std::string::npos) {
      EXPECT_FALSE(probe->PaintManager().FindControl("LbConfirm")->IsVisible()) << "the notice waits for a refusal";
    }
    ::DestroyWindow(hwnd);
    ui_.PumpUntilIdle();
  }
}

}  // namespace

namespace {

// The title bar holds all its tabs beside its right-hand buttons, the return button, the
// prediction tab and the message button shown too: the last tab ("技能提升") was cut off under
// the mail button.
TEST_F(LayoutsTest, TheTitleBarHoldsEveryTabWithTheReturnPredictionAndMessageButtonsShown) {
  CMainFrameWnd* frame = OpenMain();
  for (const char* name : {"Return", "Track", "MessageLayout"}) {
    CControlUI* c = Find(frame, name);
    ASSERT_NE(c, nullptr) << name;
    c->SetVisible(true);
  }
  ui_.PumpUntilIdle();
  CControlUI* tabs = Find(frame, "MainOption");
  CControlUI* last = Find(frame, "OpSkillAdvance");
  CControlUI* mail = Find(frame, "Main_Mail");
  ASSERT_TRUE(tabs != nullptr && last != nullptr && mail != nullptr);
  EXPECT_EQ(last->GetPos().right - last->GetPos().left, 64) << "the tab keeps its width";
  EXPECT_LE(last->GetPos().right, tabs->GetPos().right) << "the tab lies inside the tab bar";
  EXPECT_LE(tabs->GetPos().right, Find(frame, "MessageLayout")->GetPos().left);
  EXPECT_LE(Find(frame, "MessageLayout")->GetPos().right, mail->GetPos().left);
}

}  // namespace
