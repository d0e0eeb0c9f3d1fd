// Paper-space layout with its page setup, held by value in the Drawing.
#pragma once

#include <cstdint>

#include "model/entity.h"

constexpr int32_t kMaxLayouts = 64;

// One paper-space layout; a fixed record, copied whole.
struct LayoutRecord {
    char name[kNameSize];              // unique ignoring case; never "Model"
    char block_name[kNameSize];        // "*Paper_Space" or "*Paper_Space%u"
    char output_device[kNameSize];     // "None"
    char paper_name[kNameSize];        // "ISO_A4"
    char plot_style_table[kNameSize];  // .kvplot file name; empty = none
    char page_setup_name[kNameSize];
    char plot_view_name[kNameSize];
    double paper_width;                // mm
    double paper_height;               // mm
    double margin_left;
    double margin_bottom;
    double margin_right;
    double margin_top;
    double plot_origin_x;
    double plot_origin_y;
    double scale_paper_units;
    double scale_drawing_units;
    double window_min_x;
    double window_min_y;
    double window_max_x;
    double window_max_y;
    int32_t paper_units;               // 0 inches, 1 mm, 2 pixels
    int32_t rotation;                  // quarter turns 0..3
    int32_t plot_area;                 // 0 Display .. 5 Layout
    int32_t plot_flags;
    int32_t layout_flags;
    int32_t tab_order;
    int32_t shade_mode;
    int32_t shade_quality;
    int32_t shade_dpi;
    int32_t standard_scale_type;
    double standard_scale_factor;
    double paper_origin_x;
    double paper_origin_y;
    uint8_t display_lineweights;
    double display_lineweight_factor;
    uint64_t dxf_handle;               // LAYOUT object handle; 0 = none yet
};
