#pragma once

// The range, step and position of an image progress bar, whatever draws it. Each changing
// operation answers whether the bar must be drawn again.
class ProgressRange {
public:
    // The range is [smaller, larger] of the two; a position outside it moves to the nearer end
    // (true), one inside it is left alone (false).
    bool SetRange(int a, int b);
    int Lower() const { return m_nLower; }
    int Upper() const { return m_nUpper; }
    // Refuses a position outside the range (false, nothing changes); otherwise stores it (true,
    // even when unchanged).
    bool SetPos(int pos);
    int Pos() const { return m_nPos; }
    // Moves by delta, stopping at the ends; a delta of 0 does nothing (false).
    bool OffsetPos(int delta);
    // Refuses 0.
    bool SetStep(int step);
    int Step() const { return m_nStep; }
    // Moves by one step, stopping at the ends (always true).
    bool StepIt();

    // How many pixels of the fill show across width: none at the lower end or in an empty range,
    // the whole width at the upper end, whole pixels in between (single-precision fraction).
    int FillWidth(int width) const;

private:
    void MoveTo(long long pos);

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 1;
    int m_nPos = 0;
};
