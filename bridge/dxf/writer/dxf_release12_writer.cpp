/*
 * Tells by ranges which group codes an AC1009 file may carry: 62 passes, 100 and 330 fail.
 */
#include "dxf/writer/dxf_release12_writer.h"

namespace ostrel::dxf {

bool IsRelease12Code(int code)
{
    return (code >= 0 && code < 90) || (code >= 140 && code < 150) ||
           (code >= 170 && code < 180) || code == 105 || (code >= 210 && code < 240) || code == 999 ||
           (code >= 1000 && code <= 1071);
}

} // namespace ostrel::dxf
