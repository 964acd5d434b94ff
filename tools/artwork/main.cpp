// zorv-artwork: draws the launcher's artwork.
//
//   zorv-artwork [OUTPUT_DIR]        writes png/, icons/ and launcher.qrc
//                                    under OUTPUT_DIR (default: resources)
//   zorv-artwork --preview FILE.png  writes only a check picture of the
//                                    skin with everything in place
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <functional>

#include "app_icon.h"
#include "indexed_png.h"
#include "play_button.h"
#include "preview.h"
#include "qrc_writer.h"
#include "skin.h"
#include "window_buttons.h"

namespace {

using namespace zorv::art;

// Holds a drawing function instead of a finished image, so a picture is rendered only when
// writeResources reaches its entry.
struct Resource {
    int id;
    std::function<QImage()> draw;
    bool palette;  // stored as a colour map with transparency
};

// The list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. Its order is the order of drawing and of the ids handed to writeQrc. Each id also
// names its file, as 131 gives png/131.png, so a repeated id would overwrite the earlier picture.
const QList<Resource>& resources() {
    static const QList<Resource> list = {
        {131, drawSkin, false},
        {134, [] { return drawCloseButton(ButtonState::Normal); }, false},
        {135, [] { return drawCloseButton(ButtonState::Hover); }, false},
        {136, [] { return drawPlayButton(ButtonState::Disabled); }, false},
        {137, [] { return drawPlayButton(ButtonState::Pressed); }, false},
        {138, [] { return drawPlayButton(ButtonState::Normal); }, false},
        {139, [] { return drawPlayButton(ButtonState::Hover); }, false},
        {140, [] { return drawMinimiseButton(ButtonState::Normal); }, false},
        {141, [] { return drawMinimiseButton(ButtonState::Hover); }, false},
        {142, [] { return drawCloseButton(ButtonState::Pressed); }, true},
        {143, [] { return drawMinimiseButton(ButtonState::Pressed); }, true},
    };
    return list;
}

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool save(const QImage& image, const QString& path) {
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "zorv-artwork: cannot write %s\n", qPrintable(path));
    return false;
}

// Answers the process exit code: 0 on success, 1 at the first failure. Files written before a
// failure stay on disk, and launcher.qrc comes last, so it is written only after every picture has
// been saved.
int writeResources(const QString& outDir) {
    QDir root(outDir);
    // mkpath also creates missing parents, so outDir itself need not exist, and folders already
    // there count as success.
    if (!root.mkpath("png") || !root.mkpath("icons")) {
        std::fprintf(stderr, "zorv-artwork: cannot create folders under %s\n", qPrintable(outDir));
        return 1;
    }
    QList<int> ids;
    for (const Resource& r : resources()) {
        QImage image = r.draw();
        // Replaces the image before it is saved, so the colour count printed below is that of the
        // reduced picture.
        if (r.palette) image = toIndexedWithAlpha(image);
        const QString path = root.filePath(QString("png/%1.png").arg(r.id));
        if (!save(image, path)) return 1;
        ids.append(r.id);
        std::printf("%s  %dx%d%s\n", qPrintable(path), image.width(), image.height(),
                    r.palette
                        ? qPrintable(QString("  palette of %1 colours").arg(image.colorCount()))
                        : "");
        if (r.id == 131)
            std::printf("  transparent (alpha 0) fraction: %.4f\n", transparentFraction(image));
    }
    QList<IconFile> icons;
    for (int size : kIconSizes) {
        // The 256 px icon takes the plain name, icons/128.png, while size 48 becomes
        // icons/128-48.png. Paths are kept relative to root for writeQrc and joined to it only for
        // saving.
        const bool main = size == 256;
        const QString file =
            main ? QString("icons/128.png") : QString("icons/128-%1.png").arg(size);
        if (!save(drawAppIcon(size), root.filePath(file))) return 1;
        icons.append({main ? QString("128") : QString("128-%1").arg(size), file});
        std::printf("%s  %dx%d\n", qPrintable(root.filePath(file)), size, size);
    }
    if (!writeQrc(root.filePath("launcher.qrc"), ids, icons)) {
        std::fprintf(stderr, "zorv-artwork: cannot write launcher.qrc\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(root.filePath("launcher.qrc")));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Must come before the QGuiApplication is built, because that is when Qt picks its platform
    // plugin. Offscreen needs no display, and a value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "--preview") return save(drawPreview(), args[1]) ? 0 : 1;
    // A lone argument starting with a dash is refused, so "--preview" without a file prints the
    // usage and exits with 2 instead of becoming a folder name.
    if (args.size() > 1 || (args.size() == 1 && args[0].startsWith("-"))) {
        std::fprintf(stderr, "usage: zorv-artwork [OUTPUT_DIR] | --preview FILE.png\n");
        return 2;
    }
    return writeResources(args.isEmpty() ? QString("resources") : args[0]);
}
