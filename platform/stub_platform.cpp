// Temporary stand-ins until the terminal, record-file, printer and chaining services land.
#include <stdexcept>

#include "platform/chain.h"
#include "platform/errors.h"
#include "platform/printer.h"
#include "platform/record_file.h"
#include "platform/terminal.h"

Key terminalReadKey(int) { return noKey; }
bool terminalKeyPending() { return false; }
void terminalPresent() {}
void terminalBeep() {}
void terminalSleep(double) {}
void restoreTerminal() {}
void resumeTerminal() {}
void installSignalHandlers() {}
// The caller's source line becomes the error's place, so both overloads throw the same
// RaisedError; neither returns to its caller.
void raiseError(int code, std::source_location w) { throw RaisedError{code, static_cast<int>(w.line())}; }
void raiseError(int code, int place) { throw RaisedError{code, place}; }
int diskErrorCode(int) { return errUnforeseen; }
int printerErrorCode(int) { return errUnforeseen; }
// The path is copied into a string of its own, so the exception does not depend on the caller's
// text while the stack unwinds.
void chain(std::string_view p, std::source_location) { throw ChainedAway{std::string(p)}; }
void restart() { throw RestartRequested{}; }
RecordFile openRecordFile(std::string_view, int, Where) { throw std::logic_error("todo"); }
std::string getRecord(RecordFile&, long, Where) { return {}; }
void putRecord(RecordFile&, long, std::string_view, Where) {}
long fileLength(RecordFile&, Where) { return 0; }
void closeRecordFile(RecordFile&) {}
void deleteFile(std::string_view, Where) {}
void renameFile(std::string_view, std::string_view, Where) {}
bool readWholeFile(std::string_view, std::string&, long) { return false; }
bool fileExists(std::string_view) { return false; }
RecordFile createNewRecordFile(std::string_view, int, Where) { return {}; }
void syncRecordFile(RecordFile&, Where) {}
void syncDrive(std::string_view, Where) {}
std::string hostPathOf(std::string_view p, Where) { return std::string(p); }
// Always gives exactly w characters: longer text is cut, shorter text padded with spaces, so "AB"
// with w 4 becomes "AB" and two spaces.
std::string textField(std::string_view t, size_t w) { std::string s(t.substr(0, w)); s.resize(w, ' '); return s; }
// Low byte first. Going through uint8_t stops a negative char from spreading its sign over the
// high byte: bytes FE FF give 0xFFFE, which is -2. Both o and o + 1 must lie inside r.
int16_t getInt16(std::string_view r, size_t o) { return static_cast<int16_t>(static_cast<uint8_t>(r[o]) | (static_cast<uint8_t>(r[o + 1]) << 8)); }
// The reverse of getInt16: 258 is stored as 2, then 1. It overwrites in place and never lengthens
// r, so the field must exist already.
void setInt16(std::string& r, size_t o, int16_t v) { r[o] = static_cast<char>(v & 0xFF); r[o + 1] = static_cast<char>((v >> 8) & 0xFF); }
// Built at the first call and shared by every caller, so a change made through the reference is
// seen by all.
FileFaults& fileFaults() { static FileFaults f; return f; }
void printerOpen(std::source_location) {}
void printerLine(std::string_view, std::source_location) {}
void printerText(std::string_view, std::source_location) {}
void printerClose() {}
