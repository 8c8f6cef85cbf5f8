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

void putNumber(std::string& out, size_t n) {
  for (; n >= 128; n >>= 7) out += static_cast<char>(128 | (n & 127));
  out += static_cast<char>(n);
}

size_t takeNumber(std::string_view in, size_t& at) {
  size_t n = 0;
  for (int shift = 0; at < in.size(); shift += 7) {
    const auto b = static_cast<unsigned char>(in[at++]);
    n |= static_cast<size_t>(b & 127) << shift;
    if (b < 128) break;
  }
  return n;
}

// Where the texts a and b, which differ at their first bytes, agree again: the nearest pair of
// places (fewest bytes skipped in both together, at most `reach` in each) from which `window`
// bytes are the same.
constexpr size_t window = 8, reach = 64;
struct Resync {
  size_t skipA = 0, skipB = 0;
  bool found = false;
};
Resync resync(std::string_view a, std::string_view b) {
  if (a.size() < window || b.size() < window) return {};
  const size_t lastA = std::min(reach, a.size() - window), lastB = std::min(reach, b.size() - window);
  for (size_t d = 1; d <= lastA + lastB; ++d) {
    for (size_t i = d > lastB ? d - lastB : 0; i <= std::min(d, lastA); ++i) {
      const size_t j = d - i;
      if (a[i] == b[j] && std::memcmp(a.data() + i, b.data() + j, window) == 0) return {i, j, true};
    }
  }
  return {};
}

// The runs of bytes that differ between two packed letters: the text they share at both ends
// is found first, and between them runs that differ alternate with runs that agree again, as
// reformatting leaves them (line ends and blanks moved between words that stay).
EditStep difference(const std::string& before, const std::string& after) {
  const size_t shorter = std::min(before.size(), after.size());
  const size_t head = agreeing(before.data(), after.data(), shorter, 1);
  const size_t tail = agreeing(before.data() + before.size(), after.data() + after.size(), shorter - head, -1);
  std::string_view a = std::string_view(before).substr(head, before.size() - head - tail);
  std::string_view b = std::string_view(after).substr(head, after.size() - head - tail);
  EditStep s;
  size_t unchanged = head;
  while (!a.empty() || !b.empty()) {
    // Up to where they agree again; without such a place nearby, what is left when either side
    // is short, else a stretch of both, and then the search goes on from there.
    const Resync r = resync(a, b);
    size_t takeA = reach, takeB = reach;
    if (r.found) {
      takeA = r.skipA;
      takeB = r.skipB;
    } else if (a.size() < window + reach || b.size() < window + reach) {
      takeA = a.size();
      takeB = b.size();
    }
    putNumber(s.runs, unchanged);
    putNumber(s.runs, takeA);
    putNumber(s.runs, takeB);
    s.removed.append(a.substr(0, takeA));
    s.inserted.append(b.substr(0, takeB));
    a.remove_prefix(takeA);
    b.remove_prefix(takeB);
    unchanged = agreeing(a.data(), b.data(), std::min(a.size(), b.size()), 1);
    a.remove_prefix(unchanged);
    b.remove_prefix(unchanged);
  }
  s.removed.shrink_to_fit();
  s.inserted.shrink_to_fit();
  s.runs.shrink_to_fit();
  return s;
}

// The packed letter after (forward) or before the step, from the one before (after) it.
std::string applyStep(const std::string& base, const EditStep& s, bool forward) {
  std::string out;
  out.reserve(base.size() + (forward ? s.inserted.size() : s.removed.size()));
  size_t at = 0, inRuns = 0, inRemoved = 0, inInserted = 0;
  while (inRuns < s.runs.size()) {
    const size_t unchanged = takeNumber(s.runs, inRuns);
    const size_t gone = takeNumber(s.runs, inRuns);
    const size_t come = takeNumber(s.runs, inRuns);
    out.append(base, at, unchanged);
    at += unchanged;
    if (forward) {
      at += gone;
      out.append(s.inserted, inInserted, come);
    } else {
      at += come;
      out.append(s.removed, inRemoved, gone);
    }
    inRemoved += gone;
    inInserted += come;
  }
  if (at < base.size()) out.append(base, at);
  return out;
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
  h.base = applyStep(h.base, s, false);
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
  h.base = applyStep(h.base, s, true);
  unpackLetter(h.base, letter);
  cursor = s.after;
  h.undo.push_back(std::move(s));
  return true;
}

size_t stepSize(const EditStep& s) {
  return sizeof(EditStep) + listShare + heapBytes(s.runs) + heapBytes(s.removed) + heapBytes(s.inserted);
}

size_t historyBytes(const EditHistory& h) { return sizeof(EditHistory) + heapBytes(h.base) + h.stepBytes; }
