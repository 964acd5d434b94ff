// The Win32 translucent toolkit in process, under Wine with a display: pictures from resources,
// regions from alpha, the composed picture of a dialog and its elements, when a pass runs, the
// companion's place and key.
#include <windows.h>
// The Windows headers below need it first.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_resources.h"
#include "standard_dialog.h"
#include "test_resources.h"
#include "translucent_button.h"
#include "translucent_dialog.h"
#include "translucent_progress_bar.h"

namespace {

constexpr std::uint32_t kPatchPixel = 0x80808080;  // white at alpha 128, premultiplied

class TestPanel : public CStandardDialog {
public:
    explicit TestPanel(CTranslucentDialog* owner)
        : CStandardDialog(IDD_TEST_PANEL, RGB(0, 255, 0), owner) {}
};

class TestDialog : public CTranslucentDialog {
public:
    TestDialog() : CTranslucentDialog(IDD_TEST_DIALOG, IDP_TEST_SKIN, L"PNG") {}
    CTranslucentButton play;
    CTranslucentProgressBar bar;
    bool withCompanion = true;

protected:
    CStandardDialog* CreateStandardDialog() override {
        return withCompanion ? new TestPanel(this) : nullptr;
    }
    void DoDataExchange() override {
        play.SubclassDlgItem(IDC_TEST_PLAY, m_hWnd);
        bar.SubclassDlgItem(IDC_TEST_BAR, m_hWnd);
    }
    void OnInitChildren() override {
        const UINT ids[5] = {IDP_TEST_PLAY_NORMAL, IDP_TEST_PLAY_DISABLED, IDP_TEST_PLAY_HOVER,
                             IDP_TEST_PLAY_PRESSED, 0};
        play.LoadStateImages(ids, L"PNG");
        AddChildElement(&play);
        bar.SetBackgroundImage(IDP_TEST_TRACK, L"PNG");
        bar.SetForegroundImage(IDP_TEST_FILL, L"PNG");
        AddChildElement(&bar);
    }
};

std::uint32_t ComposedAt(const CTranslucentDialog& dialog, POINT p) {
    return dialog.ComposedImage().At(p.x, p.y);
}

class Toolkit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
    }
};

TEST_F(Toolkit, PicturesComeFromResourcesDecodedAndPremultiplied) {
    const BitmapImage skin = LoadImageFromResource(IDP_TEST_SKIN, L"PNG");
    ASSERT_EQ(skin.width, 480);
    ASSERT_EQ(skin.height, 300);
    EXPECT_EQ(skin.At(2, 2), 0u) << "a transparent corner";
    EXPECT_EQ(skin.At(340, 140), kPatchPixel);
    EXPECT_EQ(skin.At(240, 160), 0xFF3B2B5Eu) << "opaque skin (59, 43, 94)";

    // Each load is a picture of its own.
    BitmapImage again = LoadImageFromResource(IDP_TEST_SKIN, L"PNG");
    again.pixels[0] = 1;
    EXPECT_EQ(LoadImageFromResource(IDP_TEST_SKIN, L"PNG").pixels[0], 0u);

    for (UINT missing : {UINT{IDP_TEST_NOT_A_PICTURE}, UINT{4321}})
        EXPECT_TRUE(LoadImageFromResource(missing, L"PNG").IsEmpty()) << missing;
    EXPECT_TRUE(LoadImageFromResource(IDP_TEST_SKIN, L"GIF").IsEmpty()) << "another type";
}

TEST_F(Toolkit, RegionsHoldExactlyThePixelsAboveTheThreshold) {
    const BitmapImage skin = LoadImageFromResource(IDP_TEST_SKIN, L"PNG");
    for (BYTE threshold : {BYTE{0}, BYTE{127}, BYTE{128}}) {
        HRGN region = CreateRegionFromBitmap(skin, threshold);
        ASSERT_NE(region, nullptr);
        int wrong = 0;
        for (int y = 0; y < skin.height; ++y)
            for (int x = 0; x < skin.width; ++x)
                wrong += (PtInRegion(region, x, y) != FALSE) != (skin.AlphaAt(x, y) > threshold);
        EXPECT_EQ(wrong, 0) << "threshold " << int{threshold};
        DeleteObject(region);
    }
    EXPECT_EQ(CreateRegionFromBitmap(BitmapImage{}, 0), nullptr);
    EXPECT_EQ(CreateRegionFromResource(4321, L"PNG"), nullptr);
}

TEST_F(Toolkit, ResourcesAreWrittenOutByteForByte) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"toolkit_test_skin.png";
    ASSERT_TRUE(WriteResourceToFile(L"PNG", IDP_TEST_SKIN, path));
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>{std::istreambuf_iterator<char>(in), {}};
    };
    const std::vector<char> a = read(path);
    const std::vector<char> b = read(ZORV_TEST_SKIN_FILE);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(LoadImageFromFile(path).At(340, 140), kPatchPixel);
    EXPECT_FALSE(WriteResourceToFile(L"PNG", 4321, path));
    DeleteFileW(path.c_str());
    EXPECT_TRUE(LoadImageFromFile(path).IsEmpty());
    EXPECT_FALSE(FileExists(path));

    const std::wstring module = GetModuleFolder();
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(module.back(), L'\\');
    EXPECT_EQ(FolderOfPath(L"C:\\game\\launcher.exe"), L"C:\\game\\");
    EXPECT_EQ(FolderOfPath(L"launcher.exe"), L"");
}

TEST_F(Toolkit, TheDialogIsTheSkinsSizeWithItsElementsComposedOverIt) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    RECT window{};
    GetWindowRect(dialog.GetSafeHwnd(), &window);
    EXPECT_EQ(window.right - window.left, 480);
    EXPECT_EQ(window.bottom - window.top, 300);
    EXPECT_FALSE(GetWindowLongPtrW(dialog.GetSafeHwnd(), GWL_STYLE) & WS_CAPTION);
    EXPECT_TRUE(GetWindowLongPtrW(dialog.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(dialog.RenderPassCount(), 1);

    // Where no element lies, the picture is the skin; the button shows its normal image.
    EXPECT_EQ(ComposedAt(dialog, {340, 140}), kPatchPixel);
    EXPECT_EQ(ComposedAt(dialog, {2, 2}), 0u);
    const RECT play = dialog.play.RectInDialog();
    EXPECT_EQ(play.right - play.left, 120) << "sized to the normal image";
    EXPECT_EQ(play.bottom - play.top, 36);
    const POINT inPlay{play.left + 8, play.top + 18};
    const std::uint32_t normal = LoadImageFromResource(IDP_TEST_PLAY_NORMAL, L"PNG").At(8, 18);
    const std::uint32_t hover = LoadImageFromResource(IDP_TEST_PLAY_HOVER, L"PNG").At(8, 18);
    const std::uint32_t disabled = LoadImageFromResource(IDP_TEST_PLAY_DISABLED, L"PNG").At(8, 18);
    EXPECT_EQ(ComposedAt(dialog, inPlay), normal);

    // Each change of the shown image is one pass; a change that shows the same image is none.
    HWND button = dialog.play.GetSafeHwnd();
    EnableWindow(button, FALSE);
    EXPECT_EQ(dialog.RenderPassCount(), 2);
    EXPECT_EQ(ComposedAt(dialog, inPlay), disabled);
    SendMessageW(button, WM_MOUSEHOVER, 0, 0);  // hover outranks disabled
    EXPECT_EQ(ComposedAt(dialog, inPlay), hover);
    SendMessageW(button, WM_MOUSEHOVER, 0, 0);
    EXPECT_EQ(dialog.RenderPassCount(), 3) << "the same image again: no pass";
    SendMessageW(button, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(ComposedAt(dialog, inPlay), disabled);
    EnableWindow(button, TRUE);
    EXPECT_EQ(ComposedAt(dialog, inPlay), normal);

    // The image progress bar: its fill grows with the position it is sent.
    const RECT bar = dialog.bar.RectInDialog();
    const POINT quarter{bar.left + (bar.right - bar.left) / 4, bar.top + 2};
    const std::uint32_t track = ComposedAt(dialog, quarter);
    EXPECT_EQ(SendMessageW(dialog.bar.GetSafeHwnd(), PBM_SETPOS, 50, 0), 0);
    EXPECT_EQ(SendMessageW(dialog.bar.GetSafeHwnd(), PBM_GETPOS, 0, 0), 50);
    EXPECT_NE(ComposedAt(dialog, quarter), track);
    EXPECT_EQ(dialog.bar.FillWidth(), (bar.right - bar.left) / 2);

    // A batch folds its requests into one pass.
    const int before = dialog.RenderPassCount();
    dialog.BeginBatchUpdate();
    EnableWindow(button, FALSE);
    dialog.bar.SetPos(90);
    EXPECT_EQ(dialog.RenderPassCount(), before);
    dialog.EndBatchUpdate();
    EXPECT_EQ(dialog.RenderPassCount(), before + 1);
    EXPECT_EQ(ComposedAt(dialog, inPlay), disabled);

    // Hidden elements leave the skin in their place.
    dialog.play.ShowWindow(SW_HIDE);
    EXPECT_EQ(ComposedAt(dialog, inPlay),
              LoadImageFromResource(IDP_TEST_SKIN, L"PNG").At(inPlay.x, inPlay.y));
}

TEST_F(Toolkit, TheCompanionIsKeyedOwnedAndFollowsTheDialog) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    CStandardDialog* panel = dialog.StandardDialog();
    ASSERT_NE(panel, nullptr);
    HWND companion = panel->GetSafeHwnd();
    EXPECT_EQ(GetWindow(companion, GW_OWNER), dialog.GetSafeHwnd());
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(companion, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(0, 255, 0));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));

    for (POINT to : {POINT{50, 40}, POINT{-100, 700}}) {
        MoveWindow(dialog.GetSafeHwnd(), to.x, to.y, 480, 300, FALSE);
        RECT a{}, b{};
        GetWindowRect(dialog.GetSafeHwnd(), &a);
        GetWindowRect(companion, &b);
        EXPECT_TRUE(EqualRect(&a, &b)) << to.x << "," << to.y;
    }
    // Escape in the companion closes both: its owner gets WM_CLOSE.
    SendMessageW(companion, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(companion));

    TestDialog alone;
    alone.withCompanion = false;
    ASSERT_TRUE(alone.Create());
    EXPECT_EQ(alone.StandardDialog(), nullptr);
    MoveWindow(alone.GetSafeHwnd(), 10, 10, 480, 300, FALSE);
}

TEST_F(Toolkit, AnElementThatGoesBeforeItsDialogIsNoLongerDrawn) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    {
        CTranslucentButton extra;
        HWND control = CreateWindowExW(0, L"Button", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                       dialog.GetSafeHwnd(), nullptr, nullptr, nullptr);
        ASSERT_TRUE(extra.SubclassWindow(control));
        const UINT ids[5] = {IDP_TEST_PLAY_NORMAL, 0, 0, 0, 0};
        extra.LoadStateImages(ids, L"PNG");
        dialog.AddChildElement(&extra);
        dialog.AddChildElement(&extra);
        dialog.UpdateView();
        EXPECT_EQ(ComposedAt(dialog, {5, 5}),
                  LoadImageFromResource(IDP_TEST_PLAY_NORMAL, L"PNG").At(5, 5));
    }
    dialog.UpdateView();  // would draw the element that is gone
    EXPECT_EQ(ComposedAt(dialog, {5, 5}), 0u) << "the skin's transparent corner";
}

TEST_F(Toolkit, ButtonsTakeTheMouseOnlyOnTheirVisiblePixels) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    HWND button = dialog.play.GetSafeHwnd();
    RECT rect{};
    GetWindowRect(button, &rect);
    const BitmapImage normal = LoadImageFromResource(IDP_TEST_PLAY_NORMAL, L"PNG");
    for (POINT at : {POINT{0, 0}, POINT{8, 18}, POINT{60, 5}}) {
        const LRESULT hit =
            SendMessageW(button, WM_NCHITTEST, 0, MAKELPARAM(rect.left + at.x, rect.top + at.y));
        EXPECT_EQ(hit, normal.AlphaAt(at.x, at.y) ? HTCLIENT : HTTRANSPARENT)
            << at.x << "," << at.y;
    }
}

}  // namespace
