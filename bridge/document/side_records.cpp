/*
 * Supplies the working parts of several small document records: creation stamps for summary info,
 * saving a preview image, a typed value cell, ready-made exceptions and the check on entry names.
 * The pieces share no state. Within the value cell, ValueType decides which kinds SetValue
 * accepts, and ToString renders whatever value_ holds at that moment without consulting ValueType.
 * Failures in saving and in setting values are reported as CadException, while the name check just
 * answers false.
 */
#include "document/side_records.h"

#include <string>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "io/number_format.h"
#include "io/strings.h"

namespace ostrel::document {

CadSummaryInfo::CadSummaryInfo()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. A leap
    // second is reported as 60 and is held at 59 to stay within the minute.
    CreatedDate = CadDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                              local.tm_hour,        local.tm_min,     local.tm_sec < 60 ? local.tm_sec : 59,
                              0};
    // Copied rather than read from the clock again, so a new record has two equal stamps.
    ModifiedDate = CreatedDate;
}

namespace {

std::string previewCodeName(PreviewType code)
{
    switch (code) {
    case PreviewType::Unknown:
        return "Unknown";
    case PreviewType::Bmp:
        return "Bmp";
    case PreviewType::Wmf:
        return "Wmf";
    case PreviewType::Png:
        return "Png";
    }
    // Reached by a value outside the named cases, for example one cast from a number; the error
    // text then shows the number.
    return std::to_string(static_cast<int32_t>(code));
}

} // namespace

// Writes RawImage byte for byte; Code only decides whether saving is allowed. An existing file at
// path keeps its content until the final rename, so a failed write leaves it as it was. An empty
// image gives an empty file.
void DwgPreview::Save(const std::string &path) const
{
    if (Code != PreviewType::Bmp && Code != PreviewType::Wmf && Code != PreviewType::Png)
        throw CadException(ErrorKind::NotSupported,
                           "Preview with code " + previewCodeName(Code) + " not supported.");
    // Written beside the destination under an exclusive name, then renamed over it.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Stays in the destination's directory, since rename cannot cross file systems. With
        // process id 4242, "a.bmp" is first tried as "a.bmp.tmp4242_0", then "a.bmp.tmp4242_1".
        temp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a name already taken is worth another attempt; for other errors errno is kept for
        // the message below.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        throw CadException(ErrorKind::InvalidOperation,
                           "Could not write " + path + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < RawImage.size()) {
        // write may accept fewer bytes than asked, so each round continues from done.
        ssize_t n = ::write(fd, RawImage.data() + done, RawImage.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, otherwise the loop could spin without progress.
        if (n <= 0) {
            // Saved first because close and unlink may overwrite errno.
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw CadException(ErrorKind::InvalidOperation,
                               "Could not write " + path + ": " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    // close can report a delayed write error, in which case the rename is not attempted.
    if (::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw CadException(ErrorKind::InvalidOperation,
                           "Could not write " + path + ": " + std::strerror(err));
    }
}

// Stores value if its kind suits ValueType, otherwise throws and leaves value_ unchanged. Apart
// from the two point types nothing is converted: a Long refuses the double 3.0 and also an
// int64_t.
void CadValue::SetValue(const CadAnyValue &value)
{
    // Does not return, so the code after a failed check is never reached.
    auto refuse = [this] {
        throw CadException(ErrorKind::InvalidOperation, "A value of another kind than its value type " +
                                                             std::to_string(static_cast<int32_t>(ValueType)) + ".");
    };
    bool empty = std::holds_alternative<std::monostate>(value);
    switch (ValueType) {
    case CadValueType::Unknown:
        // An untyped cell takes anything, including the empty value.
        value_ = value;
        return;
    case CadValueType::Long:
        if (!std::holds_alternative<int32_t>(value)) refuse();
        break;
    case CadValueType::Double:
        if (!std::holds_alternative<double>(value)) refuse();
        break;
    case CadValueType::String:
    case CadValueType::General:
        if (!std::holds_alternative<std::string>(value)) refuse();
        break;
    case CadValueType::Date:
        if (!std::holds_alternative<CadDateTime>(value)) refuse();
        break;
    case CadValueType::Point2D:
        if (auto *v = std::get_if<math::XY>(&value)) {
            value_ = *v;
        } else if (auto *v3 = std::get_if<math::XYZ>(&value)) {
            // Extra coordinates are dropped: (1, 2, 3) is stored as (1, 2).
            value_ = math::XY(v3->X, v3->Y);
        } else if (auto *v4 = std::get_if<math::XYZM>(&value)) {
            value_ = math::XY(v4->X, v4->Y);
        } else {
            refuse();
        }
        return;
    case CadValueType::Point3D:
        if (auto *v = std::get_if<math::XY>(&value)) {
            // A flat point gets Z = 0, so (1, 2) is stored as (1, 2, 0).
            value_ = math::XYZ(v->X, v->Y, 0.0);
        } else if (auto *v3 = std::get_if<math::XYZ>(&value)) {
            value_ = *v3;
        } else if (auto *v4 = std::get_if<math::XYZM>(&value)) {
            value_ = math::XYZ(v4->X, v4->Y, v4->Z);
        } else {
            refuse();
        }
        return;
    case CadValueType::Handle: {
        auto *o = std::get_if<std::shared_ptr<CadObject>>(&value);
        // A null object pointer is refused like a wrong kind.
        if (!o || !*o) refuse();
        break;
    }
    default:
        refuse();
    }
    if (empty) refuse();
    value_ = value;
}

void CadValue::SetValue(const CadAnyValue &value, CadValueType type)
{
    // Must come first, as the other overload checks value against ValueType.
    ValueType = type;
    SetValue(value);
}

namespace {

std::string dateText(const CadDateTime &d)
{
    char buf[48];
    // Month first and zero-padded whatever the locale: 7 March 2024, 9:05 gives "03/07/2024
    // 09:05:00".
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.Month, d.Day, d.Year, d.Hour,
                  d.Minute, d.Second);
    return buf;
}

} // namespace

std::string CadValue::ToString() const
{
    // std::visit needs an overload for each alternative of the variant, so a kind added to
    // CadAnyValue needs one here too.
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return io::FormatDouble(v); }
        std::string operator()(const std::string &s) const { return s; }
        std::string operator()(const CadDateTime &d) const
        {
            return dateText(d);
        }
        std::string operator()(const math::XY &v) const { return v.ToString(); }
        std::string operator()(const math::XYZ &v) const { return v.ToString(); }
        std::string operator()(const math::XYZM &v) const { return v.ToString(); }
        std::string operator()(const std::shared_ptr<CadObject> &o) const
        {
            return o ? o->ToString() : std::string();
        }
        // A fixed text that does not depend on the bytes.
        std::string operator()(const std::vector<uint8_t> &) const { return "System.Byte[]"; }
    };
    return std::visit(Visitor{}, value_);
}

namespace CadErrors {

// Like its neighbours, builds the exception and returns it; throwing is left to the caller.
CadException NotSupported()
{
    return CadException(ErrorKind::NotSupported, "File version not recognized");
}

CadException NotSupported(ACadVersion version)
{
    return CadException(ErrorKind::NotSupported,
                        "File version not supported: " + CadUtils::GetNameFromVersion(version));
}

CadException Dwg(const std::string &message)
{
    return CadException(ErrorKind::FormatError, message);
}

CadException Dxf(int code, int64_t line)
{
    return CadException(ErrorKind::FormatError, "Invalid dxf code with value " +
                                                    std::to_string(code) + ", at line " +
                                                    std::to_string(line) + ".");
}

CadException Dxf(const std::string &message, int64_t line)
{
    return CadException(ErrorKind::FormatError,
                        message + ", at line " + std::to_string(line) + ".");
}

CadException Dxf(const std::string &message) { return CadException(ErrorKind::FormatError, message); }

} // namespace CadErrors

bool HasValidDxfName(std::string_view name, ACadVersion version)
{
    if (name.empty()) return false;
    // Counts UTF-16 units, not bytes: "é" counts once although UTF-8 uses two bytes for it.
    size_t length = io::Utf16Length(name);
    if (static_cast<int16_t>(version) <= static_cast<int16_t>(ACadVersion::AC1015) && length > 31)
        return false;
    if (length > 255) return false;
    // The search starts at the second character, so a leading asterisk passes: "*U1" is accepted,
    // "U*1" is not.
    if (name.find('*', 1) != std::string_view::npos) return false;
    return name.find_first_of("\\/:?\"<>|;,=`") == std::string_view::npos;
}

bool HasValidDxfName(const INamedCadObject &object, ACadVersion version)
{
    return HasValidDxfName(object.Name(), version);
}

} // namespace ostrel::document
