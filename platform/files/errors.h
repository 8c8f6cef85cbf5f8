#pragma once
// Failures of file, disk and printer operations. They are not returned: they are raised with
// their numeric code and the place where they arose, and the one error handler receives them.
#include <source_location>
#include <string>

constexpr int errDeviceTimeout = 24;
constexpr int errDeviceFault = 25;
constexpr int errOutOfPaper = 27;
constexpr int errFileNotFound = 53;
constexpr int errDeviceIO = 57;
constexpr int errDiskFull = 61;
constexpr int errDeviceUnavailable = 68;
constexpr int errWriteProtected = 70;
constexpr int errDiskNotReady = 71;
constexpr int errMediaError = 72;

// A raised failure on its way to the error handler. `place` is the source line of the
// operation that failed, which the unlisted-code report shows.
struct RaisedError {
  int code;
  int place;
};

[[noreturn]] void raiseError(int code, std::source_location where = std::source_location::current());
[[noreturn]] void raiseError(int code, int place);

// The error code for an errno of a disk operation: always one the error box lists. A
// directory, FIFO or other non-file in place of a file is 53, like a missing file.
int diskErrorCode(int err);
// The error code for an errno of a printer operation.
int printerErrorCode(int err);

// What the user can act on about the failure raised next, in words for the screen (why the
// printer refused, for example): the error box shows it while it stands. Taken once.
void setFailureReason(const std::string& reason);
std::string takeFailureReason();
