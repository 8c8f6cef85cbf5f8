// `letters --pdf -o` replaces only what is a plain file: a FIFO, a character device, a pipe
// behind /dev/stdout are written into as they are, a socket is refused, a link stays a link,
// and a killed run's temporary is cleared by the next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/command_outcome.h"
#include "support/library_builder.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

// Every test here has the program make a PDF of the letter FIRST with -o naming a different kind
// of target, then checks both the bytes that arrived and what kind of file the name still is.
// Targets are made in the current directory, except for the device tests, which use /dev. Two
// tests fork a child to play a part in the scene, and one forks to run the program in surroundings
// of its own; the parent judges by exit status.
class PdfOutputTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"FIRST", {textLine("Dear Sir,")}}});
  }
  // Looks for the header and the end marker, so output cut off before its end does not pass.
  static bool isPdf(const std::string& bytes) { return bytes.starts_with("%PDF-") && bytes.find("%%EOF") != std::string::npos; }
};

TEST_F(PdfOutputTest, AFifoIsWrittenIntoAndStaysAFifo) {
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  std::fflush(nullptr);
  // The reader must exist before the program runs, because opening a FIFO for writing normally
  // blocks until someone opens it for reading. It reads until the writer closes, and its exit
  // status reports whether a whole PDF came through.
  pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    std::string got;
    int fd = ::open("pipe", O_RDONLY);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    ::_exit(isPdf(got) ? 0 : 1);
  }
  CommandOutcome made = runCaptured({"--pdf", "FIRST", "-o", "pipe"});
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader got the PDF";
  // symlink_status looks at the name itself without following a link.
  EXPECT_EQ(fs::symlink_status("pipe").type(), fs::file_type::fifo);
}

TEST_F(PdfOutputTest, ASocketIsRefusedAndALinkStaysALink) {
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A relative name keeps the address short, as sun_path holds only about a hundred bytes.
  std::strcpy(address.sun_path, "sock");
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  CommandOutcome refused = runCaptured({"--pdf", "FIRST", "-o", "sock"});
  ::close(s);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("sock: a socket"), std::string::npos) << refused.err;
  // Closing a bound socket does not remove its file, so the name is still there to inspect.
  EXPECT_EQ(fs::symlink_status("sock").type(), fs::file_type::socket);

  writeFile("real.pdf", "older");
  fs::create_symlink("real.pdf", "link.pdf");
  CommandOutcome made = runCaptured({"--pdf", "FIRST", "-o", "link.pdf"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(fs::is_symlink("link.pdf"));
  EXPECT_TRUE(isPdf(readFile("real.pdf")));
}

// Run as root, -o /dev/null once put a plain file in the machine's /dev/null. In a mount
// namespace of its own with a /dev of its own, the program is given that device to write to.
TEST_F(PdfOutputTest, ACharacterDeviceIsWrittenIntoAndNeverReplaced) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  std::fflush(nullptr);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters: the namespace comes first, then private propagation, so that the tmpfs
    // over /dev does not spread to the machine's own. Device 1,3 is the null device on Linux.
    // Status 77 marks a setup that was not permitted, which the parent turns into a skip, apart
    // from 1 for a failed check.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/dev", "tmpfs", 0, "mode=0755") != 0 || ::mknod("/dev/null", S_IFCHR | 0666, ::makedev(1, 3)) != 0)
      ::_exit(77);
    BinaryRun run = runLettersBinary({"--pdf", "FIRST", "-o", "/dev/null"});
    struct stat st{};
    bool stillDevice = ::lstat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode);
    bool noTemporary = true;
    // The new /dev held only null, so any other entry was left by the program.
    for (const auto& e : fs::directory_iterator("/dev")) noTemporary = noTemporary && e.path() == "/dev/null";
    ::_exit(run.status == 0 && stillDevice && noTemporary ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PdfOutputTest, DevStdoutToAPipeCarriesThePdf) {
  const char* binary = lettersBinary();
  if (binary == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  const std::string command = std::string("'") + binary + "' --pdf FIRST -o /dev/stdout | cat > piped.pdf";
  // The shell reports the status of cat, the last command of the pipe, so the PDF's content is
  // what shows that the program succeeded.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(isPdf(readFile("piped.pdf")));
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

TEST_F(PdfOutputTest, AKilledRunsTemporaryIsRemovedByTheNext) {
  std::fflush(nullptr);
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  // Once the child is reaped, its id belongs to no running process, which makes the first file a
  // leftover; the parent of the test is still alive, so the second one is in use.
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string left = "out.pdf.tmp-" + std::to_string(gone);
  const std::string running = "out.pdf.tmp-" + std::to_string(::getppid());
  writeFile(left, "%PDF- half");
  writeFile(running, "%PDF- being written");
  CommandOutcome made = runCaptured({"--pdf", "FIRST", "-o", "out.pdf"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(isPdf(readFile("out.pdf")));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(running)) << "a running process's temporary is its own";
}

}  // namespace
