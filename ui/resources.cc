#include "ui/resources.h"

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>

#include "config/settings.h"
#include "ui/picture_button.h"

// The resources of a static library are registered by hand, from outside any namespace.
static void registerDocmintResources() { Q_INIT_RESOURCE(docmint); }

namespace docmint::ui {

namespace {

// The busy cursor's hot spot, the middle of its 32 x 32 picture.
constexpr int kBusyHotSpot = 16;

}  // namespace

void initResources() {
    static const bool registered = (registerDocmintResources(), true);
    (void)registered;
}

QIcon programIcon() {
    initResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/docmint/docmint-%1.png").arg(size), QSize(size, size));
    return icon;
}

QCursor busyCursor() {
    const QIcon picture = keyedPicture(QStringLiteral(":/docmint/busy.png"));
    if (picture.isNull()) return QCursor(Qt::WaitCursor);
    // The device pixel ratio of the screen picks the double-size picture at a scale factor of 2.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QCursor(picture.pixmap(QSize(32, 32), ratio), kBusyHotSpot, kBusyHotSpot);
}

QString dataFile(const QString &name) {
    const QString folder = QString::fromStdString(dataDirectory().string());
    const QString path = QDir::cleanPath(folder + '/' + name);
    return QFileInfo(path).isFile() ? path : QString();
}

QPixmap decorationPicture(qreal devicePixelRatio) {
    const QString path = dataFile(QString::fromLatin1(kDecorationPicture));
    if (path.isEmpty()) return {};
    if (devicePixelRatio > 1.0) {
        QFileInfo file(path);
        QPixmap large(
            file.dir().filePath(file.completeBaseName() + QStringLiteral("@2x.") + file.suffix()));
        if (!large.isNull()) {
            large.setDevicePixelRatio(2.0);
            return large;
        }
    }
    return QPixmap(path);
}

}  // namespace docmint::ui
