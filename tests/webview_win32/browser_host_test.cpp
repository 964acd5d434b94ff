// The Win32 browser host under Wine: made over its placeholder, navigated to pages of the test
// server on 127.0.0.1 (which sees each request), its events told to the parent, a cancelled
// navigation never sent, the fallback page after a failure to reach a site, resizing with its
// window. Wine has no HTML engine here: pages are fetched but never shown, so NavigateComplete2
// and DocumentComplete do not arrive.
#include <windows.h>
// The Windows headers below need it first.
#include <gtest/gtest.h>
#include <ole2.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "simple_browser.h"
#include "test_server.h"

namespace {

constexpr UINT kPlaceholder = 1020;

struct Record {
    BrowserEvent event;
    std::wstring url;
};

// A top-level window with a placeholder control, recording the notifications of its hosts and
// cancelling navigations to URLs that contain "cancel".
class Parent {
public:
    Parent() {
        static const bool registered = [] {
            WNDCLASSW type{};
            type.lpfnWndProc = Proc;
            type.hInstance = GetModuleHandleW(nullptr);
            type.lpszClassName = L"BrowserHostTestParent";
            return RegisterClassW(&type) != 0;
        }();
        (void)registered;
        m_hWnd =
            CreateWindowExW(0, L"BrowserHostTestParent", L"Browser host test", WS_OVERLAPPEDWINDOW,
                            0, 0, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 30, 300, 200, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlaceholder)), nullptr,
                        nullptr);
    }
    ~Parent() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }
    const std::vector<Record>& Records() const { return m_records; }
    bool Saw(BrowserEvent event, const std::wstring& urlPart = L"") const {
        return std::any_of(m_records.begin(), m_records.end(), [&](const Record& r) {
            return r.event == event && r.url.find(urlPart) != std::wstring::npos;
        });
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(
                                  reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<Parent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NOTIFY && self) {
            const auto* record = reinterpret_cast<const BrowserNotification*>(lParam);
            self->m_records.push_back({EventOf(&record->hdr), record->strUrl});
            return record->strUrl.find(L"cancel") != std::wstring::npos ? 1 : 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_hWnd = nullptr;
    std::vector<Record> m_records;
};

// Dispatches messages until done() or the time is up; answers done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

bool Requested(const TestServer& server, const std::string& path) {
    const auto paths = server.RequestedPaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

class BrowserHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OleInitialize(nullptr); }
    static void TearDownTestSuite() { OleUninitialize(); }

    Parent parent;
    TestServer server{ZORV_WEBVIEW_TEST_PAGES};
};

TEST_F(BrowserHost, TakesThePlaceholdersPlaceAndId) {
    RECT placeholder{};
    GetWindowRect(GetDlgItem(parent.Get(), kPlaceholder), &placeholder);
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateOverPlaceholder(parent.Get(), kPlaceholder));
    EXPECT_EQ(GetDlgItem(parent.Get(), kPlaceholder), browser.GetSafeHwnd());
    RECT host{};
    GetWindowRect(browser.GetSafeHwnd(), &host);
    EXPECT_TRUE(EqualRect(&host, &placeholder));
    EXPECT_NE(browser.Browser(), nullptr);
    EXPECT_FALSE(browser.CreateOverPlaceholder(parent.Get(), kPlaceholder)) << "one view a host";

    // Resized with its window, the control fills it.
    SetWindowPos(browser.GetSafeHwnd(), nullptr, 0, 0, 200, 120, SWP_NOMOVE | SWP_NOZORDER);
    HWND control = browser.ControlWindow();
    ASSERT_NE(control, nullptr);
    RECT inside{};
    GetWindowRect(control, &inside);
    MapWindowPoints(HWND_DESKTOP, browser.GetSafeHwnd(), reinterpret_cast<POINT*>(&inside), 2);
    EXPECT_EQ(inside.left, 0);
    EXPECT_EQ(inside.top, 0);
    EXPECT_EQ(inside.right, 200);
    EXPECT_EQ(inside.bottom, 120);
    EXPECT_EQ(GetDlgCtrlID(control), static_cast<int>(SimpleBrowser::kBrowserPaneId));

    // Destroyed with its parent's child windows, it lets the control go.
    DestroyWindow(browser.GetSafeHwnd());
    EXPECT_EQ(browser.Browser(), nullptr);
    EXPECT_EQ(browser.GetSafeHwnd(), nullptr);
}

TEST_F(BrowserHost, WithoutAPlaceholderThereIsNoViewAndNothingIsFetched) {
    SimpleBrowser browser;
    EXPECT_FALSE(browser.CreateOverPlaceholder(parent.Get(), 4242));
    EXPECT_EQ(browser.GetSafeHwnd(), nullptr);
    browser.Navigate(Wide(server.url("/page.html")));
    browser.SetSilent(true);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(server.RequestedPaths().empty());
    EXPECT_TRUE(parent.Records().empty());
}

TEST_F(BrowserHost, NavigatesToTheServerAndTellsItsParent) {
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateOverPlaceholder(parent.Get(), kPlaceholder));
    browser.SetSilent(true);
    browser.Navigate(Wide(server.url("/page.html")));
    ASSERT_TRUE(
        PumpUntil([&] { return Requested(server, "/page.html"); }, std::chrono::seconds(15)));
    EXPECT_TRUE(PumpUntil([&] { return parent.Saw(BrowserEvent::DownloadComplete); },
                          std::chrono::seconds(10)));
    EXPECT_TRUE(parent.Saw(BrowserEvent::BeforeNavigate2, Wide(server.url("/page.html"))));
    EXPECT_TRUE(parent.Saw(BrowserEvent::DownloadBegin));
    // The navigation's own report comes before its download.
    const auto& records = parent.Records();
    const auto before = std::find_if(records.begin(), records.end(), [&](const Record& r) {
        return r.event == BrowserEvent::BeforeNavigate2 &&
               r.url.find(L"/page.html") != std::wstring::npos;
    });
    const auto begin = std::find_if(before, records.end(), [](const Record& r) {
        return r.event == BrowserEvent::DownloadBegin;
    });
    EXPECT_NE(begin, records.end());
}

TEST_F(BrowserHost, ANavigationTheParentCancelsIsNeverSentAndTheExampleHostNeverCancels) {
    struct Case {
        bool example;
        bool sent;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.example ? "SimpleBrowser_Example" : "SimpleBrowser");
        server.Reset();
        SimpleBrowser plain;
        SimpleBrowser_Example example;
        SimpleBrowser& browser = c.example ? static_cast<SimpleBrowser&>(example) : plain;
        Parent own;
        ASSERT_TRUE(browser.CreateOverPlaceholder(own.Get(), kPlaceholder));
        browser.Navigate(Wide(server.url("/page.html?cancel")));
        ASSERT_TRUE(PumpUntil([&] { return own.Saw(BrowserEvent::BeforeNavigate2, L"cancel"); },
                              std::chrono::seconds(10)));
        // An uncancelled request reaches the server well within this.
        EXPECT_EQ(PumpUntil([&] { return Requested(server, "/page.html?cancel"); },
                            std::chrono::seconds(3)),
                  c.sent);
        // The host goes on working after a cancel.
        browser.Navigate(Wide(server.url("/second.html")));
        EXPECT_TRUE(
            PumpUntil([&] { return Requested(server, "/second.html"); }, std::chrono::seconds(15)));
    }
}

TEST_F(BrowserHost, ASiteThatCannotBeReachedGivesTheFallbackPageAnHttpErrorDoesNot) {
    // A port nobody listens on: the server's own, once it has stopped, is not known here, so a
    // port of this machine's that the test server's port range never takes.
    const std::wstring unreachable = L"http://127.0.0.1:1/index.html";
    SimpleBrowser browser;
    ASSERT_TRUE(browser.CreateOverPlaceholder(parent.Get(), kPlaceholder));
    browser.SetSilent(true);
    browser.SetFallbackPage(Wide(server.url("/fallback.html")));
    browser.Navigate(unreachable);
    EXPECT_TRUE(
        PumpUntil([&] { return Requested(server, "/fallback.html"); }, std::chrono::seconds(15)));
    EXPECT_TRUE(parent.Saw(BrowserEvent::BeforeNavigate2, L"/fallback.html"));

    server.Reset();
    server.SetRule("/missing.html", R"({"status": 404})");
    browser.Navigate(Wide(server.url("/missing.html")));
    ASSERT_TRUE(
        PumpUntil([&] { return Requested(server, "/missing.html"); }, std::chrono::seconds(15)));
    PumpUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_FALSE(Requested(server, "/fallback.html"));
}

TEST(FormData, DecodesAsTheOtherFaceDoes) {
    using Words = std::vector<std::wstring>;
    struct Case {
        const wchar_t* data;
        Words names, values;
        bool valid;
    };
    const Case cases[] = {
        {L"a=1&b=2", {L"a", L"b"}, {L"1", L"2"}, true},
        {L"a=1&", {L"a"}, {L"1"}, true},
        {L"", {}, {}, true},
        {L"x=%41", {L"x"}, {L"A"}, true},
        {L"a+b=c+d", {L"a b"}, {L"c d"}, true},
        {L"t=%e9%3D", {L"t"}, {L"\u00e9="}, true},
        {L"a=1&b=%4", {L"a", L"b"}, {L"1", L""}, false},
    };
    for (const Case& c : cases) {
        Words names, values;
        EXPECT_EQ(SimpleBrowser::DecodeFormData(c.data, names, values), c.valid) << c.data;
        EXPECT_EQ(names, c.names) << c.data;
        EXPECT_EQ(values, c.values) << c.data;
    }
}

}  // namespace
