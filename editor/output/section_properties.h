// The results of one section measurement of a closed planar area.
#pragma once

// Sixteen values in the UCS given to the computation; lengths in drawing units.
struct SectionProperties {
    double area;
    double perimeter;
    double xc, yc, zc;
    double ix, iy, ixy;
    double ix0, iy0, ixy0;
    double i1, i2;
    double axis1_angle;
    double w_top, w_bottom;
};
