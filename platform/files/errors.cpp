#include "platform/files/errors.h"

#include <cerrno>

namespace {
std::string failureReason;
}

void setFailureReason(const std::string& reason) { failureReason = reason; }

std::string takeFailureReason() {
  std::string reason;
  reason.swap(failureReason);
  return reason;
}

void raiseError(int code, std::source_location where) {
  throw RaisedError{code, static_cast<int>(where.line())};
}

void raiseError(int code, int place) { throw RaisedError{code, place}; }

int diskErrorCode(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return errDiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EBUSY:
      return errWriteProtected;
    // Something other than a plain file stands at the file's name (a directory, a FIFO, a
    // device, a link the program does not follow), or there is nothing there at all: either
    // way the file the program looks for is not on the disk, and the user acts on that name.
    case ENOENT:
    case EISDIR:
    case ENOTDIR:
    case ENOTEMPTY:
    case EEXIST:
    case ELOOP:
    case ENXIO:
    case ENODEV:
    case ESPIPE:
    case ENAMETOOLONG:
      return errFileNotFound;
    // A drive that has gone away under the program (a network drive, a removed medium).
    case ENOTCONN:
    case ESTALE:
    case ENOMEDIUM:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
      return errDiskNotReady;
    // EIO, and every failure of a disk operation the program cannot tell apart: the disk
    // misbehaves, and the box asks to check it.
    default:
      return errMediaError;
  }
}

int printerErrorCode(int err) {
  switch (err) {
    case EIO:
      return errDeviceIO;
    case ENOSPC:
      return errOutOfPaper;
    case EAGAIN:
      return errDeviceTimeout;
    case EPIPE:  // the spooler reading the printer FIFO went away in the middle of a job
      return errDeviceFault;
    default:
      return errDeviceUnavailable;
  }
}
