/*
 * Keeps a position within a range and scales it to a fill width. SetPos refuses a value outside
 * the range, while the other moves go through MoveTo, which clamps.
 */
#include "progress_range.h"

#include <algorithm>

bool ProgressRange::SetRange(int a, int b) {
    m_nLower = std::min(a, b);
    m_nUpper = std::max(a, b);
    // With the position at 80, SetRange(50, 10) stores 10 to 50 and moves it to 50.
    if (m_nPos >= m_nLower && m_nPos <= m_nUpper) return false;
    MoveTo(m_nPos);
    return true;
}

bool ProgressRange::SetPos(int pos) {
    if (pos < m_nLower || pos > m_nUpper) return false;
    m_nPos = pos;
    return true;
}

bool ProgressRange::OffsetPos(int delta) {
    if (delta == 0) return false;
    // Added in 64 bits, so a sum beyond int is clamped instead of overflowing.
    MoveTo(static_cast<long long>(m_nPos) + delta);
    return true;
}

bool ProgressRange::SetStep(int step) {
    if (step == 0) return false;
    m_nStep = step;
    return true;
}

bool ProgressRange::StepIt() {
    MoveTo(static_cast<long long>(m_nPos) + m_nStep);
    return true;
}

void ProgressRange::MoveTo(long long pos) {
    m_nPos = static_cast<int>(std::clamp<long long>(pos, m_nLower, m_nUpper));
}

int ProgressRange::FillWidth(int width) const {
    // An empty range would divide by zero below.
    if (m_nUpper == m_nLower) return 0;
    const float fraction = static_cast<float>(static_cast<long long>(m_nPos) - m_nLower) /
                           static_cast<float>(static_cast<long long>(m_nUpper) - m_nLower);
    // Position 50 in 0 to 200 with width 99 gives 24.75, cut to 24.
    return static_cast<int>(static_cast<float>(width) * fraction);
}
