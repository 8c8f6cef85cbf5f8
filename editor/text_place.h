#pragma once
// A place in the letter, between characters: before text column `column` (1-72) of line
// `line` (1-150), in reading order. Finding, the clipboard and the spelling walk all count
// places this way; each says what the columns past 72 and line 151 stand for in its own terms.
struct TextPlace {
  int line = 1;
  int column = 1;
  friend bool operator==(const TextPlace&, const TextPlace&) = default;
  friend auto operator<=>(const TextPlace&, const TextPlace&) = default;
};
