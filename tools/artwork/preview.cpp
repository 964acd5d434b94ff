/*
 * Composes one image in which the artwork can be checked by eye. drawPreview works from back to
 * front: checkerboard, skin, window buttons, mock panel controls, and last the strip of variants
 * under the skin. The rectangles come from the same layout constants that the skin's wells are
 * painted from, so a control that is off its well shows up here. The helpers share one painter and
 * set the pen, brush and font they need themselves.
 */
#include "preview.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include "app_icon.h"
#include "layout.h"
#include "palette.h"
#include "play_button.h"
#include "skin.h"
#include "window_buttons.h"

namespace zorv::art {

using namespace colours;

namespace {

// The lowest thing in the strip is the 128 pixel icon, which starts 100 below the strip's top and
// ends at 228. A larger icon or a lower second row needs more height here.
constexpr int kStripHeight = 230;

void checkerboard(QPainter& p, const QRect& area) {
    const int cell = 12;
    // Neighbouring cells differ by one in the sum, which alternates the greys: the cell at 12,0
    // gives 1 and is darker, the one at 12,12 gives 2 and is lighter.
    for (int y = area.top(); y < area.bottom(); y += cell)
        for (int x = area.left(); x < area.right(); x += cell)
            p.fillRect(x, y, cell, cell,
                       ((x / cell + y / cell) % 2) ? QColor(190, 190, 190) : QColor(235, 235, 235));
}

// A stand-in for a web page.
void mockPage(QPainter& p, const QRect& r, const QString& name, QColor a, QColor b) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(r, g);
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(QFont("DejaVu Sans", 10));
    p.drawText(
        r, Qt::AlignCenter,
        QString("%1\n%2,%3  %4x%5").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
}

void mockServerGroup(QPainter& p) {
    const QRect g = kServerGroupRect;
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QPen(QColor(160, 140, 100), 1));
    p.setBrush(Qt::NoBrush);
    // The frame starts 7 down, half the caption's height of 14, so its top edge meets the
    // caption's middle. The patch filled next hides that edge behind the text, so it must come
    // after the frame.
    p.drawRect(g.adjusted(0, 7, -1, -1));
    p.fillRect(QRect(g.left() + 8, g.top(), 48, 14), QColor(17, 24, 42));
    p.setPen(kParchment);
    p.drawText(QRect(g.left() + 10, g.top(), 60, 14), Qt::AlignLeft | Qt::AlignVCenter, "Server");
    for (int i = 0; i < kRadioCount; ++i) {
        const QRect r = radioRect(i);
        p.setPen(QPen(kParchment, 1));
        p.setBrush(i == 2 ? QBrush(kGold) : Qt::NoBrush);
        p.drawEllipse(QRect(r.left() + 1, r.top() + 2, 11, 11));
        p.setPen(kParchment);
        p.drawText(r.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8("Máy chủ %1").arg(i + 1));
    }
}

void mockProgress(QPainter& p) {
    const QRect r = kProgressRect;
    p.fillRect(r, QColor(0x70, 0x92, 0xBE));
    // Multiplying before dividing matters in integers, since 6 / 10 alone is 0. A width of 250
    // gives 150, matching the 60% in the status text.
    p.fillRect(QRect(r.left(), r.top(), r.width() * 6 / 10, r.height()), QColor(0xCF, 0xBE, 0x8B));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(kParchment);
    p.drawText(kStatusRect, Qt::AlignCenter, QString::fromUtf8("Đang tải bản cập nhật 3/5 … 60%"));
}

void stateStrip(QPainter& p, int top) {
    int x = 20;
    // Holds x by reference and moves it past each scaled image plus a gap of 14.
    const auto place = [&](const QImage& img, int scale) {
        p.drawImage(QRect(x, top + 20, img.width() * scale, img.height() * scale), img);
        x += img.width() * scale + 14;
    };
    for (auto s :
         {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Disabled})
        place(drawPlayButton(s), 1);
    // studFor gives Disabled the normal look, so a fourth stud would only repeat the first.
    for (auto s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed})
        place(drawCloseButton(s), 2);
    for (auto s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed})
        place(drawMinimiseButton(s), 2);
    x = 20;
    const int row2 = top + 100;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        p.drawImage(x, row2, drawAppIcon(size));
        x += size + 14;
    }
}

}  // namespace

QImage drawPreview() {
    QImage out(kSkinSize.width(), kSkinSize.height() + kStripHeight, QImage::Format_ARGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // A new QImage has undefined pixels, so this opaque layer has to come first.
    checkerboard(p, out.rect());
    p.drawImage(0, 0, drawSkin());
    p.drawImage(kPlayRect.topLeft(), drawPlayButton(ButtonState::Normal));
    p.drawImage(kCloseRect.topLeft(), drawCloseButton(ButtonState::Normal));
    p.drawImage(kMinimiseRect.topLeft(), drawMinimiseButton(ButtonState::Normal));
    mockPage(p, kSliderRect, "slider", QColor(60, 90, 130, 200), QColor(130, 70, 60, 200));
    mockPage(p, kFeedRect, "feed", QColor(230, 230, 225, 210), QColor(200, 205, 215, 210));
    mockServerGroup(p);
    mockProgress(p);
    stateStrip(p, kSkinSize.height());
    return out;
}

}  // namespace zorv::art
