/*
 * Checks forward navigation through an XML document with a cursor. FindElem moves along the
 * current level, IntoElem and OutOfElem change levels, and GetData and GetAttrib read the element
 * the cursor is on, so the order of the calls is part of what is tested.
 */
#include "platform/cmarkup/markup.h"

#include <gtest/gtest.h>

TEST(CMarkupTest, WalksLevelsAttributesAndTexts) {
  CMarkup xml;
  ASSERT_TRUE(xml.SetDoc("<paper><id>42</id><section><section caption=\"A|B\"><item MaxScore=\"2\"><id>x_1</id>"
                         "</item><item/></section><section caption=\"C\"/></section></paper>"));
  ASSERT_TRUE(xml.FindElem("paper"));
  ASSERT_TRUE(xml.IntoElem());
  ASSERT_TRUE(xml.FindElem("id"));
  EXPECT_EQ(xml.GetData(), "42");
  ASSERT_TRUE(xml.FindElem("section"));
  ASSERT_TRUE(xml.IntoElem());
  ASSERT_TRUE(xml.FindElem("section"));
  EXPECT_EQ(xml.GetAttrib("caption"), "A|B");
  EXPECT_EQ(xml.GetAttrib("missing"), "");
  ASSERT_TRUE(xml.IntoElem());
  ASSERT_TRUE(xml.FindElem("item"));
  EXPECT_EQ(xml.GetAttrib("MaxScore"), "2");
  ASSERT_TRUE(xml.IntoElem());
  ASSERT_TRUE(xml.FindElem("id"));
  EXPECT_EQ(xml.GetData(), "x_1");
  // Returns to the first item, not to the start of its level, so the next search finds the empty
  // second item.
  ASSERT_TRUE(xml.OutOfElem());
  ASSERT_TRUE(xml.FindElem("item"));
  EXPECT_EQ(xml.GetData(), "");
  // The search does not wrap round: after the last match it fails instead of returning to the
  // first.
  EXPECT_FALSE(xml.FindElem("item"));
  ASSERT_TRUE(xml.OutOfElem());
  ASSERT_TRUE(xml.FindElem("section"));
  EXPECT_EQ(xml.GetAttrib("caption"), "C");
  EXPECT_FALSE(xml.FindElem("section"));
}

TEST(CMarkupTest, ABrokenOrMissingDocumentFindsNothing) {
  CMarkup xml;
  EXPECT_FALSE(xml.SetDoc("<paper><id>"));
  // The failed parse leaves no partial tree, so even the opened paper element cannot be found.
  EXPECT_FALSE(xml.FindElem("paper"));
  EXPECT_FALSE(xml.IntoElem());
  EXPECT_FALSE(xml.OutOfElem());
  EXPECT_FALSE(xml.Load("/nonexistent/paper.res"));
  EXPECT_FALSE(xml.FindElem());
  EXPECT_EQ(xml.GetData(), "");
}
