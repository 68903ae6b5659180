/*
 * Checks the splash window's fixed frame and which picture it ends up showing: the one in
 * imagens/FundoSplash.jpg under the application path, or the default one when that file is absent
 * or cannot be read. The fixture points the application path at its own temporary folder before a
 * window is built, so a test decides the outcome by what it puts there first. The window keeps 546
 * by 213 even around a 200 by 80 picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "core/uFrmSplash.h"
#include "platform/rtl/Files.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

class Splash : public testing::Test {
protected:
    void SetUp() override {
        testsupport::QtApp();
        rtl::SetApplicationPath(dir.Path());
    }
    // The path is cleared here because dir, a member, goes away only after TearDown.
    void TearDown() override { rtl::SetApplicationPath(""); }
    // QImage equality also looks at the pixel format, so both sides of a comparison are brought to
    // RGB32.
    QImage Shown(TFrmSplash& splash) {
        return splash.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    }
    testsupport::TempDir dir;
};

// JPEG is lossy: (200, 30, 40) may come back slightly off, so a channel may differ by up to 23.
bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

}  // namespace

TEST_F(Splash, WindowAsTheStartUpShowsIt) {
    TFrmSplash splash;
    EXPECT_EQ(splash.Caption(), "Vuvuzare Zadivizav");
    EXPECT_EQ(splash.BorderStyle(), ui::TBorderStyle::bsNone);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    splash.Show();
    EXPECT_EQ(splash.size(), QSize(546, 213));
    EXPECT_EQ(splash.Image1->pos(), QPoint(0, 0));
}

TEST_F(Splash, ShowsTheDefaultPictureWithoutTheFile) {
    TFrmSplash splash;
    splash.Show();
    const QImage shown = Shown(splash);
    EXPECT_EQ(shown.size(), QSize(546, 213));
    EXPECT_EQ(shown, TFrmSplash::DefaultPicture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(Splash, ShowsTheFilesPictureWhenPresent) {
    ASSERT_TRUE(rtl::ForceDirectories(dir.File("imagens")));
    QImage picture(200, 80, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    ASSERT_TRUE(picture.save(QString::fromStdString(dir.File("imagens/FundoSplash.jpg")), "JPG"));

    TFrmSplash splash;
    splash.Show();
    const QImage shown = Shown(splash);
    EXPECT_EQ(shown.size(), QSize(200, 80));
    EXPECT_EQ(splash.Image1->size(), QSize(200, 80)) << "the image control takes the picture's size";
    EXPECT_TRUE(Near(shown.pixel(100, 40), QColor(200, 30, 40))) << QColor(shown.pixel(100, 40)).name().toStdString();
    EXPECT_EQ(splash.size(), QSize(546, 213));
}

TEST_F(Splash, DamagedFileLeavesTheDefaultPicture) {
    dir.Write("imagens/FundoSplash.jpg", "not a picture");
    TFrmSplash splash;
    splash.Show();
    EXPECT_EQ(Shown(splash), TFrmSplash::DefaultPicture().convertToFormat(QImage::Format_RGB32));
}
