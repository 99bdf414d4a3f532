// The compiled-in pictures and the application icon: formats, sizes and the colours that make
// them recognisable.
#include "LumevaraResources.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

struct PictureCase
{
    const char *path;
    QByteArray format;
    QSize size;
    bool alpha;
};

class Pictures : public ::testing::TestWithParam<PictureCase>
{
};

TEST_P(Pictures, HaveTheirFormatAndSize)
{
    initLumevaraResources();
    const PictureCase c = GetParam();
    QImageReader reader(c.path);
    EXPECT_EQ(reader.format(), c.format) << c.path;
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << c.path << ": " << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), c.size) << c.path;
    EXPECT_EQ(image.hasAlphaChannel(), c.alpha) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Resources, Pictures,
    ::testing::Values(PictureCase{":/pictures/gradient.png", "png", {768, 28}, false},
                      PictureCase{":/pictures/speichern.png", "png", {16, 16}, true},
                      PictureCase{":/pictures/speichernok.png", "png", {16, 16}, true},
                      PictureCase{":/pictures/about.jpg", "jpeg", {700, 394}, false}));

// Row r of the bar's gradient: each channel from the top colour 0x5D5A58 to 255 over 27 rows,
// rounded half up; every pixel of a row the same.
TEST(PicturesArt, GradientRowsFollowTheFormula)
{
    initLumevaraResources();
    const QImage image(":/pictures/gradient.png");
    ASSERT_EQ(image.size(), QSize(768, 28));
    const int top[3] = {0x5D, 0x5A, 0x58};
    for (int r = 0; r < 28; ++r) {
        int expected[3];
        for (int i = 0; i < 3; ++i)
            expected[i] = top[i] + ((255 - top[i]) * r * 2 + 27) / 54; // half up, integers only
        const QRgb want = qRgb(expected[0], expected[1], expected[2]);
        for (int x = 0; x < 768; ++x)
            ASSERT_EQ(image.pixel(x, r) & 0xFFFFFF, want & 0xFFFFFF) << "row " << r << " x " << x;
    }
}

// The save picture is transparent around a near-black disk; the saved picture adds green.
TEST(PicturesArt, SaveAndSavedPicturesDiffer)
{
    initLumevaraResources();
    const QImage save(":/pictures/speichern.png");
    const QImage saved(":/pictures/speichernok.png");
    EXPECT_EQ(qAlpha(save.pixel(0, 0)), 0);
    bool nearBlack = false;
    bool green = false;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            nearBlack |= (save.pixel(x, y) & 0xFFFFFF) == 0x0F0F0F && qAlpha(save.pixel(x, y));
            green |= (saved.pixel(x, y) & 0xFFFFFF) == 0x00FF00 && qAlpha(saved.pixel(x, y));
        }
    }
    EXPECT_TRUE(nearBlack);
    EXPECT_TRUE(green);
}

// The application icon holds every size a taskbar, a title bar and a file manager ask for.
TEST(ApplicationIcon, HoldsAllSizesWithAlpha)
{
    initLumevaraResources();
    QImageReader reader(":/pictures/lumevara.ico");
    QList<int> sides;
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_EQ(image.width(), image.height());
        sides << image.width();
    }
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, (QList<int>{16, 24, 32, 48, 256}));
}

} // namespace
