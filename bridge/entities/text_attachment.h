// Where a multi-line text sits on its insertion point and how its lines are spaced; shared by
// the multi-line texts and the dimension texts.
#pragma once

#include <cstdint>

namespace ostrel::entities {

enum class AttachmentPointType : int16_t {
    TopLeft = 1,
    TopCenter = 2,
    TopRight = 3,
    MiddleLeft = 4,
    MiddleCenter = 5,
    MiddleRight = 6,
    BottomLeft = 7,
    BottomCenter = 8,
    BottomRight = 9,
};

enum class LineSpacingStyleType : int16_t {
    None = 0,
    AtLeast = 1,
    Exact = 2,
};

} // namespace ostrel::entities
