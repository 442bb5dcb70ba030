// The scenes reviewers look at (scripts/screens.sh) show the page their window shows a student:
// the listening item window's first item and the classroom lesson's current page are drawn pages,
// probed on the screen of a private X server as the journeys probe the client's (the scenes once
// showed blank pages: the listening paper's files lay outside the paper root, and the lesson had
// no pages and no browser).
#include <gtest/gtest.h>

#include "tests/client/journey/testutil/journey.h"

namespace journey {
namespace {

class ScenePages : public Journey {
 protected:
  std::string Name() const override { return "scene"; }

  // Runs vek_scenes with one scene on the journey's display.
  void ShowScene(const std::string& scene) {
    const std::vector<std::string> env = {
        "DISPLAY=" + xvfb_->Display(), "VEK_DISPLAY=gtk", "GDK_BACKEND=x11", "HOME=" + Path("home"),
        "XDG_DATA_HOME=" + Path("data"), "XDG_CACHE_HOME=" + Path("cache"), "XDG_CONFIG_HOME=" + Path("config"),
        "XDG_RUNTIME_DIR=" + RuntimeFolder(), "VEK_KIT_QUERY=" + Path("controls.txt"),
        "ASAN_OPTIONS=" + ClientSanitizerOptions(), "LSAN_OPTIONS=" + ClientLeakOptions()};
    const std::string program = VEK_SCENES_PATH;
    ASSERT_TRUE(client_.Start(program, env, dir_ / ("scene-" + scene + ".out"), {scene})) << program;
  }
};

TEST_F(ScenePages, TheListeningItemAndTheLessonScenesShowTheirPages) {
  const struct {
    const char* scene;
    const char* frame;
    const char* page;
  } scenes[] = {{"listen-item", "NorvVekListen", "CefContent"}, {"classroom", "NorvaneClassroomMainFrame", "CefPage"}};
  for (const auto& s : scenes) {
    Step(s.scene, [&] {
      ASSERT_NO_FATAL_FAILURE(ShowScene(s.scene));
      Report r;
      ASSERT_TRUE(WaitFor([&](const Report& rep) { return rep.Find(s.page, s.frame) != nullptr; }, 30000, &r))
          << "the scene shows no " << s.page << ":\n" << r.Texts();
      Desktop::Look look;
      EXPECT_TRUE(ShowsAPage(s.page, s.frame, 30000, 0, &look))
          << "the " << s.scene << " scene's page is blank (ink " << look.ink << ", " << look.colours << " colours)";
      client_.Stop();
    });
  }
}

}  // namespace
}  // namespace journey
