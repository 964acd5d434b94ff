/*
 * Checks the image resource helpers against the pictures of the test scene: loading by id and
 * type, copying a resource to a file, probing a file, and finding the program's folder. Later
 * steps lean on earlier ones, since the files used to test reading are themselves written by
 * WriteResourceToFile. Failure is covered beside success throughout: a null image, a false answer
 * or an empty region, never an exception.
 */
#include "image_resources.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "alpha_region.h"
#include "test_scene.h"

namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LoadImageFromResource, DecodesToPremultipliedArgbAtThePicturesOwnSize) {
    struct Case {
        int id;
        QSize size;
        QPoint at;
        QRgb pixel;  // premultiplied
    };
    const Case cases[] = {
        {img::kRed, {8, 6}, {7, 5}, kRed},
        {img::kSkin, {40, 30}, {0, 0}, 0x00000000},
        {img::kSkin, {40, 30}, {20, 15}, kGrey},
        {img::kPalette, {4, 4}, {0, 0}, 0x00000000},  // palette with a transparent entry
        {img::kPalette, {4, 4}, {3, 3}, kRed},
        {img::kHalfWhite, {4, 4}, {1, 1}, qRgba(128, 128, 128, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QImage image = LoadImageFromResource(c.id, "PNG");
        // The pixel values below are premultiplied, and pixel() returns the stored word in this
        // format, so a wrong format ends the test. White at alpha 128 is stored as 255 * 128 / 255
        // = 128 in each channel.
        ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixel(c.at), c.pixel);
    }
    // Only the alpha is compared: at alpha 1 a grey of 128 premultiplies to about 0.5, which may
    // round either way.
    EXPECT_EQ(qAlpha(LoadImageFromResource(img::kSkin, "PNG").pixel(0, 15)), 1);
}

TEST(LoadImageFromResource, MissingIdOrTypeGivesANullImage) {
    EXPECT_TRUE(LoadImageFromResource(img::kMissing, "PNG").isNull());
    EXPECT_TRUE(LoadImageFromResource(img::kRed, "BMP").isNull());
}

TEST(LoadImageFromResource, TwoLoadsAreIndependentImages) {
    QImage first = LoadImageFromResource(img::kRed, "PNG");
    const QImage second = LoadImageFromResource(img::kRed, "PNG");
    first.setPixel(0, 0, 0);
    EXPECT_EQ(second.pixel(0, 0), kRed);
}

TEST(WriteResourceToFile, CopiesTheResourceBytesOverAnyOldContent) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("skin.png"));
    {
        // The enclosing block closes the file, so the old bytes are on disk before they are
        // overwritten.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));  // longer than the picture: must be truncated
    }
    ASSERT_TRUE(WriteResourceToFile("PNG", img::kSkin, path));
    EXPECT_EQ(ReadAll(path), ReadAll(ResourcePath(img::kSkin, "PNG")));
    EXPECT_PRED_FORMAT2(SamePixels, CreateRegionFromFile(path),
                        CreateRegionFromResource(img::kSkin, "PNG"));

    const QString absent = dir.filePath(QStringLiteral("absent.png"));
    EXPECT_FALSE(WriteResourceToFile("PNG", img::kMissing, absent));
    EXPECT_FALSE(QFile::exists(absent));
    // QFile does not create missing folders, so this path cannot be opened for writing.
    EXPECT_FALSE(WriteResourceToFile("PNG", img::kRed, dir.filePath(QStringLiteral("no/dir/x"))));
}

TEST(FileExists, AnswersWhetherTheFileOpensForReading) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("present"));
    ASSERT_TRUE(WriteResourceToFile("PNG", img::kRed, path));
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("absent"))));
    EXPECT_TRUE(CreateRegionFromFile(dir.filePath(QStringLiteral("absent"))).isEmpty());
}

TEST(GetModuleFolder, IsThePathUpToAndIncludingTheLastSlash) {
    const std::pair<QString, QString> cases[] = {
        {"/opt/zorv/launcher", "/opt/zorv/"},
        {"/launcher", "/"},
        {"folder/", "folder/"},
        {"launcher", ""},
        {"", ""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(FolderOfPath(path), folder) << path.toStdString();
    // applicationDirPath() ends without a slash, so one is added to match.
    EXPECT_EQ(GetModuleFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

}  // namespace
