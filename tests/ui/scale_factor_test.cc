// The window's drawing at a scale factor of 2: pictures come from their double-size versions,
// pixel for pixel, and the window keeps its size in dialog units.
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dialog_units.h"
#include "ui/main_window.h"
#include "ui/picture_button.h"
#include "ui/resources.h"

namespace docmint {
namespace {

// Compares a shown widget's device pixels with what a doubled screen should give. The fixture sets
// the scale in the environment and then makes the shared application. The tests grab a button and
// the main window, and check the picture's pixels and the window's size.
class ScaleFactorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt reads this variable when the application is constructed, so it has to be set before
        // application() is first called.
        qputenv("QT_SCALE_FACTOR", "2");
        test::application();
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    }
};

TEST_F(ScaleFactorTest, ButtonPicturesAreDrawnFromTheirDoubleSizeVersion) {
    ui::PictureButton button;
    button.setText("&Open...");
    button.setPicture(ui::keyedPicture(QString::fromLatin1(ui::kOpenPicture)));
    button.resize(104, 26);
    button.show();
    const QImage shown = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(208, 52));
    const QImage large =
        QImage(QStringLiteral(":/docmint/open@2x.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(large.size(), QSize(32, 32));
    // In device pixels: 6 doubled is 12 across, and (26 - 16) / 2 = 5 doubled is 10 down.
    const QPoint origin(2 * 6, 2 * ((26 - 16) / 2));
    int opaque = 0, same = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Partly transparent pixels are blended with the button's face, so they can't match
            // the file.
            if (qAlpha(large.pixel(x, y)) != 255) continue;
            ++opaque;
            same += shown.pixel(origin + QPoint(x, y)) == large.pixel(x, y);
        }
    // Without this, a blank picture would pass with 0 equal to 0.
    EXPECT_GT(opaque, 200);
    EXPECT_EQ(same, opaque);
}

TEST_F(ScaleFactorTest, TheWindowKeepsItsSizeInDialogUnits) {
    test::IsolatedSettings settings;
    test::ScriptedDialogs dialogs;
    ui::MainWindow window([](const ConversionContext &, const std::string &,
                             const std::string &) { return FileOutcome{}; },
                          {}, dialogs);
    window.show();
    const ui::DialogUnits units(ui::standInFont("Arial", 8));
    EXPECT_EQ(window.centralWidget()->size(), units.size(305, 126));
    EXPECT_EQ(window.centralWidget()->grab().size(), units.size(305, 126) * 2);
}

}  // namespace
}  // namespace docmint
