#pragma once
// What the benchmarks share: a full sample letter and the package directory they run in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "editor/letter_buffer.h"

// A letter whose 150 lines all hold text: indented paragraphs of ragged lines with
// paragraph-end marks, double blanks after full stops, one top-of-page line and one anchor
// mark, so that reformatting and justifying have real work on every line.
LetterBuffer sampleLetter();

// Text columns of the sample's line, for checks.
std::string lineText(const LetterBuffer& letter, int n);

// A package directory made in a fresh temporary folder (init.dat, A/srch.dat, A/diskid,
// drives A and B, mainhub stand-ins); the benchmarks run with it as the working directory.
std::filesystem::path makePackageDirectory();

// Writes bytes to a file of the package directory, replacing it.
void writePackageFile(const std::string& name, const std::string& bytes);
