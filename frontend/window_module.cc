#include "frontend/window_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Where an installation keeps the module, relative to the executable's folder (set by the build
// from the install folders); the build tree has it beside the executable.
#ifndef DOCMINT_MODULE_DIR_FROM_BINDIR
#define DOCMINT_MODULE_DIR_FROM_BINDIR "../lib/docmint"
#endif

namespace docmint {

namespace {

namespace fs = std::filesystem;

bool named(const char *variable) {
    const char *value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// The module beside the running executable: the installed place first, then the executable's
// own folder. Only absolute paths derived from the executable are tried, so that nothing in the
// environment can choose the code that is loaded.
std::optional<fs::path> findModule() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path folder = executable.parent_path();
    for (const fs::path &candidate : {folder / DOCMINT_MODULE_DIR_FROM_BINDIR / kWindowModuleName,
                                      folder / kWindowModuleName}) {
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

}  // namespace

bool displayNamed() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

std::optional<int> runWindow(const WindowStart &start, std::string &whyNot) {
    const std::optional<fs::path> module = findModule();
    if (!module) {
        whyNot = std::string("the window module ") + kWindowModuleName + " is not installed";
        return std::nullopt;
    }
    // The module stays loaded for the rest of the process: the toolkit it brings may have
    // registered handlers that run at exit.
    void *handle = ::dlopen(module->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *reason = ::dlerror();
        whyNot = std::string("the window module could not be loaded: ") +
                 (reason ? reason : module->string());
        return std::nullopt;
    }
    auto entry = reinterpret_cast<WindowEntry>(::dlsym(handle, kWindowEntryName));
    if (entry == nullptr) {
        whyNot = std::string("the window module has no entry point ") + kWindowEntryName;
        return std::nullopt;
    }
    const int status = entry(&start);
    if (status == kWindowUnavailable) {
        whyNot = "the window system cannot be reached";
        return std::nullopt;
    }
    return status;
}

}  // namespace docmint
