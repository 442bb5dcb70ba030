// The essay journey through the staged program against the demo school, by real X input
// (client/journey/testutil/journey.h): the home page's essay entry, the essay tab's list, an
// essay with two topics opened in its window, the second topic chosen, the essay typed and
// submitted, marked by the demo service, and the mark shown in the list.
#include <gtest/gtest.h>

#include "client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kEssay = "EssayPraticeWnd";

class EssayJourney : public StudentJourney {
 protected:
  EssayJourney() { name_ = "essay"; }

  // The installation's settings name the demo school's marking poll and its result pages
  // (config.ini [Web] in the user's data folder of the program), as a deployment names its own.
  void PointTheEssayHostsAtTheSchool() {
    const fs::path data = fs::path(Path("data")) / "Vek" / (DataFolderName() + "002");
    fs::create_directories(data);
    const std::string web = server_.Url("/web");
    testutil::WriteText((data / "config.ini").string(),
                        "[Web]\nEssayScoreBaseUrl=" + server_.Url("/") + "\nEssayTestBaseUrl=" + web +
                            "\nEssaySecureBaseUrl=" + web + "\nEssayPlainBaseUrl=" + web + "\n");
  }
  // The service's traffic holds a request that begins so.
  bool Traffic(const std::string& request) {
    std::lock_guard<std::mutex> lock(trafficLock_);
    for (const std::string& line : traffic_) {
      if (line.rfind(request, 0) == 0) return true;
    }
    return false;
  }
  // The data folder's name: the hex digits of its fixed stem.
  static std::string DataFolderName() {
    std::string out;
    char hex[3];
    for (const char ch : std::string("temp_temp_temp_t")) {
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(ch));
      out += hex;
    }
    return out;
  }
};

TEST_F(EssayJourney, AnEssayIsWrittenOnItsSecondTopicSubmittedAndMarked) {
  ASSERT_NO_FATAL_FAILURE(StoreModuleColumns());
  PointTheEssayHostsAtTheSchool();
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("essay-tab", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenModule("Essay", "HorLstEssay"));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("A Day Out"); }, 20000, &r))
        << "the essay tab lists no essay:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("My Best Friend")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("essay-window", [&] {
    // The second essay's button (the rows in the service's order).
    ASSERT_TRUE(ClickNth("btnPratice", kMain, 1)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("OpDesc_81022", kEssay) != nullptr; }, 30000, &r))
        << "no essay window with its topics:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("second-topic", [&] {
    ASSERT_TRUE(Click("OpDesc_81022", kEssay));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* topic = rep.Find("OpDesc_81022", kEssay);
      return topic != nullptr && topic->Selected();
    }, 10000, &r)) << r.Texts();
    ASSERT_TRUE(Click("btnPratice", kEssay));
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* edit = rep.Find("edPratice", kEssay);
      return edit != nullptr && !edit->Empty();
    }, 10000, &r)) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("typed", [&] {
    ASSERT_TRUE(TypeInto("edPratice", kEssay, "Last Sunday we went to the museum with our class."));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* count = rep.Find("lbTextCount", kEssay);
      const Control* submit = rep.Find("btnSubmit", kEssay);
      return count != nullptr && count->text.find("10") != std::string::npos && submit != nullptr && !submit->Disabled();
    }, 10000, &r)) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("marked", [&] {
    ASSERT_TRUE(Click("btnSubmit", kEssay));
    Report r;
    // Recognized, marked and polled at the demo service; the window shows the mark's result.
    ASSERT_TRUE(WaitFor([&](const Report&) { return !school_->Service().Calls("m/composition/mark").empty(); }, 30000, &r))
        << "the essay was not marked:\n" << r.Texts();
    EXPECT_EQ(school_->Service().Calls("m/composition/mark").back().Param("composition_id"), "81022");
    // The mark stored, the window turned to its result page, loaded from the school's web site
    // with the attempt's sequence id.
    ASSERT_TRUE(WaitFor([&](const Report&) {
      return SqlInt("select count(*) from essay where EssayID = '8102' and Point > 84.9") == 1 &&
             Traffic("GET /web/zw/pc-result.html");
    }, 60000, &r)) << "no mark shown:\n" << r.Texts() << SqlRows("select EssayID, Point, SeqID from essay");
    EXPECT_FALSE(r.Has("InfoFrame")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("list-mark", [&] {
    ASSERT_TRUE(Click("btnClose", kEssay));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kEssay) && rep.ShowsText("85分 / 100分"); }, 40000, &r))
        << "the list shows no mark:\n" << r.Texts();
    // The close refreshed the essay from its marked attempts.
    ASSERT_FALSE(school_->Service().Calls("m/composition/history").empty());
    EXPECT_EQ(school_->Service().Calls("m/composition/history").back().Param("composition_id"), "8102");
    EXPECT_EQ(Sql("select SeqID from essay where EssayID = '8102'"), "demo-essay-1")
        << SqlRows("select EssayID, Point, SeqID from essay");
  });
}

}  // namespace
}  // namespace journey
