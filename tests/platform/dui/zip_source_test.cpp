// Skins read from a zip archive in memory: layouts and pictures found by any spelling of their
// name, nothing read from the resource path meanwhile, and bad archives refused.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/client/server/testutil/zip_maker.h"
#include "tests/platform/dui/testutil/kit.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

using namespace DuiLib;

namespace {

// A PNG of that size, as bytes.
std::string Png(int w, int h) {
  // The picture's content doesn't matter to the tests, which look at its size and whether it can
  // be drawn.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  std::string out;
  // Cairo may hand over the PNG in several pieces, so the callback appends to the string passed as
  // its closure instead of assigning.
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(s);
  return out;
}

// The resource path and archive are set through static calls and so are shared by the whole
// process. The fixture points them at its own folder before a test and clears them after it.
class ZipSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetResourcePath(disk_.path().c_str());
    // The same names on disk with other content: the archive must win.
    win::WriteFileBytes(disk_.path() + "/Win.xml", "<Window><Label name=\"disk\"/></Window>");
  }
  void TearDown() override {
    // This runs before the scratch folders, which are members, are destroyed, so the resource path
    // is cleared while its folder still exists.
    CPaintManagerUI::SetResourceZip(nullptr, 0);
    CPaintManagerUI::SetResourcePath(nullptr);
  }
  std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    return testutil::MakeZipBytes(work_.path(), entries);
  }
  testutil::ScratchDir disk_{"/tmp/vek-zipskin-disk-XXXXXX"};
  // Archives are built in a folder apart from the resource path, so files left by the zip maker
  // can't be mistaken for skin files on disk.
  testutil::ScratchDir work_{"/tmp/vek-zipskin-work-XXXXXX"};
};

TEST_F(ZipSourceTest, LayoutsAndPicturesComeFromTheArchive) {
  const std::string zip = Zip({{"Win.xml", "<Window size=\"40,30\"><Label name=\"zip\" bkimage=\"Update\\bg1.png\"/></Window>"},
                               {"Update/bg1.png", Png(7, 5)}});
  // The string holding the archive is declared first and outlives the manager and renderers below
  // that read from it.
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), zip.size()));
  struct Case {
    const char* name;
    bool found;
  } cases[] = {{"Win.xml", true}, {"win.XML", true}, {"./Win.xml", true}, {"Other.xml", false}};
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(CPaintManagerUI::ReadResourceFile(CPaintManagerUI::ResolveResourceFile(c.name), &text), c.found) << c.name;
    // Finding a file isn't enough, since Win.xml is on disk too: the label name "zip" tells the
    // archive's copy from the disk's "disk".
    if (c.found) {
      EXPECT_NE(text.find("\"zip\""), std::string::npos) << c.name;
    }
  }
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create("Win.xml", nullptr, nullptr, &pm);
  ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage();
  pm.AttachDialog(root);
  EXPECT_NE(pm.FindControl("zip"), nullptr);
  EXPECT_EQ(pm.FindControl("disk"), nullptr);
  SIZE size{};
  CHeadlessRenderer headless;
  // Width 7 and height 5 differ so that swapped dimensions would show. The name is spelled in
  // another case than the archive's entry.
  ASSERT_TRUE(headless.GetImageSize(CPaintManagerUI::ResolveResourceFile("update/BG1.png"), &size));
  EXPECT_EQ(size.cx, 7);
  EXPECT_EQ(size.cy, 5);
  CCairoRenderer cairo;
  cairo.BeginFrame(20, 20);
  TDrawInfo info;
  info.sFile = "Update/bg1.png";
  EXPECT_TRUE(cairo.DrawImage(RECT{0, 0, 7, 5}, CPaintManagerUI::ResolveResourceFile("Update/bg1.png"), info));
}

TEST_F(ZipSourceTest, BadArchivesAreRefusedAndSizeZeroGoesBackToTheDisk) {
  const std::string good = Zip({{"Win.xml", "<Window><Label name=\"zip\"/></Window>"}});
  std::string damaged = good;
  // The entry's stored bytes changed: its check sum no longer matches and it reads as missing.
  const std::size_t at = damaged.find("Win.xml") + 7;
  // The first "Win.xml" is in the entry's own header, ahead of the directory at the archive's end,
  // and 7 is the name's length. XOR with a nonzero value is certain to change the byte.
  damaged[at + 3] = static_cast<char>(damaged[at + 3] ^ 0x55);
  struct Case {
    const char* what;
    std::string bytes;
    // The damaged archive is still installed: its directory is intact, and the bad entry shows
    // when it is read.
    bool installed;
  } cases[] = {{"not a zip", "hello, this is no archive", false},
               {"cut", good.substr(0, good.size() / 2), false},
               {"damaged entry", damaged, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(CPaintManagerUI::SetResourceZip(c.bytes.data(), c.bytes.size()), c.installed) << c.what;
    std::string text;
    const bool read = CPaintManagerUI::ReadResourceFile(CPaintManagerUI::ResolveResourceFile("Win.xml"), &text);
    if (c.installed) {
      // A good Win.xml lies on disk, so a failed read also proves that a damaged entry doesn't
      // fall back to the disk.
      EXPECT_FALSE(read) << c.what;
    } else {
      ASSERT_TRUE(read) << c.what << ": a refused archive leaves the disk in use";
      EXPECT_NE(text.find("\"disk\""), std::string::npos) << c.what;
    }
    // Uninstalls the archive so that the next case starts from the disk again and can't pass or
    // fail on this one's state.
    CPaintManagerUI::SetResourceZip(nullptr, 0);
  }
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(good.data(), good.size()));
  // Size zero reports success, unlike a refused archive, which reports false although both leave
  // the disk in use.
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(nullptr, 0));
  std::string text;
  ASSERT_TRUE(CPaintManagerUI::ReadResourceFile(CPaintManagerUI::ResolveResourceFile("Win.xml"), &text));
  EXPECT_NE(text.find("\"disk\""), std::string::npos);
}

}  // namespace
