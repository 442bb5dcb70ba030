// Stored choice answers handed to an item page: the script the page receives.
#include "tests/client/db/testutil/db_fixture.h"
#include "client/ui/choice_answers.h"
#include "tests/platform/cef/testutil/cef_fixture.h"

namespace {

using cef::HeadlessEngine;
using cef::test::RecordingClient;

class ChoiceAnswersTest : public DbFixture {
 protected:
  static constexpr const char* kPage = "file:///opt/vek/web/exam/index.html";

  void SetUp() override {
    DbFixture::SetUp();
    auto engine = std::make_unique<HeadlessEngine>();
    engine_ = engine.get();
    ASSERT_TRUE(cef::InstallEngine(std::move(engine)));
    CefMainArgs args;
    ASSERT_TRUE(CefInitialize(args, CefSettings(), nullptr, nullptr));
    client_ = new RecordingClient();
    client_->windowless = true;
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, false);
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client_, kPage, CefBrowserSettings(), nullptr));
    ASSERT_TRUE(client_->WaitFor(std::string("end ") + kPage + " 200"));
    browser_ = client_->Browser();
    ASSERT_TRUE(browser_);
  }
  void TearDown() override {
    browser_ = nullptr;
    CefShutdown();
    client_ = nullptr;
    DbFixture::TearDown();
  }

  // The scripts the page has been given, in order.
  std::vector<std::string> Scripts() {
    EXPECT_TRUE(engine_->Flush());
    std::vector<std::string> out;
    for (const auto& s : engine_->State(browser_->GetIdentifier()).scripts) out.push_back(s.code);
    return out;
  }

  HeadlessEngine* engine_ = nullptr;
  CefRefPtr<RecordingClient> client_;
  CefRefPtr<CefBrowser> browser_;
};

}  // namespace

TEST_F(ChoiceAnswersTest, StoredChoicesReachThePageAsStringLiterals) {
  Exec("insert into paper(PaperID, Publish_no) values(1, 'P1')");
  Exec("insert into scoreforchoose(PaperID, EntityID, [Order], Choose) values(1, 'E1', '2', 'B')");
  Exec("insert into scoreforchoose(PaperID, EntityID, [Order], Choose) values(1, 'E''x\\', '1', 'A')");
  Exec("insert into scoreforchoose(PaperID, EntityID, [Order], Choose) values(1, 'E3', '1', '')");
  Exec("insert into scoreforchoose_hw(PaperID, EntityID, [Order], Choose) values(1, 'HW', '1', 'C')");

  ChoiceAnswers::RestoreChoiceAnswers(browser_.get(), "P1", homeworkTables_.load());
  std::vector<std::string> scripts = Scripts();
  ASSERT_EQ(scripts.size(), 1u);
  // A quote or backslash in an id stays inside its string.
  EXPECT_EQ(scripts[0], R"(setPCCheckChoose("E1_2_2","E'x\\_1_1"))");

  ChoiceAnswers::RestoreChoiceAnswers(browser_.get(), "P9", homeworkTables_.load());
  scripts = Scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[1], "setPCCheckChoose()") << "a paper without choices";

  ChoiceAnswers::RestoreChoiceAnswers(nullptr, "P1", homeworkTables_.load());
  EXPECT_EQ(Scripts().size(), 2u) << "nothing without a page";
}
