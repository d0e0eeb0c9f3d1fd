/*
 * Converts GUIDs between text and bytes, tells binary modeller data from text, and builds the
 * class record of surface entities. ToString and TryParse share one byte-order table, so text that
 * parses is written back with the same digits, in upper case and braces. Modeller data is told
 * apart by its leading bytes alone.
 */
#include "entities/modeler_geometry.h"

#include <algorithm>
#include <cstdio>

#include "io/cad_exception.h"

namespace ostrel::entities {

namespace {

// The -1 for a character that is no hex digit is what makes TryParse fail.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Byte order of the text: Data1 (4 bytes), Data2 and Data3 (2 each) little-endian, then 8.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace

// Bytes that start 78 56 34 12 print as 12345678, because the first text position takes Bytes[3].
std::string Guid::ToString() const
{
    std::string s = "{";
    char buf[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        std::snprintf(buf, sizeof buf, "%02X", Bytes[static_cast<size_t>(kTextOrder[i])]);
        s += buf;
    }
    return s + "}";
}

bool Guid::TryParse(const std::string &text, Guid &out)
{
    std::string t = text;
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    // 32 digits and 4 dashes make 36 characters, so this check keeps every later index within the
    // string.
    if (t.size() != 36) return false;
    Guid g;
    size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (t[pos] != '-') return false;
            ++pos;
        }
        const int hi = hexDigit(t[pos]), lo = hexDigit(t[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        g.Bytes[static_cast<size_t>(kTextOrder[i])] = static_cast<uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    // Written only on success; a failed parse leaves the caller's value alone.
    out = g;
    return true;
}

const std::string &ModelerGeometry::BinarySignature()
{
    static const std::string signature = "ACIS BinaryFile";
    return signature;
}

void ModelerGeometry::SetGuidText(const std::string &text)
{
    Guid g;
    if (!Guid::TryParse(text, g))
        throw CadException(ErrorKind::FormatError,
                           "Guid should contain 32 digits with 4 dashes "
                           "(xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
    guid_ = g;
}

bool ModelerGeometry::IsBinaryAcisData() const
{
    const std::string &sig = BinarySignature();
    // The size test must come first, or the comparison could read past the end of short data.
    if (!acisData_ || acisData_->size() < sig.size()) return false;
    return std::equal(sig.begin(), sig.end(), acisData_->begin());
}

std::optional<std::string> ModelerGeometry::GetAcisText() const
{
    // Empty data needs its own test: it does not count as binary and would otherwise come back as
    // an empty string.
    if (!acisData_ || acisData_->empty() || IsBinaryAcisData()) return std::nullopt;
    return std::string(acisData_->begin(), acisData_->end());
}

// The virtual calls fill in the derived kind's values: an ExtrudedSurface gets its own marker and
// name with proxy flags 0, a NurbSurface gets 4095.
std::shared_ptr<document::DxfClass> Surface::GetDxfClass() const
{
    auto c = std::make_shared<document::DxfClass>();
    c->ApplicationName = "ObjectDBX Classes";
    c->ClassNumber = 500;
    c->CppClassName = SubclassMarker();
    c->DwgVersion = static_cast<document::ACadVersion>(26);
    c->DxfName = ObjectName();
    c->SetIsAnEntity(true);
    c->MaintenanceVersion = 0;
    c->WasZombie = false;
    c->SetProxyFlags(surfaceProxyFlags());
    return c;
}

} // namespace ostrel::entities
