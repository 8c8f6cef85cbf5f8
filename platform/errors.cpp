/*
 * Turns an errno into a numeric error code and throws such codes as RaisedError, so failures reach
 * a handler as exceptions.
 */
#include "platform/errors.h"

#include <cerrno>

void raiseError(int code, std::source_location where) {
  // Only the line number is kept; the file name in `where` is lost.
  throw RaisedError{code, static_cast<int>(where.line())};
}

void raiseError(int code, int place) { throw RaisedError{code, place}; }

int diskErrorCode(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return errDiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
      return errWriteProtected;
    case ENOENT:
      return errFileNotFound;
    case EIO:
      return errMediaError;
    default:
      return errUnforeseen;
  }
}

// Kept apart from diskErrorCode because the same errno differs by device: ENOSPC gives errDiskFull
// there, errOutOfPaper here.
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
