#include "library/library_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/program.h"
#include "platform/files/errors.h"

namespace {
double patience = 10.0;

// Opens the lock file, creating it empty when it is missing. Never through a link, so a
// planted link cannot make the program create a file outside the package. An instance run
// by another user may only read the file; a read-only descriptor takes the lock as well on
// local drives.
int openLockFile(Where w) {
  std::string path = hostPathOf(std::string(1, program().config.programDrive) + ":" +
                                    std::string(lockFileName),
                                w);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    raiseError(diskErrorCode(errno), w);
  }
  return fd;
}

bool lockingUnsupported(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS; }
}  // namespace

double& lockPatienceSeconds() { return patience; }

LibraryLock::LibraryLock(Where w) : fd(openLockFile(w)) {
  int err = lockExclusively(fd, patience);
  if (err == 0 || lockingUnsupported(err)) return;
  ::close(fd);
  fd = -1;
  raiseError(errMediaError, w);
}

LibraryLock::~LibraryLock() {
  // Closing the descriptor releases the lock.
  if (fd >= 0) ::close(fd);
}
