#include "editor/edit_history.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char lineEnd = '\n';
constexpr char escape = 0x7F;

// Heap bytes a string holds beyond its own object (none while it fits in the object), as the
// allocator hands them out: with its header, in 16-byte units.
size_t heapBytes(const std::string& s) {
  static const size_t inPlace = std::string().capacity();
  return s.capacity() > inPlace ? (s.capacity() + 1 + 8 + 15) / 16 * 16 : 0;
}

// A step's share of the blocks the list keeps its steps in, beyond the step itself.
constexpr size_t listShare = 16;

// How many of the n bytes from a and b agree, counted from the start (step 1) or from the end
// (step -1, a and b then point just past their last byte); whole blocks are compared first.
size_t agreeing(const char* a, const char* b, size_t n, int step) {
  constexpr size_t block = 64;
  size_t i = 0;
  if (step > 0) {
    while (i + block <= n && std::memcmp(a + i, b + i, block) == 0) i += block;
    while (i < n && a[i] == b[i]) ++i;
  } else {
    while (i + block <= n && std::memcmp(a - i - block, b - i - block, block) == 0) i += block;
    while (i < n && a[-1 - static_cast<std::ptrdiff_t>(i)] == b[-1 - static_cast<std::ptrdiff_t>(i)]) ++i;
  }
  return i;
}

// The bytes that differ between two packed letters: one run, found from both ends.
EditStep difference(const std::string& before, const std::string& after) {
  const size_t shorter = std::min(before.size(), after.size());
  const size_t head = agreeing(before.data(), after.data(), shorter, 1);
  const size_t tail = agreeing(before.data() + before.size(), after.data() + after.size(), shorter - head, -1);
  EditStep s;
  s.offset = static_cast<uint32_t>(head);
  s.removed = before.substr(head, before.size() - head - tail);
  s.inserted = after.substr(head, after.size() - head - tail);
  return s;
}

void clearRedo(EditHistory& h) {
  for (const EditStep& s : h.redo) h.stepBytes -= stepSize(s);
  h.redo.clear();
}

// The oldest steps go while either bound is passed.
void keepWithinBounds(EditHistory& h) {
  while (!h.undo.empty() && (h.undo.size() > historyStepLimit || historyBytes(h) > historyByteLimit)) {
    h.stepBytes -= stepSize(h.undo.front());
    h.undo.pop_front();
    ++h.droppedSteps;
  }
}

// The change since the base as a step from `before` to `after`, when there is one.
bool takeStep(EditHistory& h, const LetterBuffer& letter, const EditCursor& before, const EditCursor& after) {
  std::string now = packLetter(letter);
  if (now == h.base) return false;
  EditStep s = difference(h.base, now);
  s.before = before;
  s.after = after;
  clearRedo(h);
  h.stepBytes += stepSize(s);
  h.undo.push_back(std::move(s));
  h.base = std::move(now);
  keepWithinBounds(h);
  return true;
}

// Before Ctrl+Z or Ctrl+Y: the open command becomes a step, and so would any change that came
// past the history, so that the base is the letter as it stands.
bool settle(EditHistory& h, const LetterBuffer& letter, const EditCursor& cursor) {
  const EditCursor before = h.open ? h.openBefore : cursor;
  h.open = false;
  return takeStep(h, letter, before, cursor);
}
}  // namespace

std::string packLetter(const LetterBuffer& letter) {
  int last = letterLines;
  while (last > 0 && isBlankLine(letter.line(last))) --last;
  std::string out;
  out.reserve(static_cast<size_t>(last) * (lineLength + 1));
  for (int n = 1; n <= last; ++n) {
    const std::string& l = letter.line(n);
    out += l[markColumn - 1];
    size_t length = textColumns;
    while (length > 0 && l[length - 1] == ' ') --length;
    const std::string_view text(l.data(), length);
    // Most lines hold neither byte and go in whole.
    if (std::memchr(text.data(), lineEnd, length) == nullptr && std::memchr(text.data(), escape, length) == nullptr) {
      out += text;
    } else {
      for (const char c : text) {
        if (c == lineEnd || c == escape) {
          out += escape;
          out += c == lineEnd ? 'n' : escape;
        } else {
          out += c;
        }
      }
    }
    out += lineEnd;
  }
  return out;
}

void unpackLetter(std::string_view packed, LetterBuffer& letter) {
  size_t i = 0;
  int n = 1;
  for (; n <= letterLines && i < packed.size(); ++n) {
    std::string& l = letter.line(n);
    l.assign(lineLength, ' ');
    l[markColumn - 1] = packed[i++];
    size_t column = 0;
    while (i < packed.size() && packed[i] != lineEnd) {
      char c = packed[i++];
      if (c == escape && i < packed.size()) {
        c = packed[i] == 'n' ? lineEnd : packed[i];
        ++i;
      }
      if (column < static_cast<size_t>(textColumns)) l[column++] = c;
    }
    ++i;  // the line end
  }
  for (; n <= letterLines; ++n) letter.line(n).assign(lineLength, ' ');
}

void startHistory(EditHistory& h, const LetterBuffer& letter) {
  h = EditHistory{};
  h.base = packLetter(letter);
}

void beforeCommand(EditHistory& h, const LetterBuffer& letter, const EditCursor& cursor, EditKind kind, char typed,
                   bool typedAhead) {
  const bool wordStart = h.lastTypedBlank && typed != ' ' && !h.lastTypedAhead;
  const bool continues = kind == EditKind::Typing && h.open && h.openKind == EditKind::Typing && !wordStart;
  if (!continues) {
    closeCommand(h, letter, cursor);
    h.open = kind != EditKind::Move;
    h.openKind = kind;
    h.openBefore = cursor;
  }
  if (kind == EditKind::Typing) {
    h.lastTypedBlank = typed == ' ';
    h.lastTypedAhead = typedAhead;
  }
}

bool closeCommand(EditHistory& h, const LetterBuffer& letter, const EditCursor& cursor) {
  if (!h.open) return false;
  h.open = false;
  return takeStep(h, letter, h.openBefore, cursor);
}

bool undoStep(EditHistory& h, LetterBuffer& letter, EditCursor& cursor) {
  settle(h, letter, cursor);
  if (h.undo.empty()) return false;
  EditStep s = std::move(h.undo.back());
  h.undo.pop_back();
  h.base.replace(s.offset, s.inserted.size(), s.removed);
  unpackLetter(h.base, letter);
  cursor = s.before;
  h.redo.push_back(std::move(s));
  return true;
}

bool redoStep(EditHistory& h, LetterBuffer& letter, EditCursor& cursor) {
  // A change just made leaves nothing to redo.
  if (settle(h, letter, cursor) || h.redo.empty()) return false;
  EditStep s = std::move(h.redo.back());
  h.redo.pop_back();
  h.base.replace(s.offset, s.removed.size(), s.inserted);
  unpackLetter(h.base, letter);
  cursor = s.after;
  h.undo.push_back(std::move(s));
  return true;
}

size_t stepSize(const EditStep& s) { return sizeof(EditStep) + listShare + heapBytes(s.removed) + heapBytes(s.inserted); }

size_t historyBytes(const EditHistory& h) { return sizeof(EditHistory) + heapBytes(h.base) + h.stepBytes; }
