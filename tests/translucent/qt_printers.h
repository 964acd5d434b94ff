#pragma once

// Readable gtest failure messages for the Qt values the tests compare.

#include <gtest/gtest.h>

#include <QDebug>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <ostream>
#include <sstream>

template <typename T>
void PrintThroughQDebug(const T& value, std::ostream* os) {
    QString text;
    QDebug(&text).nospace() << value;
    *os << text.toStdString();
}

inline void PrintTo(const QString& value, std::ostream* os) {
    *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QPoint& value, std::ostream* os) {
    PrintThroughQDebug(value, os);
}
inline void PrintTo(const QSize& value, std::ostream* os) {
    PrintThroughQDebug(value, os);
}
inline void PrintTo(const QRect& value, std::ostream* os) {
    PrintThroughQDebug(value, os);
}
inline void PrintTo(const QRegion& value, std::ostream* os) {
    PrintThroughQDebug(value, os);
}

// Two regions cover the same pixels. (QRegion's == compares rectangle lists, and equal pixel sets
// can be split into rectangles in more than one way.)
inline ::testing::AssertionResult SamePixels(const char* aText, const char* bText, const QRegion& a,
                                             const QRegion& b) {
    if ((a ^ b).isEmpty()) return ::testing::AssertionSuccess();
    std::ostringstream message;
    message << aText << " and " << bText << " differ in ";
    PrintTo(a ^ b, &message);
    return ::testing::AssertionFailure() << message.str();
}
