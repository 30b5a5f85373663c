// The engine's diagnostic channel. Poppler reports every problem it meets (broken streams,
// missing fonts, bad operators) through one process-wide callback that carries no user pointer;
// the capture code raises its own diagnostics through the same channel. Everything sent there is
// discarded: nothing reaches a console, a log or the user.
#pragma once

#include <string>

namespace docmint {

// Routes the engine's error callback to the discarding sink. Idempotent and cheap; every entry
// point that may make the engine speak calls it first.
void installEngineErrorSink();

// Raises one diagnostic of the capture code (for example "Bad line cap style (7)") into the
// engine's channel, where it is discarded like the engine's own.
void raiseEngineDiagnostic(const std::string &message);

// Tests only: an observer that sees each diagnostic before it is discarded; null removes it.
// The category is the engine's ErrorCategory value.
using EngineDiagnosticObserver = void (*)(int category, const char *message);
void setEngineDiagnosticObserver(EngineDiagnosticObserver observer);

}  // namespace docmint
