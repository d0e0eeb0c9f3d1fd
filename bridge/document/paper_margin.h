// The unprintable margins of a sheet.
#pragma once

#include "math/vector.h"

namespace ostrel::document {

// The unprintable margins of a sheet, in millimetres.
struct PaperMargin {
    double Left = 0, Bottom = 0, Right = 0, Top = 0;

    PaperMargin() = default;
    PaperMargin(double left, double bottom, double right, double top)
        : Left(left), Bottom(bottom), Right(right), Top(top) {}

    math::XY BottomLeftCorner() const { return {Left, Bottom}; }
    math::XY TopCorner() const { return {Right, Top}; }

    bool operator==(const PaperMargin &) const = default;
};

} // namespace ostrel::document
