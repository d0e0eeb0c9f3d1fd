// QLEADER: a LEADER through the picked points with an optional one-line TEXT annotation.
// leader_create is declared in ops/command_ops.h.
#pragma once

#include "model/geometry.h"

struct Document;

// A QLEADER point: appended at steps 0 and 1, refused while the annotation is expected.
void qleader_pick_point(Document *doc, Vec3 point);
