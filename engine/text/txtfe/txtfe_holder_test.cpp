// The paper-text front end set up by the engine interface's holder over the staged engine home,
// with the front end's functions bound as the interface will bind them at start-up.
#include <gtest/gtest.h>

#include "engine/api/tts_front.h"
#include "engine/text/txtfe/front_api.h"
#include "engine/text/txtfe/instance.h"
#include "vek_paths.h"

namespace txtfe_holder_test {

TEST(TxtfeHolder, LoadsTheStagedFileAndReleases) {
  pxe::bind_front_end(txtfe::fe_front_end_api());
  pxe::tts_front_helper& holder = pxe::tts_front_helper::instance();
  ASSERT_EQ(holder.load(VEK_ENGINE_HOME "/"), 0);
  holder.enter();
  auto* instance = static_cast<txtfe::fe_instance*>(holder.handle());
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->language, 2);
  holder.leave();
  EXPECT_EQ(holder.release(), 0);
  EXPECT_EQ(holder.handle(), nullptr);
  // Without the file nothing is kept.
  EXPECT_NE(holder.load("/nonexistent/vek-home/"), 0);
  EXPECT_EQ(holder.handle(), nullptr);
  pxe::bind_front_end(nullptr);
}

}  // namespace txtfe_holder_test
