/*
 * Turns the worker's calls into messages posted to the main window, without waiting for them to be
 * handled. Numbers travel in wParam, while text goes as a heap object through PostOwned.
 */
#include "win32_update_ui.h"

#include <memory>

#include "wide_text.h"
#include "window_messages.h"

void Win32UpdateUi::SetStatusText(const std::string& utf8) {
    // Logged before posting, so the text is kept even when no window takes it.
    m_log.Status(utf8);
    PostOwned(m_window.load(), kMsgStatus,
              std::make_unique<StatusChange>(StatusChange{Wide(utf8), {}}));
}

void Win32UpdateUi::SetFailureText(const std::string& sentence, const std::string& detail) {
    m_log.Failure(sentence, detail);
    PostOwned(m_window.load(), kMsgStatus,
              std::make_unique<StatusChange>(StatusChange{Wide(sentence), Wide(detail)}));
}

void Win32UpdateUi::SetProgressRange(int upper) {
    // A single load serves both the check and the post, as m_window may change in between. A
    // negative upper end becomes 0 instead of wrapping to a huge WPARAM.
    if (HWND window = m_window.load())
        PostMessageW(window, kMsgProgressRange, static_cast<WPARAM>(upper > 0 ? upper : 0), 0);
}

void Win32UpdateUi::SetProgressPos(int pos) {
    if (HWND window = m_window.load())
        PostMessageW(window, kMsgProgressPos, static_cast<WPARAM>(pos > 0 ? pos : 0), 0);
}

void Win32UpdateUi::SetPlayEnabled(bool enabled) {
    if (HWND window = m_window.load()) PostMessageW(window, kMsgPlayEnabled, enabled ? 1 : 0, 0);
}

void Win32UpdateUi::SetCloseCaption(const std::string& utf8) {
    PostOwned(m_window.load(), kMsgCloseCaption, std::make_unique<std::wstring>(Wide(utf8)));
}

void Win32UpdateUi::ShowMessage(const std::string& utf8) {
    PostOwned(m_window.load(), kMsgShowMessage, std::make_unique<std::string>(utf8));
}

void Win32UpdateUi::ClientStarted() {
    if (HWND window = m_window.load()) PostMessageW(window, kMsgClientStarted, 0, 0);
}
