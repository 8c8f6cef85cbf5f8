#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>

#include "platform/chain.h"
#include "platform/curses_io.h"

void (*beforeSignalExit)(int sig) = nullptr;

namespace {
enum class TerminalState { NotStarted, Running, Restored };
TerminalState state = TerminalState::NotStarted;

// What the terminal shows now, so that a frame sends only the cells that changed.
ScreenCells shown{};
bool shownValid = false;   // false: the next frame repaints every cell
bool tooSmall = false;     // the notice is up instead of the screen
std::deque<Key> keys;      // decoded keys not yet handed out

// Where the hardware cursor stands on the terminal and how it shows.
struct ShownCursor {
  int row = -1, col = -1, visibility = -1;
  bool operator==(const ShownCursor&) const = default;
};
ShownCursor shownCursor;

// Signals only set these; the waits act on them. The pipe wakes a wait that is blocked.
volatile sig_atomic_t resizeSignalled = 0;
volatile sig_atomic_t endSignal = 0;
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

bool largeEnough() { return cursesRows() >= screenRows && cursesColumns() >= screenColumns; }

// visibility for the hardware cursor: hidden, an underline, or a block (a tall shape).
int cursorVisibility(const Console& c) {
  if (!c.cursorVisible) return 0;
  return c.stopLine - c.startLine >= 4 ? 2 : 1;
}

// Sends the memory screen: only what changed since the last frame, unless repaintAll.
void sendFrame(bool repaintAll) {
  if (!largeEnough()) {
    if (!tooSmall || repaintAll) {
      cursesErase();
      cursesText(0, 0, "Please enlarge the terminal to 80 x 25");
      cursesCursor(0, 0, 0);
      cursesFlush(true);
    }
    tooSmall = true;
    shownValid = false;
    return;
  }
  if (tooSmall || repaintAll) {
    cursesErase();
    shownValid = false;
  }
  tooSmall = false;
  const Console& c = console();
  bool changed = !shownValid;
  for (int i = 0; i < screenRows * screenColumns; ++i) {
    size_t at = static_cast<size_t>(i);
    if (shownValid && c.cells[at] == shown[at]) continue;
    cursesPutCell(i / screenColumns, i % screenColumns, c.cells[at]);
    shown[at] = c.cells[at];
    changed = true;
  }
  int col = c.col > screenColumns ? screenColumns : c.col;
  ShownCursor cursor{c.row - 1, col - 1, cursorVisibility(c)};
  if (!changed && cursor == shownCursor) return;  // nothing to send
  cursesCursor(cursor.row, cursor.col, cursor.visibility);
  cursesFlush(!shownValid);
  shownCursor = cursor;
  shownValid = true;
}

void start() {
  if (state == TerminalState::Running) return;
  if (state == TerminalState::Restored) {
    resumeTerminal();
    return;
  }
  installSignalHandlers();
  if (!cursesStart()) throw ProgramExit{1};
  state = TerminalState::Running;
  shownValid = false;
}

// The terminal's size changed: take the new size and show everything again.
void takeNewSize() {
  resizeSignalled = 0;
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) cursesResize(ws.ws_row, ws.ws_col);
  sendFrame(true);
}

// Acts on the signals that arrived: a resize redraws, a request to end ends the program.
void handleSignals() {
  if (int sig = endSignal) {
    endSignal = 0;
    if (beforeSignalExit) beforeSignalExit(sig);
    throw ProgramExit{128 + sig};
  }
  if (resizeSignalled) takeNewSize();
}

// Bytes the terminal has sent that ncurses has not read yet.
bool inputWaiting() {
  int n = 0;
  return ::ioctl(STDIN_FILENO, FIONREAD, &n) == 0 && n > 0;
}

// Decodes every key that has arrived into the queue.
void takeKeys() {
  for (;;) {
    CursesInput in = cursesReadKey();
    if (!in.input) return;
    if (in.resized) sendFrame(true);
    if (in.key != noKey) keys.push_back(in.key);
  }
}

// The terminal has gone (end of input, a hang-up): the program ends as on SIGHUP.
[[noreturn]] void terminalLost() {
  if (beforeSignalExit) beforeSignalExit(SIGHUP);
  throw ProgramExit{128 + SIGHUP};
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}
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
  sa.sa_handler = onCrash;
  for (size_t i = 0; i < sizeof crashSignals / sizeof crashSignals[0]; ++i)
    sigaction(crashSignals[i], &sa, &crashPrevious[i]);
}

Key terminalReadKey(int timeoutMs) {
  start();
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    handleSignals();
    takeKeys();
    if (!keys.empty()) {
      Key k = keys.front();
      keys.pop_front();
      return k;
    }
    int wait = timeoutMs < 0 ? -1 : remainingMs(deadline);
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int ready = ::poll(fds, wakePipe[0] >= 0 ? 2 : 1, wait);
    if (ready < 0 && errno != EINTR) terminalLost();
    if (ready > 0 && fds[1].revents) drainWakePipe();
    // Readable with nothing to read is the end of input: waiting on would spin.
    if (ready > 0 && fds[0].revents != 0 && !inputWaiting()) terminalLost();
    if (ready == 0) {
      handleSignals();
      takeKeys();
      if (keys.empty()) return noKey;
    }
  }
}

bool terminalKeyPending() { return !keys.empty() || (state == TerminalState::Running && inputWaiting()); }

void terminalPresent() {
  start();
  handleSignals();
  // While keys are waiting the program is about to change the screen again.
  if (terminalKeyPending()) return;
  sendFrame(false);
}

void terminalBeep() {
  start();
  cursesBeep();
}

void terminalSleep(double seconds) {
  start();
  // A pause shows its message even when keys were typed ahead; they stay queued.
  sendFrame(false);
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    handleSignals();
    int wait = remainingMs(deadline);
    if (wait <= 0) return;
    pollfd fd{wakePipe[0], POLLIN, 0};
    if (::poll(&fd, wakePipe[0] >= 0 ? 1 : 0, wait) > 0) drainWakePipe();
  }
}

void restoreTerminal() {
  if (state != TerminalState::Running) return;
  cursesEnd();
  state = TerminalState::Restored;
}

void resumeTerminal() {
  if (state != TerminalState::Restored) return;
  cursesResume();
  state = TerminalState::Running;
  sendFrame(true);
}
