#pragma once

#include <QRgb>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "control_id.h"
#include "qt_printers.h"
#include "standard_dialog.h"
#include "translucent_button.h"
#include "translucent_dialog.h"

class QLabel;
class QPushButton;

// The pictures of test_images.qrc, by resource id.
namespace img {
// 40 x 30 opaque grey, with 3 x 3 fully transparent corners; pixel (0, 15) has alpha 1 and
// pixel (39, 15) alpha 127.
inline constexpr int kSkin = 1;
// 8 x 6 solid state images: red, navy, green, blue, yellow.
inline constexpr int kRed = 10, kNavy = 11, kGreen = 12, kBlue = 13, kYellow = 14;
// 4 x 4 palette picture: left two columns transparent, right two opaque red.
inline constexpr int kPalette = 20;
// 4 x 4 white at alpha 128.
inline constexpr int kHalfWhite = 21;
// 30 x 8 solid blue track; 30 x 4 fill, columns 0-14 red and 15-29 yellow.
inline constexpr int kTrack = 30, kFill = 31;
inline constexpr int kMissing = 999;
}  // namespace img

inline constexpr QRgb kGrey = 0xFF808080, kRed = 0xFFFF0000, kNavy = 0xFF000080,
                      kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// Ids of the five state images in slot order: normal red, disabled navy, hover green, pressed
// blue, checked yellow.
inline constexpr int kAllStates[5] = {img::kRed, img::kNavy, img::kGreen, img::kBlue, img::kYellow};

// A button whose hover and press flags a test can set directly.
class ProbeButton : public CTranslucentButton {
public:
    using CTranslucentButton::CTranslucentButton;
    void SetHover(bool hover) {
        m_bHover = hover;
        UpdateState();
    }
    void SetPressed(bool pressed) {
        m_bPressed = pressed;
        UpdateState();
    }
};

// Companion with a label (1008) and a push button (1100).
class TestCompanion : public CStandardDialog {
public:
    TestCompanion(CTranslucentDialog* owner, std::vector<std::string>* log);
    bool OnInitDialog() override;

    QLabel* label = nullptr;
    QPushButton* button = nullptr;

private:
    std::vector<std::string>* m_log;
};

// A 40 x 30 skinned dialog; tests add elements through initChildren, which runs from
// OnInitChildren during Create().
class TestDialog : public CTranslucentDialog {
public:
    explicit TestDialog(int skinId = img::kSkin, bool withCompanion = true);

    TestCompanion* Companion() const { return static_cast<TestCompanion*>(StandardDialog()); }
    // A button at pos with the images of ids (five, in slot order), registered with the dialog.
    ProbeButton* AddButton(QPoint pos, const int* ids = kAllStates);

    std::function<void()> initChildren;
    std::vector<std::string> log;  // "companion" and "children", in the order they were set up

protected:
    CStandardDialog* CreateStandardDialog() override;
    void OnInitChildren() override;

private:
    bool m_bWithCompanion;
};

// Shows the window and waits until it is exposed; false when it never is.
bool ShowAndExpose(QWidget& window);
