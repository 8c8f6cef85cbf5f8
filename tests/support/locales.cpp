/*
 * Compiles locales by running localedef as a child process, writing into a temporary directory
 * that lives as long as the object. If that directory could not be made, dir stays empty and make
 * returns an empty name without starting anything.
 */
#include "support/locales.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

TempLocales::TempLocales() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "letters-test-locales-XXXXXX").string();
  if (char* made = ::mkdtemp(tmpl.data())) dir = made;
}

TempLocales::~TempLocales() {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

std::string TempLocales::make(const std::string& language, const std::string& charset) {
  if (dir.empty()) return {};
  const std::string name = language + "." + charset;
  // Because the output path contains a slash, localedef writes a plain directory there instead of
  // adding to the system's locale archive.
  std::vector<std::string> args = {"localedef", "-i", language, "-f", charset, (dir / name).string()};
  std::vector<char*> argv;
  // These pointers refer into args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, "localedef", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so anything but zero means no child to wait for.
  if (spawned != 0) return {};
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // localedef says so (status 1) when it wrote the locale with warnings; the files are what count.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return {};
  std::error_code ec;
  return std::filesystem::exists(dir / name / "LC_CTYPE", ec) ? name : std::string{};
}
