// The window's pictures and files. The program icon, the button pictures and the busy cursor are
// compiled in; the help page and "pdf-word.bmp" are files of the installation, in its data folder
// (config/settings.h: share/docmint, or beside the executable in the build tree).
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace docmint::ui {

// The button pictures, 16 x 16, each with a 32 x 32 version for a scale factor of 2.
inline constexpr const char *kOpenPicture = ":/docmint/open.png";        // 184
inline constexpr const char *kOptionsPicture = ":/docmint/options.png";  // 185
inline constexpr const char *kPausePicture = ":/docmint/pause.png";      // 186
inline constexpr const char *kClosePicture = ":/docmint/close.png";      // 187
inline constexpr const char *kStopPicture = ":/docmint/stop.png";        // 189

// Files of the data folder.
inline constexpr const char *kHelpPage = "help.html";
inline constexpr const char *kDecorationPicture = "pdf-word.bmp";
inline constexpr const char *kProductManual = "product.pdf";

// Makes the compiled-in pictures available; every loader below calls it.
void initResources();

// The program icon at every size it comes in.
QIcon programIcon();
// The busy cursor; the arrow when its picture is missing.
QCursor busyCursor();
// The path of a file of the data folder, or empty when it is not there.
QString dataFile(const QString &name);
// "pdf-word.bmp" from the data folder (with its double-size version where the screen needs it),
// or a null picture when it is missing.
QPixmap decorationPicture(qreal devicePixelRatio);

}  // namespace docmint::ui
