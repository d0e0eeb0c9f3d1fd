/*
 * Holds the range-checked setters of the page setup. Each tests its argument before storing it, so
 * a rejected value throws and leaves the old one in place.
 */
#include "document/plot_settings.h"

#include "io/cad_exception.h"

namespace ostrel::document {

namespace {

CadException outOfRange(const char *parameter, const std::string &message)
{
    return CadException(ErrorKind::ArgumentOutOfRange, message, parameter);
}

} // namespace

void PlotSettings::SetNumeratorScale(double v)
{
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, whereas a test
    // for v <= 0 would let it through.
    if (!(v > 0)) throw outOfRange("NumeratorScale", "Value must be greater than zero");
    numeratorScale_ = v;
}

void PlotSettings::SetDenominatorScale(double v)
{
    // This keeps the divisor of PrintScale from being zero.
    if (!(v > 0)) throw outOfRange("DenominatorScale", "Value must be greater than zero");
    denominatorScale_ = v;
}

void PlotSettings::SetShadePlotDPI(int16_t v)
{
    if (v < 100)
        throw outOfRange("value", "The valid shade plot DPI values range from 100 to 23767.");
    shadePlotDPI_ = v;
}

} // namespace ostrel::document
