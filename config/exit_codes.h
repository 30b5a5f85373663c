// Exit statuses of the two programs, named once for the programs, the converter that runs the
// writer, and the tests. Both programs share the first two; the others belong to one program each,
// so equal numbers can mean different things (2 from docmint is not 2 from scrivex).
#pragma once

namespace docmint {

// Both programs.
// docmint: every job produced its document, or the window was closed; scrivex: written.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;  // the command line was refused (docmint also for -h and -?)

// docmint, the converter.
inline constexpr int kExitNotWritten = 2;  // at least one job produced no document

// scrivex, the document writer.
inline constexpr int kExitBadInterchange = 2;  // missing, unreadable, truncated or damaged input
inline constexpr int kExitCannotWrite = 3;     // the document could not be written

}  // namespace docmint
