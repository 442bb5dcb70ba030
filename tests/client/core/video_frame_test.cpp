/*
 * A frame buffer takes pictures with padded rows and hands back tightly packed, opaque pixels.
 * Store also answers whether the caller should request a repaint, so its false can mean a refused
 * picture or a request still pending; the tests use Copy and Stored to tell these apart.
 */
#include "client/core/video_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(VideoFrame, KeepsRowsWithoutTheirPaddingAndMakesThemOpaque) {
  CVideoFrame frame;
  std::vector<std::uint32_t> none;
  int width = -1;
  int height = -1;
  EXPECT_FALSE(frame.Copy(none, width, height)) << "no picture yet";

  // Two rows of two pixels, each row padded to four words; the unused byte holds anything.
  const std::uint32_t source[] = {0x00FF0000, 0x1200FF00, 0xDEADBEEF, 0xDEADBEEF,
                                  0x000000FF, 0x00102030, 0xDEADBEEF, 0xDEADBEEF};
  // The stride of 16 bytes is four words, so the last two words of each row are skipped. The top
  // byte becomes FF whatever it held: 0x1200FF00 turns into 0xFF00FF00.
  EXPECT_TRUE(frame.Store(source, 2, 2, 16));
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(frame.Copy(pixels, width, height));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030}));
  EXPECT_EQ(frame.Stored(), 1u);

  frame.Clear();
  EXPECT_FALSE(frame.Copy(pixels, width, height));
}

TEST(VideoFrame, RefusesPicturesWithoutPixelsOrWithShortRows) {
  CVideoFrame frame;
  const std::uint32_t source[4] = {};
  struct Case {
    const void* pixels;
    // The fourth case has a stride of 4 bytes where two pixels need 8.
    int width, height, stride;
  } cases[] = {{nullptr, 2, 2, 8}, {source, 0, 2, 8}, {source, 2, 0, 8}, {source, 2, 2, 4}, {source, -1, 2, 8}};
  for (const Case& c : cases)
    EXPECT_FALSE(frame.Store(c.pixels, c.width, c.height, c.stride)) << c.width << "x" << c.height << "/" << c.stride;
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  EXPECT_FALSE(frame.Copy(pixels, width, height));
  EXPECT_EQ(frame.Stored(), 0u);
}

TEST(VideoFrame, OneRepaintRequestIsOutstandingAtATime) {
  CVideoFrame frame;
  const std::uint32_t source[1] = {0x00112233};
  EXPECT_TRUE(frame.Store(source, 1, 1, 4)) << "the first picture asks";
  EXPECT_FALSE(frame.Store(source, 1, 1, 4)) << "a request is on its way";
  EXPECT_FALSE(frame.Store(source, 1, 1, 4));
  frame.Acknowledge();
  EXPECT_TRUE(frame.Store(source, 1, 1, 4)) << "asked again once the repaint was handled";
  // All four pictures were counted, including the two whose Store returned false.
  EXPECT_EQ(frame.Stored(), 4u);
}

}  // namespace
