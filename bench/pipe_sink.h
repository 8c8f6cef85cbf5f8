#pragma once
// The presenter writes to the process's standard output. For the presenter benchmarks that
// output goes into a pipe drained by a thread of its own, so that writes never block and
// every byte is counted; standard input reads from /dev/null so that no real terminal is
// touched.
#include <cstdint>

// Standard output and input move to the pipe and /dev/null until the matching endCapture().
void beginCapture();
void endCapture();
// Bytes the presenter has written since the last call (all of them: the pipe is drained first).
uint64_t takeCapturedBytes();
// Restores the terminal with its output still going into the pipe, then closes the pipe.
void finishCapture();
