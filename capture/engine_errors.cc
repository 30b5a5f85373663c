#include "capture/engine_errors.h"

#include <poppler/Error.h>

#include <atomic>

namespace docmint {
namespace {

std::atomic<EngineDiagnosticObserver> observer{nullptr};

void discardDiagnostic(ErrorCategory category, Goffset /*pos*/, const char *message) {
    if (EngineDiagnosticObserver seen = observer.load()) seen(static_cast<int>(category), message);
}

}  // namespace

void installEngineErrorSink() {
    static const bool installed = [] {
        setErrorCallback(&discardDiagnostic);
        return true;
    }();
    (void)installed;
}

void raiseEngineDiagnostic(const std::string &message) {
    installEngineErrorSink();
    // The message goes through as an argument, never as the format: a '{' in it stays text.
    error(errSyntaxWarning, -1, "{0:s}", message.c_str());
}

void setEngineDiagnosticObserver(EngineDiagnosticObserver seen) {
    installEngineErrorSink();
    observer.store(seen);
}

}  // namespace docmint
