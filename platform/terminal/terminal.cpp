#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/chain.h"
#include "platform/terminal/curses_io.h"
#include "platform/terminal/input_charset.h"
#include "platform/terminal/keymap.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_check.h"

void (*beforeSignalExit)(int sig) = nullptr;

namespace {
enum class TerminalState { NotStarted, Running, Restored };
TerminalState state = TerminalState::NotStarted;

// The frames go out through the writer, which remembers what the terminal shows.
ScreenWriter writer;
bool tooSmall = false;  // the notice is up instead of the screen

// Keys: the bytes read but not yet decoded (as UTF-8, whatever the locale's character set), and
// the keys decoded but not yet handed out.
std::vector<KeySequence> keyStrings;
InputCharset inputCharset;
std::string inputBytes;
std::deque<Key> keys;
// The last read filled its buffer: the terminal may hold more already (a paste), so asking it
// is worth a system call. Otherwise the keys read are all there is until the next wait.
bool lastReadFilled = false;
// A lone Esc is told from the start of a key's sequence by the wait for what follows it.
constexpr int escapeDelayMs = 25;

// Signals only set these; the waits act on them. The pipe wakes a wait that is blocked.
volatile sig_atomic_t resizeSignalled = 0;
volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t suspendSignalled = 0;
// The program is on its way out (a signal, a lost terminal): output no longer waits for a
// terminal that does not take it.
bool ending = false;
int wakePipe[2] = {-1, -1};
bool handlersInstalled = false;

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction crashPrevious[sizeof crashSignals / sizeof crashSignals[0]];

void wake() {
  if (wakePipe[1] >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(wakePipe[1], "", 1);
    errno = saved;
  }
}

void onResize(int) {
  resizeSignalled = 1;
  wake();
}

void onSuspend(int) {
  suspendSignalled = 1;
  wake();
}

void onEnd(int sig) {
  endSignal = sig;
  wake();
}

// A crash: give the terminal back, then let the signal do what it did before.
void onCrash(int sig) {
  if (state == TerminalState::Running) cursesEnd();
  for (size_t i = 0; i < sizeof crashSignals / sizeof crashSignals[0]; ++i)
    if (crashSignals[i] == sig) sigaction(sig, &crashPrevious[i], nullptr);
  raise(sig);
}

void drainWakePipe() {
  char buffer[64];
  while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

// A terminal that is gone: poll() says so at once, and again, however often it is asked.
constexpr short goneEvents = POLLERR | POLLHUP | POLLNVAL;

// Sends what the writer has collected, in one write where the terminal takes it all.
void sendOutput() {
  const std::string& out = writer.out;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      // Cut short by a signal that ends the program: that goes first.
      if (done < out.size() && endSignal) break;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // A terminal that takes nothing now (output that does not block, or a signal broke
      // into the wait): a request to end never waits behind it, and on the way out nothing
      // waits for it.
      if (ending || endSignal) break;
      if (errno == EAGAIN) {
        // Wait until it takes more, but never go round again at once for a terminal that is gone.
        pollfd fd{STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&fd, 1, 100) < 0 && errno != EINTR) break;
        if (fd.revents & goneEvents) break;
      }
      continue;
    }
    break;  // the terminal is gone: the wait for keys finds out
  }
  // A frame not sent whole leaves the terminal showing what nobody knows: the next one is whole.
  if (done < out.size()) forgetTerminal(writer);
  writer.out.clear();
}

// The program runs with its terminal's output blocking, as ncurses expects: where a terminal
// that does not block (another program may leave it so) takes nothing, ncurses would try again
// at once, at full speed, for as long as it takes nothing. The terminal gets its setting back
// with the rest. foundFlags: the file status flags of standard output as found.
int foundFlags = -1;

void takeBlockingOutput() {
  foundFlags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (foundFlags >= 0 && (foundFlags & O_NONBLOCK)) ::fcntl(STDOUT_FILENO, F_SETFL, foundFlags & ~O_NONBLOCK);
}

void giveBackOutputFlags() {
  if (foundFlags >= 0 && (foundFlags & O_NONBLOCK)) ::fcntl(STDOUT_FILENO, F_SETFL, foundFlags);
}

bool largeEnough() { return writer.terminalRows >= screenRows && writer.terminalColumns >= screenColumns; }

// visibility for the hardware cursor: hidden, an underline, or a block (a tall shape).
int cursorVisibility(const Console& c) {
  if (!c.cursorVisible) return 0;
  return c.stopLine - c.startLine >= 4 ? 2 : 1;
}

// Sends the memory screen: only what changed since the last frame, unless repaintAll.
void sendFrame(bool repaintAll) {
  if (!largeEnough()) {
    if (!tooSmall || repaintAll) {
      writeNotice(writer, "Please enlarge the terminal to 80 x 25");
      sendOutput();
    }
    tooSmall = true;
    return;
  }
  if (tooSmall || repaintAll) forgetTerminal(writer);
  tooSmall = false;
  const Console& c = console();
  int col = c.col > screenColumns ? screenColumns : c.col;
  writeFrame(writer, c.cells, c.row - 1, col - 1, cursorVisibility(c));
  sendOutput();
}

void takeTerminalSize() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    cursesResize(ws.ws_row, ws.ws_col);
    writer.terminalRows = ws.ws_row;
    writer.terminalColumns = ws.ws_col;
  } else {
    writer.terminalRows = cursesRows();
    writer.terminalColumns = cursesColumns();
  }
}

void start() {
  if (state == TerminalState::Running) return;
  if (state == TerminalState::Restored) {
    resumeTerminal();
    return;
  }
  installSignalHandlers();
  takeBlockingOutput();
  if (!cursesStart(writer.codes)) {
    giveBackOutputFlags();
    throw ProgramExit{exitNoTerminal};
  }
  keyStrings = keySequences(cursesKeyStrings());
  inputCharset = localeInputCharset();
  state = TerminalState::Running;
  takeTerminalSize();
  forgetTerminal(writer);
  // Pasted text comes marked, so that the editor takes it as one paste; the way the terminal
  // is given back (writeRestore) turns it off again.
  writer.out += writer.codes.pasteOn;
}

// A stop (SIGTSTP from the shell or a kill): the terminal goes back as found, the program
// stops, and once it is continued it takes the terminal again and draws the screen afresh.
void suspend() {
  suspendSignalled = 0;
  if (state != TerminalState::Running) return;
  restoreTerminal();
  struct sigaction dfl{}, ours{};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &ours);
  ::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  resumeTerminal();
}

// The terminal's size changed: take the new size and show everything again.
void takeNewSize() {
  resizeSignalled = 0;
  takeTerminalSize();
  sendFrame(true);
}

// Acts on the signals that arrived: a resize redraws, a request to end ends the program, a
// stop stops it.
void handleSignals() {
  if (int sig = endSignal) {
    endSignal = 0;
    ending = true;
    if (beforeSignalExit) beforeSignalExit(sig);
    throw ProgramExit{128 + sig};
  }
  if (suspendSignalled) suspend();
  if (resizeSignalled) takeNewSize();
}

// Bytes the terminal has sent that are not read yet.
bool inputWaiting() {
  int n = 0;
  return ::ioctl(STDIN_FILENO, FIONREAD, &n) == 0 && n > 0;
}

// The terminal has gone (end of input, a hang-up): the program ends as on SIGHUP.
[[noreturn]] void terminalLost() {
  ending = true;
  if (beforeSignalExit) beforeSignalExit(SIGHUP);
  throw ProgramExit{128 + SIGHUP};
}

// Decodes every whole key among the bytes read; the start of a sequence that may go on stays
// unless complete (its escape delay is over).
// Returns how many bytes it took.
size_t decodeInput(bool complete) {
  size_t at = 0;
  while (at < inputBytes.size()) {
    DecodedKey d = decodeKey(std::string_view(inputBytes).substr(at), keyStrings, true, complete);
    if (d.length == 0) break;
    at += d.length;
    if (d.key != noKey) keys.push_back(d.key);
  }
  inputBytes.erase(0, at);
  return at;
}

// Reads what the terminal has sent, as much as there is (a paste comes in large pieces).
// revents: what poll() said of the input. Nothing to read where poll() said there was - the
// end of input, an error, a hang-up - is a lost terminal, never a reason to poll again.
void readInput(short revents) {
  char buffer[4096];
  ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return;
  if (n < 0 && errno == EAGAIN && !(revents & goneEvents)) return;
  if (n <= 0) terminalLost();
  lastReadFilled = static_cast<size_t>(n) == sizeof buffer;
  appendInput(inputBytes, std::string_view(buffer, static_cast<size_t>(n)), inputCharset);
}

// Bytes are left over that wait for the escape delay: the start of a key's sequence (or a lone
// Esc). The other bytes that can be left over, the first of a UTF-8 character whose rest is
// still on its way (a paste cut between two reads, a slow line), wait for as long as that
// takes: they are no key on their own, and the next byte either ends the character or breaks it.
bool escapePending() { return !inputBytes.empty() && inputBytes[0] == '\x1b'; }

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// When the start of a sequence that may go on was read.
Clock::time_point partialSince;
}  // namespace

void installSignalHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onResize;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = onEnd;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
  // A stop from outside gives the terminal back first, unless whoever started the program
  // made it ignore stops.
  struct sigaction found{};
  if (sigaction(SIGTSTP, nullptr, &found) == 0 && found.sa_handler == SIG_DFL) {
    sa.sa_handler = onSuspend;
    sigaction(SIGTSTP, &sa, nullptr);
  }
  sa.sa_handler = onCrash;
  for (size_t i = 0; i < sizeof crashSignals / sizeof crashSignals[0]; ++i)
    sigaction(crashSignals[i], &sa, &crashPrevious[i]);
}

Key terminalReadKey(int timeoutMs) {
  start();
  // A key already decoded (the rest of a paste) costs neither a system call nor the clock.
  handleSignals();
  if (!keys.empty()) {
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    handleSignals();
    if (!keys.empty()) {
      Key k = keys.front();
      keys.pop_front();
      return k;
    }
    bool partial = escapePending();
    auto escapeEnd = partialSince + std::chrono::milliseconds(escapeDelayMs);
    if (partial && Clock::now() >= escapeEnd) {
      decodeInput(true);
      continue;
    }
    int wait = timeoutMs < 0 ? -1 : remainingMs(deadline);
    if (partial) {
      int untilEscapeEnd = remainingMs(escapeEnd) + 1;
      if (wait < 0 || untilEscapeEnd < wait) wait = untilEscapeEnd;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int ready = ::poll(fds, wakePipe[0] >= 0 ? 2 : 1, wait);
    if (ready < 0 && errno != EINTR) terminalLost();
    if (ready > 0 && fds[1].revents) drainWakePipe();
    if (ready > 0 && fds[0].revents != 0) {
      readInput(fds[0].revents);
      // An Esc left waiting is given the delay from its own arrival: one that came in with the
      // end of the key before it is a new one.
      const size_t taken = decodeInput(false);
      if ((!partial || taken > 0) && escapePending()) partialSince = Clock::now();
      continue;
    }
    if (ready == 0 && !partial) {
      handleSignals();
      return noKey;
    }
    if (ready == 0 && timeoutMs >= 0 && remainingMs(deadline) == 0 && Clock::now() < escapeEnd) return noKey;
  }
}

bool terminalKeyPending() {
  return !keys.empty() || (lastReadFilled && state == TerminalState::Running && inputWaiting());
}

bool terminalFits() {
  if (state != TerminalState::Running) return true;
  handleSignals();  // a resize that has arrived counts
  return largeEnough();
}

void terminalRepaint() {
  if (state == TerminalState::Running) sendFrame(true);
}

void terminalPresent() {
  start();
  handleSignals();
  // While keys are waiting the program is about to change the screen again.
  if (terminalKeyPending()) return;
  sendFrame(false);
}

void terminalShowPending() {
  if (state == TerminalState::Running) sendFrame(false);
}

void terminalBeep() {
  start();
  writer.out += writer.codes.bell;
  sendOutput();
}

void terminalSleep(double seconds) {
  start();
  // A pause shows its message even when keys were typed ahead; they stay queued.
  sendFrame(false);
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // Keys typed meanwhile are read and told apart as they arrive, each with its own time, so
  // that Esc and then q stay two keys rather than meeting after the pause as one Alt+q. They
  // wait, decoded, for the screen that reads keys next.
  for (;;) {
    handleSignals();
    bool partial = escapePending();
    auto escapeEnd = partialSince + std::chrono::milliseconds(escapeDelayMs);
    if (partial && Clock::now() >= escapeEnd) {
      decodeInput(true);
      continue;
    }
    int wait = remainingMs(deadline);
    if (wait <= 0) return;
    if (partial) wait = std::min(wait, remainingMs(escapeEnd) + 1);
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int ready = ::poll(fds, wakePipe[0] >= 0 ? 2 : 1, wait);
    if (ready > 0 && fds[1].revents) drainWakePipe();
    if (ready > 0 && fds[0].revents != 0) {
      readInput(fds[0].revents);
      const size_t taken = decodeInput(false);
      if ((!partial || taken > 0) && escapePending()) partialSince = Clock::now();
    }
  }
}

void restoreTerminal() {
  if (state != TerminalState::Running) return;
  terminalShowPending();
  cursesEnd();
  giveBackOutputFlags();
  forgetTerminal(writer);
  state = TerminalState::Restored;
}

void resumeTerminal() {
  if (state != TerminalState::Restored) return;
  takeBlockingOutput();
  cursesResume();
  state = TerminalState::Running;
  takeTerminalSize();
  writer.out += writer.codes.pasteOn;
  sendFrame(true);
}

void terminalOfferClipboard(std::string_view utf8) {
  if (state != TerminalState::Running || writer.codes.clipboardSet.empty()) return;
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (size_t i = 0; i < utf8.size(); i += 3) {
    uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(utf8[i])) << 16;
    if (i + 1 < utf8.size()) n |= static_cast<uint32_t>(static_cast<unsigned char>(utf8[i + 1])) << 8;
    if (i + 2 < utf8.size()) n |= static_cast<unsigned char>(utf8[i + 2]);
    base64 += digits[n >> 18 & 63];
    base64 += digits[n >> 12 & 63];
    base64 += i + 1 < utf8.size() ? digits[n >> 6 & 63] : '=';
    base64 += i + 2 < utf8.size() ? digits[n & 63] : '=';
  }
  writer.out += clipboardCode(writer.codes.clipboardSet, base64);
  sendOutput();
}
