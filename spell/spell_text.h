#pragma once
// The text rules of the spelling check, apart from any screen or dictionary: which words of a
// letter are asked about and in what order, how a word travels between the code page and the
// dictionary's UTF-8, which suggestions can be offered, and how a replacement goes into the
// letter. Pure operations on the letter, tested alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/letter_buffer.h"
#include "editor/text_place.h"

// A word of the letter: its line, its first text column and its length.
struct WordSpan {
  int line = 0;
  int column = 0;
  int length = 0;
  friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

// A letter of the code page: a to z, A to Z and the accented letters and sharp s it holds.
bool isCodePageLetter(unsigned char byte);

// The words of one line: runs of letters, digits and apostrophes inside them, outside
// {{fields}}. A top-of-page line has none.
std::vector<WordSpan> wordsOfLine(const LetterBuffer& letter, int line);

// Whether a word is asked about at all: not a single letter, and without digits.
bool askedAbout(std::string_view word);

// The first word asked about that starts at or after `from` and before `until`.
std::optional<WordSpan> nextAskedWord(const LetterBuffer& letter, TextPlace from, TextPlace until);

// Where a walk that starts at this place begins: the start of the word the place stands in,
// else the place itself.
TextPlace walkStart(const LetterBuffer& letter, TextPlace at);

// A walk's way through the letter: from its start to the letter's end, then from the letter's
// start up to where it began. `from` is where the next word is looked for (the walk moves it on
// past a replacement), `until` where this part of the walk ends.
struct WalkOrder {
  TextPlace start, from, until;
  bool wrapped = false;  // on the part from the letter's start
};
WalkOrder startWalk(const LetterBuffer& letter, TextPlace at);
// The next word asked about, from `from` on (which moves past it); nothing once the walk is
// through.
std::optional<WordSpan> nextWalkedWord(const LetterBuffer& letter, WalkOrder& walk);

std::string wordText(const LetterBuffer& letter, const WordSpan& w);

// Code page text as UTF-8, and back: nullopt when a character has no byte in the code page.
std::string codePageToUtf8(std::string_view text);
std::optional<std::string> utf8ToCodePage(std::string_view utf8);

// A word the code page cannot hold, written in its letters ("oeuvre" for the word with the
// oe ligature, "A" for A-circumflex), as --import writes it: nullopt when some character has no such
// form.
std::optional<std::string> inCodePageLetters(std::string_view utf8);

// The word is right after all: it equals, written in the code page's letters, one of the
// dictionary's suggestions that the code page cannot hold (or that suggestion with a capital).
bool rightInCodePageLetters(std::string_view word, const std::vector<std::string>& utf8Suggestions);

// The suggestions that can be offered, in the code page: those it holds, not the word itself,
// each once, at most `most` of them and none longer than `longest`.
constexpr int mostSuggestions = 8;
constexpr int longestReplacement = 40;
std::vector<std::string> offeredSuggestions(std::string_view word, const std::vector<std::string>& utf8Suggestions,
                                            size_t most = mostSuggestions);

// Puts `replacement` in place of the word, as typing in insert mode would: in its line when the
// line still fits in 72 columns, else the word's paragraph is refilled as F5 refills it (its
// first line's indentation kept, words carried to the next line) and lines are opened or
// closed below it. anchorLine follows the anchor mark and the lines that move.
struct Replaced {
  bool done = false;   // false: the paragraph needs lines the letter has no room for; nothing changed
  TextPlace after;     // the place just after the replacement
  int linesAdded = 0;  // lines the paragraph grew (or, below 0, shrank) by
};
Replaced replaceWord(LetterBuffer& letter, const WordSpan& w, std::string_view replacement, int16_t& anchorLine);
