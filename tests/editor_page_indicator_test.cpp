// Where printing breaks the pages, in the editor: the page of the cursor's line on row 1 and the
// mark beside the last line of a page that printing ends by itself, kept up to date as lines
// and forced breaks come and go.
#include <string>

#include "support/editor_fixture.h"

namespace {
using EditorPageIndicatorTest = EditorTest;

const char breakMark = static_cast<char>(0xC4);

// The mark column (4) of the window row that shows letter line n.
char markOf(int n) {
  const EditorState& e = program().editor;
  return screenText(n - e.topLine + 3, 4, 1)[0];
}

TEST_F(EditorPageIndicatorTest, RowOneNamesThePageAndTheFullPageIsMarked) {
  for (int n = 1; n <= 70; ++n) setLine(n, n == 20 ? "" : "line " + std::to_string(n));
  open();
  EXPECT_EQ(row(1, 1, 9), " PAGE 1  ");
  struct Stop {
    int line;
    const char* page;
  };
  for (Stop s : {Stop{56, " PAGE 1  "}, Stop{57, " PAGE 1  "}, Stop{58, " PAGE 2  "}, Stop{70, " PAGE 2  "}}) {
    goTo(s.line, 1);
    EXPECT_EQ(row(1, 1, 9), s.page) << "line " << s.line;
  }
  goTo(57, 1);
  while (ed().currentLine() > 57) pressOne(keyUp);
  EXPECT_EQ(markOf(57), breakMark);
  for (int n : {55, 56, 58}) EXPECT_EQ(markOf(n), ' ') << n;

  // A forced break on (blank) line 20: lines 21 on start page 2, and the full page ends after line 77,
  // below the letter's text (blank lines print too).
  while (ed().currentLine() > 20) pressOne(keyUp);
  press({keyF3});
  ASSERT_TRUE(isTopOfPage(line(20)));
  EXPECT_EQ(row(1, 1, 9), " PAGE 2  ") << "the break line begins page 2";
  EXPECT_EQ(markOf(20), ' ') << "the rule line itself carries no mark";
  pressOne(keyUp);
  EXPECT_EQ(row(1, 1, 9), " PAGE 1  ");
  EXPECT_EQ(markOf(19), ' ') << "a forced break is shown by its rule";
  goTo(57, 1);
  EXPECT_EQ(markOf(57), ' ') << "the mark moved with the break";
  goTo(77, 1);
  EXPECT_EQ(markOf(77), breakMark);
  EXPECT_EQ(row(1, 1, 9), " PAGE 2  ");
  pressOne(keyDown);
  EXPECT_EQ(row(1, 1, 9), " PAGE 3  ");
}

}  // namespace
