// Starting the spelling helper, asking it about words, and ending it.
#include "spell/spell_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/process/chain.h"
#include "platform/process/helper_program.h"
#include "platform/terminal/keyboard.h"

namespace {
// Runs one helper process over a pair of pipes and talks to it in lines: a question goes out
// through sendLine, and answerLine collects the reply under a deadline. The state sits in the
// single helper object, so one dictionary is served at a time. ensureSpellHelper must succeed
// before askSpellHelper can get an answer. Failures after the pipes are made lead to
// endSpellHelper, which resets that state so that the next ensureSpellHelper starts from nothing.
constexpr auto endPatience = std::chrono::milliseconds(2000);
// In seconds. spellPatienceSeconds hands out a reference to it, and each answerLine reads it anew,
// so a change counts from the next answer on.
double patience = 10.0;

struct Helper {
  pid_t pid = -1;
  int input = -1;   // its standard input: the questions
  int output = -1;  // its standard output: the answers
  std::string dictionary;
  std::string pending;  // answer bytes read past the last line
};
Helper helper;

// Ends the helper when the program ends or is replaced by another.
struct EndAtExit {
  // Declared after helper, so it is destroyed before it, while the strings endSpellHelper clears
  // still exist.
  ~EndAtExit() { endSpellHelper(); }
} endAtExit;

// One line of the helper's answer, waiting at most the patience; nullopt when it ended,
// broke the line or took too long.
std::optional<std::string> answerLine() {
  // Fixed once for the whole line: neither an interrupted poll nor an answer arriving in pieces
  // gives the helper more time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
  for (;;) {
    size_t end = helper.pending.find('\n');
    if (end != std::string::npos) {
      std::string line = helper.pending.substr(0, end);
      // Bytes after the line break stay in pending for the next call.
      helper.pending.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    beforeWait(Wait::Helper);
    pollfd p{helper.output, POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return std::nullopt;
    char buffer[8192];
    ssize_t n = ::read(helper.output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the pipe; an unfinished line is dropped with it.
    if (n <= 0) return std::nullopt;
    helper.pending.append(buffer, static_cast<size_t>(n));
    if (helper.pending.size() > 1024 * 1024) return std::nullopt;  // no answer is this long
  }
}

bool sendLine(const std::string& line) {
  // A helper that ended gives EPIPE here, not the end of this program.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  size_t sent = 0;
  bool ok = true;
  while (sent < line.size()) {
    ssize_t n = ::write(helper.input, line.data() + sent, line.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    // A pipe may take part of the line, so the loop goes on from the first byte not yet written.
    sent += static_cast<size_t>(n);
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  return ok;
}

bool start(const std::string& aff, const std::string& dic, std::string& why) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return why = std::string("no pipe: ") + std::strerror(errno), false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return why = std::string("no pipe: ") + std::strerror(errno), false;
  }
  int childIn = raisedDescriptor(in[0]), childOut = raisedDescriptor(out[1]);
  helper.input = raisedDescriptor(in[1]);
  helper.output = raisedDescriptor(out[0]);
  int null = nullDescriptor();

  int rc = 0;
  // The child's pipe ends are closed here right afterwards. Were the write end of its output still
  // open in this process, the helper's death would never read as end of file.
  helper.pid = spawnHelperProgram(spellHelperPath(), {aff, dic}, childIn, childOut, null, -1, rc);
  ::close(childIn);
  ::close(childOut);
  if (null >= 0) ::close(null);
  if (rc != 0) {
    helper.pid = -1;
    endSpellHelper();
    why = rc == ENOENT ? "letters-spell is missing beside letters"
                       : "letters-spell cannot be started (" + std::string(std::strerror(rc)) + ")";
    return false;
  }
  std::optional<std::string> ready = answerLine();
  if (!ready || ready->rfind("ready", 0) != 0) {
    // A silent helper is killed first, so that ending it does not use up endPatience as well.
    if (!ready && helper.pid > 0) ::kill(helper.pid, SIGKILL);
    endSpellHelper();
    why = ready && ready->rfind("failed ", 0) == 0 ? "the spelling helper says " + ready->substr(7)
                                                   : "letters-spell did not start";
    return false;
  }
  return true;
}
}  // namespace

std::string spellHelperPath() { return helperProgramPath("letters-spell"); }

double& spellPatienceSeconds() { return patience; }

bool ensureSpellHelper(const std::string& dictionary, const std::string& aff, const std::string& dic,
                       std::string& why) {
  if (helper.pid > 0 && helper.dictionary == dictionary) {
    // One that ended meanwhile is reaped and started afresh.
    int status = 0;
    // With WNOHANG, 0 means it still runs. Otherwise it has been reaped, and the pid is forgotten
    // because the system may give that number to another process.
    if (::waitpid(helper.pid, &status, WNOHANG) == 0) return true;
    helper.pid = -1;
  }
  endSpellHelper();
  if (!start(aff, dic, why)) return false;
  // Set after start, since the endSpellHelper before it clears the name.
  helper.dictionary = dictionary;
  setBeforeReplaced(endSpellHelper);
  return true;
}

std::optional<SpellAnswer> askSpellHelper(const std::string& word) {
  if (helper.pid <= 0) return std::nullopt;
  std::optional<std::string> line;
  if (sendLine("w " + word + "\n")) line = answerLine();
  // Besides saving a wait, ending the helper keeps a late answer from being read as the answer to
  // the next word.
  if (!line || line->empty() || (*line)[0] == '?') {
    // One that stopped answering is not waited for again.
    if (helper.pid > 0) ::kill(helper.pid, SIGKILL);
    endSpellHelper();
    return std::nullopt;
  }
  SpellAnswer a;
  // A leading + means known; otherwise the tab-separated fields after the first are the
  // suggestions. In "x\tcat\tcar" the tabs are at 1 and 5, giving "cat" and then "car".
  a.known = (*line)[0] == '+';
  size_t at = line->find('\t');
  while (!a.known && at != std::string::npos) {
    size_t next = line->find('\t', at + 1);
    a.suggestions.push_back(line->substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return a;
}

pid_t spellHelperPid() { return helper.pid; }

void endSpellHelper() {
  // Closing the input first gives the helper an end of file, its cue to leave by itself.
  closeDescriptor(helper.input);
  closeDescriptor(helper.output);
  helper.pending.clear();
  helper.dictionary.clear();
  endHelperProgram(helper.pid, endPatience);
}
