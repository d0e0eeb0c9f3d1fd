// Stand-ins for model services whose owners have not landed yet.
#include "model/geometry.h"

#include <cmath>

// View basis of the preset and packed view codes; custom codes fall back to the plan view
// until the custom view table exists.
void view_basis(int32_t view_code, Vec3 *right, Vec3 *up, Vec3 *direction)
{
    double az = 0, el = 90;
    switch (view_code) {
    case 0: az = 0; el = 90; break;
    case 1: az = -45; el = 35.26438968275467; break;
    case 2: az = 0; el = 0; break;
    case 3: az = 90; el = 0; break;
    default:
        if (view_code >= 4) {
            int32_t n = view_code - 4;
            az = (n / 18001) / 100.0;
            el = (n % 18001) / 100.0 - 90.0;
        }
        break;
    }
    double a = az * 3.14159265358979323846 / 180.0, e = el * 3.14159265358979323846 / 180.0;
    *right = Vec3{std::cos(a), std::sin(a), 0};
    *up = Vec3{-std::sin(a) * std::sin(e), std::cos(a) * std::sin(e), std::cos(e)};
    *direction = vec3_cross(*right, *up);
}
