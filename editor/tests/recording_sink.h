// A RenderSink that records what is drawn into it, for tests.
#pragma once

#include <string>
#include <vector>

#include "model/entity.h"
#include "model/geometry.h"
#include "model/render_sink.h"

// Captures what is drawn into a render sink so that a test can check it afterwards. The
// constructor stores the recorder's own address in sink.user, and each callback casts that pointer
// back and appends one record, so the vectors keep the order of the calls. Text, name and style
// are copied into std::string, so a record stays readable after its entity has gone.
struct RecordedSegment {
    int32_t colour;
    uint8_t selected;
    uint64_t index;
    Vec3 a, b;
};

struct RecordedTriangle {
    int32_t colour;
    uint8_t selected;
    Vec3 a, b, c;
};

struct RecordedText {
    int32_t colour;
    uint8_t selected;
    uint64_t index;
    std::string text, name, style;
    Vec3 p0, p1, p2;
    double height;
    Xform xform;
};

struct RecordingSink {
    RenderSink sink{};
    std::vector<RecordedSegment> segments;
    std::vector<RecordedTriangle> triangles;
    std::vector<RecordedText> texts;

    // with_text / with_triangles choose which callbacks the sink offers.
    explicit RecordingSink(bool with_text = true, bool with_triangles = true) {
        sink.user = this;
        sink.pixels_per_unit = 1;
        sink.on_segment = [](int32_t c, uint8_t s, uint64_t i, void *u, Vec3 a, Vec3 b) {
            static_cast<RecordingSink *>(u)->segments.push_back({c, s, i, a, b});
        };
        // Leaving this callback out lets a test see what drawing code does with a sink that takes
        // no filled triangles.
        if (with_triangles)
            sink.on_fill_triangle = [](int32_t c, uint8_t s, void *u, Vec3 a, Vec3 b, Vec3 d) {
                static_cast<RecordingSink *>(u)->triangles.push_back({c, s, a, b, d});
            };
        if (with_text)
            sink.on_text = [](const EntityRecord *e, int32_t c, uint8_t s, uint64_t i, void *u, Xform x) {
                static_cast<RecordingSink *>(u)->texts.push_back(
                    {c, s, i, (const char *)e->text, (const char *)e->name, (const char *)e->style, e->p0, e->p1, e->p2, e->text_height, x});
            };
    }
    // A copied sink.user would still point at the source object, and drawing through the copy
    // would record there.
    RecordingSink(const RecordingSink &) = delete;
    RecordingSink &operator=(const RecordingSink &) = delete;
};
