// Shared helpers of the command-step files: the point steps of each command family.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Document;

constexpr uint64_t kPolygonMaxSides = 1024;
constexpr uint64_t kWipeoutMaxPoints = 1024;

namespace cmd_steps {

bool is(const Document *doc, const char *name);
void set_prompt(Document *doc, const char *text);
// Angle in degrees of p about the base, measured in the UCS plane.
double ucs_angle_deg(const Document *doc, Vec3 base, Vec3 p);

// Point steps by family; true when the family took the point.
bool draw_point_step(Document *doc, Vec3 p);
bool dim_point_step(Document *doc, Vec3 p);
bool view_point_step(Document *doc, Vec3 p);
bool pick_point_step(Document *doc, Vec3 p);
// The transform, copy and insert commands, and the base-point rule of every other command.
bool transform_point_step(Document *doc, Vec3 p);

}  // namespace cmd_steps
