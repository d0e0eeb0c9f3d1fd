// Object snap modes and the angle reference of the running command's step.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Document;

constexpr uint32_t OSNAP_END = 1, OSNAP_MID = 2, OSNAP_CEN = 4, OSNAP_QUAD = 8, OSNAP_INS = 16,
                   OSNAP_INT = 32, OSNAP_PERP = 64, OSNAP_TAN = 128, OSNAP_NEAR = 256;

// The angle reference of a step that asks for an angle about a base point.
struct CommandReference {
    Vec3 base;    // world
    Vec3 x_axis;  // direction of angle 0
    Vec3 y_axis;  // direction of angle 90
    double angle_offset;  // degrees subtracted from the measured angle
};

// An object-snap keyword list (ALL 511, NONE 0) as a mode mask; false (mask untouched) when a
// word is not a snap mode.
bool osnap_parse_modes(const char *text, uint32_t *mask);
// True when the current step asks for an angle about a base point.
bool command_reference(const Document *doc, CommandReference *out);
// Angle in degrees of the point about the step's reference; false when it is not defined.
bool command_cursor_angle(const Document *doc, double *angle, Vec3 point);
