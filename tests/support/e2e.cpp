#include "support/e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/text/codepage.h"
#include "platform/terminal/colours.h"
#include "support/vterm_screen.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
std::string binary() {
  const char* b = std::getenv("LETTERS_BINARY");
  return b ? b : "";
}

bool tmuxInstalled() {
  static const bool found = [] {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');)
      if (!d.empty() && ::access((d + "/tmux").c_str(), X_OK) == 0) return true;
    return false;
  }();
  return found;
}

// Quoted for the shell that runs the pane's command.
std::string shellQuoted(std::string_view s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Splits UTF-8 text into its characters.
std::vector<std::string> characters(std::string_view s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// The SGR parameters of one escape sequence applied to the current colours.
void applySgr(const std::string& params, int& fg, int& bg, bool& bold, bool& reverse) {
  std::vector<int> p;
  std::stringstream ss(params);
  for (std::string item; std::getline(ss, item, ';');) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  if (p.empty()) p.push_back(0);
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      fg = bg = -1;
      bold = reverse = false;
    } else if (v == 1) bold = true;
    else if (v == 22) bold = false;
    else if (v == 7) reverse = true;
    else if (v == 27) reverse = false;
    else if (v >= 30 && v <= 37) fg = v - 30;
    else if (v >= 90 && v <= 97) fg = v - 90 + 8;
    else if (v == 39) fg = -1;
    else if (v >= 40 && v <= 47) bg = v - 40;
    else if (v >= 100 && v <= 107) bg = v - 100 + 8;
    else if (v == 49) bg = -1;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      int c = p[i + 2] < 16 ? p[i + 2] : -1;
      (v == 38 ? fg : bg) = c;
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      (v == 38 ? fg : bg) = -1;
      i += 4;
    }
  }
}

int toPc(int terminalColour) { return terminalColour < 0 ? -1 : terminalColourOf(terminalColour); }

// The environment without TMUX=, so that tmux is not nested in a tmux the tests may run in.
std::vector<char*> environmentForTmux() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 5) != "TMUX=") env.push_back(*e);
  env.push_back(nullptr);
  return env;
}

// Whether a process is still running: reaped here when it is this process's child (directly,
// or as an orphan handed to this process, the subreaper); a zombie of another parent has
// ended too.
bool running(int pid) {
  if (pid <= 0) return false;
  int status = 0;
  pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == pid) return false;
  if (r == 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// What the kernel says of a process that should have ended: its state, what it waits in, and
// whether something traces it.
std::string processState(int pid) {
  std::string said;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("State:", 0) == 0 || line.rfind("TracerPid:", 0) == 0) said += line + "; ";
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string waitsIn;
  std::getline(wchan, waitsIn);
  return said + "waiting in: " + (waitsIn.empty() || waitsIn == "0" ? "nothing (running)" : waitsIn);
}

// Waits until none of the processes runs, up to timeoutMs; the ones still running.
std::vector<int> waitUntilEnded(const std::vector<int>& pids, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<int> left;
    for (int p : pids)
      if (running(p)) left.push_back(p);
    if (left.empty() || std::chrono::steady_clock::now() >= deadline) return left;
    sleepMs(10);
  }
}
}  // namespace

bool e2eAvailable() { return tmuxInstalled() && !binary().empty() && ::access(binary().c_str(), X_OK) == 0; }

std::optional<std::string> tmuxCommand(const std::string& socket, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"tmux", "-f", "/dev/null", "-S", socket};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> env = environmentForTmux();
  pid_t child = 0;
  int spawned = posix_spawnp(&child, "tmux", &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

E2eRun::E2eRun(const fs::path& packageDir, const std::vector<std::string>& extraEnvironment, int columns, int rows)
    : columns(columns), rows(rows) {
  // Whatever the run starts ends up a child of this process once its parent is gone (the pane
  // once the server is, the program once the pane is), so that kill() can reap it.
  static const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)subreaper;
  // The server's socket lives with the run's files, so that nothing is left behind.
  std::string tmpl = (fs::temp_directory_path() / "letters-test-e2e-XXXXXX").string();
  if (char* made = ::mkdtemp(tmpl.data())) workDir = made;
  socket = (workDir / "tmux").string();

  // The server runs in the foreground (-D) as this process's own child, not as a daemon that
  // nobody waits for.
  {
    std::vector<std::string> all = {"tmux", "-D", "-f", "/dev/null", "-S", socket};
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    std::vector<char*> env = environmentForTmux();
    pid_t server = 0;
    if (posix_spawnp(&server, "tmux", &actions, nullptr, argv.data(), env.data()) == 0) serverPid = server;
    posix_spawn_file_actions_destroy(&actions);
    // Ready once its socket is there. A tmux without -D (before 3.2) ends at once: then
    // new-session starts a server as a daemon, as ever, and it is not reaped here.
    struct stat st{};
    for (int i = 0; i < 500 && ::stat(socket.c_str(), &st) != 0 && running(serverPid); ++i) sleepMs(10);
    if (!running(serverPid)) serverPid = 0;
  }

  std::string env = "env -u LINES -u COLUMNS TERM=xterm-256color LC_ALL=C.UTF-8";
  for (const std::string& e : extraEnvironment) env += " " + shellQuoted(e);
  auto file = [&](const char* name) { return shellQuoted((workDir / name).string()); };
  // The inner shell becomes the program, so its process id is the program's. After the
  // program ends, the pane records the exit status and the terminal settings and stays until
  // its terminal goes (cat ends on the end of its input).
  // The pane's shell outlives the program even when the terminal goes: it ignores the hang-up.
  // Were it to end first, the kernel would send the program's process group SIGHUP and SIGCONT
  // as it ends; a program built with the sanitizers that is then in its leak check at exit is
  // being stopped by the leak checker's tracer (ptrace), the SIGCONT undoes that stop, and the
  // tracer waits for it for ever while the program waits for the tracer, at full speed. (The
  // program still learns of the lost terminal from its input, and installs its own SIGHUP handler.)
  std::string command = "trap '' HUP; sh -c " + shellQuoted("echo $$ > " + file("pid") + "; exec " + env + " " +
                                                              shellQuoted(binary())) +
                        "; rc=$?; stty -a > " + file("stty") + " 2>&1; echo $rc > " + file("status.tmp") +
                        "; mv " + file("status.tmp") + " " + file("status") + "; exec cat >/dev/null";
  tmuxCommand(socket, {"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-c",
                       packageDir.string(), command});
  std::optional<std::string> pane = tmuxCommand(socket, {"display-message", "-p", "-t", "0", "#{pane_pid}"});
  panePid = std::atoi(pane.value_or("0").c_str());
}

E2eRun::~E2eRun() { kill(); }

void E2eRun::kill() {
  if (socket.empty()) return;
  int program = pid();
  tmuxCommand(socket, {"kill-server"});
  socket.clear();
  // The terminal is gone: the server, the pane's shell and the program end, and each is reaped
  // (so nothing, such as a recovery file, is written after the test's directory is removed).
  // A program still running a while later has outlived its terminal: a fault of its own.
  std::vector<int> left = waitUntilEnded({serverPid, panePid, program}, lostTerminalPatienceMs);
  for (int p : left) {
    ADD_FAILURE() << (p == program ? "the program" : p == serverPid ? "the tmux server" : "the pane's shell")
                  << " (process " << p << ") was still running " << lostTerminalPatienceMs
                  << " ms after its terminal went away; " << processState(p);
    ::kill(p, SIGKILL);
  }
  waitUntilEnded(left, 5000);
  serverPid = panePid = 0;
  std::error_code ec;
  if (!workDir.empty()) fs::remove_all(workDir, ec);
}

void E2eRun::keys(std::initializer_list<std::string_view> names) {
  std::vector<std::string> args = {"send-keys", "-t", "0"};
  for (std::string_view n : names) {
    std::string name(n);
    if (name == "Backspace") name = "BSpace";
    else if (name == "Ins" || name == "Insert") name = "IC";
    else if (name == "Del" || name == "Delete") name = "DC";
    else if (name == "Esc") name = "Escape";
    args.push_back(name);
  }
  tmuxCommand(socket, args);
}

void E2eRun::text(std::string_view typed) {
  if (typed.empty()) return;
  tmuxCommand(socket, {"send-keys", "-t", "0", "-l", std::string(typed)});
}

std::vector<std::string> E2eRun::screen() {
  std::vector<std::string> lines;
  size_t rows = static_cast<size_t>(this->rows), columns = static_cast<size_t>(this->columns);
  std::optional<std::string> out = tmuxCommand(socket, {"capture-pane", "-p", "-N", "-t", "0"});
  std::stringstream ss(out.value_or(""));
  for (std::string line; lines.size() < rows && std::getline(ss, line);) {
    size_t count = characters(line).size();
    if (count < columns) line.append(columns - count, ' ');
    lines.push_back(line);
  }
  while (lines.size() < rows) lines.emplace_back(columns, ' ');
  return lines;
}

std::string E2eRun::row(int r) {
  std::vector<std::string> s = screen();
  return r >= 1 && r <= rows ? s[static_cast<size_t>(r - 1)] : std::string();
}

std::vector<std::vector<E2eCell>> E2eRun::cells() {
  size_t rows = static_cast<size_t>(this->rows), columns = static_cast<size_t>(this->columns);
  std::vector<std::vector<E2eCell>> grid(rows, std::vector<E2eCell>(columns, E2eCell{" ", -1, -1}));
  std::optional<std::string> out = tmuxCommand(socket, {"capture-pane", "-p", "-e", "-N", "-t", "0"});
  std::stringstream ss(out.value_or(""));
  // The colours and the character set carry on from one line to the next. The capture shifts
  // to the line-drawing set and back (SO, SI) around the cells drawn from it.
  int fg = -1, bg = -1;
  bool bold = false, reverse = false, lineDrawing = false;
  size_t r = 0;
  for (std::string line; r < rows && std::getline(ss, line); ++r) {
    size_t c = 0;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end = line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') applySgr(line.substr(i + 2, end - i - 2), fg, bg, bold, reverse);
        i = end + 1;
        continue;
      }
      if (line[i] == '\x0e' || line[i] == '\x0f') {
        lineDrawing = line[i] == '\x0e';
        ++i;
        continue;
      }
      std::vector<std::string> one = characters(std::string_view(line).substr(i, 4));
      std::string ch = one.empty() ? std::string(1, line[i]) : one.front();
      i += ch.size();
      if (lineDrawing && ch.size() == 1) {
        char letter = ch[0];
        ch.clear();
        appendUtf8(ch, decLineDrawing(letter));
      }
      if (c < columns) grid[r][c] = E2eCell{ch, toPc(fg), toPc(bg), bold, reverse};
      ++c;
    }
    // Cells past the line's end carry the colours in force there.
    for (; c < columns; ++c) grid[r][c] = E2eCell{" ", toPc(fg), toPc(bg), bold, reverse};
  }
  return grid;
}

E2eCursor E2eRun::cursor() {
  E2eCursor cur;
  std::optional<std::string> out =
      tmuxCommand(socket, {"display-message", "-p", "-t", "0", "#{cursor_flag} #{cursor_y} #{cursor_x}"});
  std::stringstream ss(out.value_or(""));
  int flag = 0;
  if (ss >> flag >> cur.row >> cur.col) cur.visible = flag != 0;
  return cur;
}

bool E2eRun::waitForCursor(bool visible, int row, int col, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    E2eCursor c = cursor();
    if (c.visible == visible && (row < 0 || c.row == row) && (col < 0 || c.col == col)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(20);
  }
}

std::vector<std::vector<E2eViewCell>> E2eRun::attachedView() {
  std::vector<std::vector<E2eViewCell>> grid;
  if (!vtermAvailable()) return grid;
  tmuxCommand(socket, {"set-option", "-g", "status", "off"});
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    return grid;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master, TIOCSWINSZ, &size);
  std::string slave = ::ptsname(master);

  // The client in a session of its own, with the terminal as its controlling terminal.
  std::vector<std::string> all = {"tmux", "-f", "/dev/null", "-S", socket, "attach-session", "-r", "-t", "0"};
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.substr(0, 5) != "TMUX=" && v.substr(0, 5) != "TERM=" && v.substr(0, 3) != "LC_" && v.substr(0, 5) != "LANG=")
      env.push_back(*e);
  }
  for (std::string& e : settings) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  pid_t client = 0;
  int spawned = posix_spawnp(&client, "tmux", &actions, &attr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    ::close(master);
    return grid;
  }

  // What the client draws, until it has been quiet for a while.
  VtermScreen view(rows, columns, true);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool drawn = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, drawn ? 300 : 1000) <= 0) {
      if (drawn) break;
      continue;
    }
    char buffer[8192];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    view.feed(std::string_view(buffer, static_cast<size_t>(n)));
    drawn = true;
  }
  ::kill(client, SIGTERM);
  ::close(master);
  int status = 0;
  while (::waitpid(client, &status, 0) < 0 && errno == EINTR) {
  }
  grid.assign(static_cast<size_t>(rows), std::vector<E2eViewCell>(static_cast<size_t>(columns)));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      VtermCell v = view.cell(r, c);
      grid[static_cast<size_t>(r)][static_cast<size_t>(c)] = E2eViewCell{v.glyph, v.fg, v.bg};
    }
  return grid;
}

bool E2eRun::waitForText(std::string_view wanted, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (const std::string& line : screen())
      if (line.find(wanted) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(20);
  }
}

bool E2eRun::waitForTextGone(std::string_view unwanted, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    bool present = false;
    for (const std::string& line : screen()) present = present || line.find(unwanted) != std::string::npos;
    if (!present) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(20);
  }
}

std::optional<int> E2eRun::waitForExit(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::string status = readText(workDir / "status");
    if (!status.empty()) return std::atoi(status.c_str());
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    sleepMs(20);
  }
}

std::string E2eRun::terminalSettings() { return readText(workDir / "stty"); }

int E2eRun::pid() { return std::atoi(readText(workDir / "pid").c_str()); }

void E2eRun::signal(int sig) {
  if (int p = pid(); p > 0) ::kill(p, sig);
}

bool openNewLetter(E2eRun& run, std::string_view title) {
  if (!run.waitForText("MANAGEMENT MENU")) return false;
  run.keys({"3", "Enter"});
  if (!run.waitForText("Type the name of your document and press Enter.")) return false;
  run.text(title);
  run.keys({"Enter"});
  return run.waitForText(" L= 1 C= 1");
}
