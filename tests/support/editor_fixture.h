#pragma once
// The editor under test: a letter put together line by line, the editor entered with scripted
// keys, and more keys pressed at the waiting editor. Colours are four distinct pairs so that
// every cell's pair can be told apart.
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/flow.h"
#include "app/program.h"
#include "editor/editor.h"
#include "editor/editor_commands.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "support/fixture.h"

class EditorTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    program().colours = ColorScheme{15, 1, 0, 3};
  }

  // A line of 72 text columns (padded with blanks) and its mark.
  static std::string textLine(std::string_view text, char mark = ' ') {
    std::string l(text.substr(0, 72));
    l.resize(72, ' ');
    return l + mark;
  }
  void setLine(int n, std::string_view text, char mark = ' ') {
    program().letter.line(n) = textLine(text, mark);
  }
  const std::string& line(int n) const { return program().letter.line(n); }
  std::string text(int n) const { return line(n).substr(0, 72); }
  EditorState& ed() const { return program().editor; }

  // Enters the editor and types the keys; returns once the script is used up or the editor
  // is left.
  void open(std::initializer_list<Key> keys = {}) {
    type(keys);
    try {
      next = enterEditor();
      left = true;
    } catch (ScriptEnded&) {
    }
  }
  // More keys at the waiting editor.
  void press(std::initializer_list<Key> keys) {
    type(keys);
    Step s = Step::AwaitKey;
    try {
      while (s != Step::Leave) s = editorStep(s);
      left = true;
    } catch (ScriptEnded&) {
    }
  }
  void pressText(std::string_view t) {
    for (unsigned char ch : t) press({ch});
  }
  // One key, run until the editor waits again (for keys that do not read keys of their own).
  void pressOne(Key k) {
    type({k});
    Step s = Step::AwaitKey;
    do s = editorStep(s);
    while (s != Step::AwaitKey && s != Step::Leave);
    if (s == Step::Leave) left = true;
  }
  void repeat(Key k, int times) {
    for (int i = 0; i < times; ++i) pressOne(k);
  }
  // Down to line n, then right to the text column (anchor marks on the way are stepped over).
  void goTo(int n, int column) {
    while (ed().currentLine() < n) pressOne(keyDown);
    while (ed().textColumn() < column && ed().currentLine() == n) pressOne(keyRight);
  }

  uint8_t normal() const { return attr(15, 1); }
  uint8_t highlight() const { return attr(0, 3); }
  uint8_t reversedHighlight() const { return attr(3, 0); }
  uint8_t reversedNormal() const { return attr(1, 15); }
  // The pair of every cell of row r from col, count cells, as one letter each:
  // n normal, h highlight, r reversed highlight, v reversed normal, f frame, ? other.
  std::string pairs(int r, int col = 1, int count = screenColumns) const {
    std::string out;
    for (int c = col; c < col + count && c <= screenColumns; ++c) {
      uint8_t a = cell(r, c).attr;
      out += a == normal() ? 'n' : a == highlight() ? 'h' : a == reversedHighlight() ? 'r'
           : a == reversedNormal() ? 'v' : a == attr(0, 1) ? 'f' : '?';
    }
    return out;
  }
  // Marks every cell with an attribute no drawing uses, so that pairs() shows '?' for the
  // cells that the next keys leave unwritten.
  void poisonScreen() {
    for (auto& c : console().cells) c.attr = 0xEE;
  }
  std::string cursorAt() const {
    return std::to_string(console().row) + "," + std::to_string(console().col);
  }

  Next next = Next::MainMenu;
  bool left = false;
};
