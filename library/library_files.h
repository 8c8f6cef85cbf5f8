#pragma once
// The library's files as a whole, for the callers that use several of their parts: the record
// layouts and reads (library_records.h), saves and deletions (library_changes.h) and the check
// of a package's files (library_check.h).
#include "library/library_changes.h"
#include "library/library_check.h"
#include "library/library_records.h"
