// The window lives in a module of its own (docmint_ui.so), loaded only when a window is to be
// shown, so that a run without window never loads the window toolkit. The program finds the
// module beside its own executable, never through a search path, and calls its one entry point
// with what the window needs; the window builds the same queue, pause gate and worker as the
// program does without it.
#pragma once

#include <optional>
#include <string>

#include "frontend/command_line.h"
#include "frontend/convert_file.h"

namespace docmint {

// What the program hands to the window module.
struct WindowStart {
    // The program's arguments as main received them (argv[argc] is null).
    int argc = 0;
    char **argv = nullptr;
    // The parsed command line; meaningful only when `hasArguments` is set.
    const CommandLine *commandLine = nullptr;
    bool hasArguments = false;
    // The conversion of one file. Handed over so that the module carries no PDF code: the
    // library's state stays in the program.
    FileOutcome (*convert)(const ConversionContext &, const std::string &,
                           const std::string &) = nullptr;
};

// The entry point the module exports, by name:
//   extern "C" int docmint_window_main(const docmint::WindowStart *start);
// It shows the window and returns the program's exit status when the window ends, or
// kWindowUnavailable, having shown nothing, when the window system cannot be reached.
inline constexpr const char *kWindowEntryName = "docmint_window_main";
using WindowEntry = int (*)(const WindowStart *start);
inline constexpr int kWindowUnavailable = -1;

// The module's file name.
inline constexpr const char *kWindowModuleName = "docmint_ui.so";

// True when the environment names a display (DISPLAY or WAYLAND_DISPLAY set and not empty).
bool displayNamed();

// Loads the module and runs the window. The exit status, or nothing when there is no window
// (the module cannot be loaded, or the window system cannot be reached); `whyNot` then says why.
std::optional<int> runWindow(const WindowStart &start, std::string &whyNot);

}  // namespace docmint
