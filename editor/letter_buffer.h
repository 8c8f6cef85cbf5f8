#pragma once
// The letter being edited and the editor's cursor state. Pure data: the text operations on
// it live in editor/text_ops.h and need no screen.
#include <array>
#include <cstdint>
#include <string>

constexpr int letterLines = 150;
constexpr int lineLength = 73;   // 72 text columns and the mark column
constexpr int textColumns = 72;
constexpr int markColumn = 73;

constexpr char paragraphMark = 13;          // the line ends a paragraph (shown as character 17)
constexpr char topOfPageMark = '-';          // the line forces a new page
constexpr char anchorMark = 1;               // the anchor mark inside the text
constexpr char ruleCharacter = static_cast<char>(196);
constexpr char paragraphGlyph = 17;

// The letter: 150 lines, each exactly 73 characters of code page 437.
struct LetterBuffer {
  std::array<std::string, letterLines> lines;
  LetterBuffer() { clear(); }
  void clear() { lines.fill(std::string(lineLength, ' ')); }
  std::string& line(int n) { return lines[static_cast<size_t>(n - 1)]; }              // 1-150
  const std::string& line(int n) const { return lines[static_cast<size_t>(n - 1)]; }
  char& at(int n, int column) { return line(n)[static_cast<size_t>(column - 1)]; }  // column 1-73
  char at(int n, int column) const { return line(n)[static_cast<size_t>(column - 1)]; }
};

inline const std::string blankLine() { return std::string(lineLength, ' '); }
inline bool isBlankLine(const std::string& l) { return l.find_first_not_of(' ') == std::string::npos; }
inline bool isTopOfPage(const std::string& l) { return l[markColumn - 1] == topOfPageMark; }
inline std::string topOfPageLine() { return std::string(textColumns, ruleCharacter) + topOfPageMark; }

// The editor's window and cursor over the letter.
struct EditorState {
  int topLine = 1;        // letter line on window row 3 (1-135)
  int cursorRow = 3;      // 3-18
  int cursorColumn = 5;   // 5-76
  int insertMode = 0;
  int16_t anchorLine = 0; // the line recorded as holding the anchor mark; lives for the whole run
  int currentLine() const { return topLine + cursorRow - 3; }
  int textColumn() const { return cursorColumn - 4; }
};

// Ten tab stops, ascending text columns, 0 for an empty slot.
using TabStops = std::array<int16_t, 10>;
constexpr TabStops defaultTabStops{5, 10, 15, 20, 30, 40, 50, 0, 0, 0};
