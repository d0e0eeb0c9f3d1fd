// Animation forms: a module's deformed shape shown in the view without touching the drawing.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/geometry.h"

struct Document;
struct FormInstance;
struct Value;

// What a frame's temporary view puts aside: the drawing record (its lists shared), the
// temporary arrays, the view mode, the gpu_surfaces option and the document's analysis view
// mask and module overlay stamp.
struct AnimationFrameSave {
    Drawing drawing;
    EntityList view;  // the list shown in the frame (kept by the frames, not owned here)
    uint64_t drawing_count;  // records of the drawing at the front of the view
    LayerRecord *layers;
    Vertex4 *corners;
    int32_t view_mode;
    uint8_t gpu_surfaces;
    uint64_t overlay_stamp;
    int32_t analysis_mask;
    uint8_t analysis_mask_set, registered;
    uint8_t valid;
};

// Rotation about a unit axis (Rodrigues).
Vec3 vec3_rotate_axis(Vec3 v, double angle, Vec3 axis);
// Turns a shown form into an animation of the description; 100 (form unchanged) when it breaks a rule.
int32_t form_animation_set(FormInstance *form, const Value *description);
// The phase 0..1 at a time in milliseconds (the first call starts the clock).
double form_animation_phase(FormInstance *form, uint64_t now_ms);
// Swaps the animated geometry into the document's drawing for one render; false (nothing
// changed) when the arrays cannot be had.
bool animation_view_build(Document *doc, const FormInstance *form, AnimationFrameSave *save);
// Gives back the arrays and the view the frames keep (when no animation is shown any more).
void animation_buffers_release();
// Puts the drawing, view mode and option back and frees the temporary arrays.
void animation_frame_restore(Document *doc, AnimationFrameSave *save);
