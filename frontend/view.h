// What the conversion and the worker show of their work. The main window implements it (every call
// arrives on the worker thread, so a window forwards each one to its own thread and, for the
// questions, waits for the answer); HeadlessView implements it on standard error.
#pragma once

#include <optional>
#include <string>

namespace docmint {

inline constexpr const char *kProgramTitle = "Varnel PDF to Word Converter";

// The window's fields, by role; the values are the control numbers of the main window.
enum class Field {
    PdfName = 1012,    // beside "PDF Name:"
    PdfSize = 1013,    // beside "PDF Size:"
    Version = 1014,    // beside "Version:"
    FilesLeft = 1016,  // beside "Total Files:"
    Pages = 1017,      // beside "Total Pages:"; also the writer's status line
};

// The two progress bars, range 0 to 100.
enum class ProgressBar {
    Current = 1000,  // within the current PDF
    Total = 1001,    // over the queue (kept hidden by the window)
};

enum class Buttons { Ok, YesNoCancel };
enum class Icon { None, Information, Question, Warning, Error };
enum class Answer { Ok, Yes, No, Cancel };

struct Message {
    std::string text;
    std::string title = kProgramTitle;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool systemModal = false;  // modal for the whole desktop and on top of all windows
};

// The platform's save dialog as the worker asks for it.
struct SaveDialog {
    std::string defaultExtension;
    std::string initialName;
    std::string filter;  // "Label|pattern|Label|pattern||"
    bool promptToReplace = true;
};

// Idle: "Close", Pause disabled, Open and Options enabled. Converting: "Stop", Pause enabled, Open
// and Options disabled.
enum class WindowState { Idle, Converting };

class ConversionView {
public:
    virtual ~ConversionView() = default;

    virtual void setField(Field field, const std::string &text) = 0;
    virtual void setProgress(ProgressBar bar, int position) = 0;

    // A message box; returns the button chosen (Ok for a box with only OK).
    virtual Answer showMessage(const Message &message) = 0;
    // A message that runWithoutWindow keeps off the screen. A window drops it; a console program
    // prints it, so that a run without window still says why it failed.
    virtual void noteQuietMessage(const std::string & /*text*/) {}

    // The save dialog: the path the user confirmed, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> askSavePath(const SaveDialog &dialog) = 0;

    virtual void setWindowState(WindowState state) = 0;
    virtual void setTitle(const std::string &title) = 0;
    virtual void hideWindow() = 0;
    // Shows the window normally and brings it to the foreground.
    virtual void showWindow() = 0;
    // A status line of the document writer program.
    virtual void setWriterStatus(const std::string &text) { setField(Field::Pages, text); }

    // Opens a document with the desktop's default program (view after convert).
    virtual void openDocument(const std::string &path) = 0;
    // The window's identifier, handed to the document writer program; 0 without a window.
    virtual long windowId() const { return 0; }
    // Asks the program to end with this exit status. The worker ends right after the call.
    virtual void endProgram(int exitStatus) = 0;
};

}  // namespace docmint
