// The record shared by text styles and dimension styles, and its defaults.
#pragma once

#include <cstdint>

#include "model/entity.h"

constexpr int32_t kMaxStyles = 64;  // text styles and dimension styles, each table

// Arrowhead kinds of dimension lines and leaders.
enum DimArrowKind : int32_t {
    DIM_ARROW_OPEN = 0,
    DIM_ARROW_DOT = 1,
    DIM_ARROW_TICK = 2,
    DIM_ARROW_CLOSED_FILLED = 3,
    DIM_ARROW_DOT_FILLED = 4,
    DIM_ARROW_CLOSED = 5,
};

// One text style or dimension style; a text style uses name, font_file, text_height, width_factor.
struct StyleRecord {
    char name[kNameSize];
    char font_file[kNameSize];          // DIMTXSTY: CXF font file in the fonts folder
    double text_height;                 // DIMTXT
    double width_factor;
    double size;                        // DIMASZ: arrow size and base of the text height
    int32_t decimals;                   // DIMDEC
    int32_t arrow_kind;                 // DIMBLK (DimArrowKind)
    double text_ratio;                  // text height = size x text_ratio
    double ext_offset;                  // DIMEXO
    double ext_beyond;                  // DIMEXE
    double baseline_spacing;            // DIMDLI
    double text_gap;                    // DIMGAP
    double overall_scale;               // DIMSCALE
    double measure_scale;               // DIMLFAC
    double dimline_extension;           // DIMDLE
    double round_off;                   // DIMRND
    double alt_factor;                  // DIMALTF
    double tol_plus;                    // DIMTP
    double tol_minus;                   // DIMTM
    double tol_text_factor;             // DIMTFAC
    int32_t angle_unit;                 // DIMAUNIT
    int32_t angle_decimals;             // DIMADEC (-1 = decimals)
    int32_t arc_symbol;                 // DIMARCSYM
    int32_t leader_arrow_kind;          // DIMLDRBLK (-1 = none set)
    double centre_mark;                 // DIMCEN
    int32_t linear_unit;                // DIMUNIT
    int32_t zero_suppress;              // DIMZIN
    int32_t alt_decimals;               // DIMALTD
    int32_t dimline_colour;             // DIMCLRD
    int32_t extline_colour;             // DIMCLRE
    int32_t text_colour;                // DIMCLRT
    uint8_t text_above;                 // DIMTAD
    uint8_t text_inside_horizontal;     // DIMTIH
    uint8_t text_outside_horizontal;    // DIMTOH
    uint8_t suppress_dimline1;          // DIMSD1
    uint8_t suppress_dimline2;          // DIMSD2
    uint8_t suppress_extline1;          // DIMSE1
    uint8_t suppress_extline2;          // DIMSE2
    uint8_t force_line_inside;          // DIMTOFL
    uint8_t alt_units;                  // DIMALT
    uint8_t tolerances;                 // DIMTOL
    uint8_t limits;                     // DIMLIM
    char post_template[kNameSize];      // DIMPOST
    char alt_post_template[kNameSize];  // DIMAPOST
};

// Clears the record and sets the dimension-style defaults ("STANDARD", "Standard.cxf", ...).
void style_defaults(StyleRecord *style);
