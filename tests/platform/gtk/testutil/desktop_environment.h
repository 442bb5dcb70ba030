#pragma once
// Test-only: the global environment of a test program on the GTK display: a private X server
// and the display started on the main thread, which runs every test.
#include <gtest/gtest.h>

#include <memory>

#include "platform/win/display.h"
#include "platform/gtk/gtk_display.h"
#include "tests/platform/gtk/testutil/xvfb.h"

namespace testutil {

class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    ASSERT_FALSE(xvfb_->Display().empty()) << "Xvfb did not start (package xvfb)";
    ASSERT_EQ(win::DisplayChoice(), "gtk");
    ASSERT_TRUE(win::StartDisplay()) << "the GTK display did not open";
    ASSERT_TRUE(vekgtk::Running());
  }

 private:
  std::unique_ptr<Xvfb> xvfb_;
};

}  // namespace testutil
