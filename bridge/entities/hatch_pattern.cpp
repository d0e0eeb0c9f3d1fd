/*
 * Reads and writes hatch pattern files and transforms patterns in memory. Loading turns the bytes
 * into UTF-8, then scans line by line: a header opens a pattern, and the lines after it join the
 * pattern opened last. The file holds degrees and offsets measured along and across each line,
 * while memory holds radians and offsets in pattern axes, so parsing rotates the offsets one way
 * and writing rotates them back. Malformed text ends the read with an exception, and no partial
 * list is returned.
 */
#include "entities/hatch_pattern.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "io/cad_exception.h"
#include "io/number_format.h"
#include "io/stream.h"
#include "io/strings.h"
#include "math/math_helper.h"
#include "math/matrix.h"

namespace ostrel::entities {

using math::XY;
using math::XYZ;

namespace {

constexpr double kPi = 3.141592653589793;

// Rotation leaves residues such as 6.1e-17 from cos(pi / 2), so both coordinates pass through
// FixZero before they are stored.
XY roundZero(double x, double y)
{
    return XY(math::MathHelper::FixZero(x), math::MathHelper::FixZero(y));
}

// ---- Reading -------------------------------------------------------------------------------

void appendUtf8(std::string &out, uint32_t c)
{
    // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so the replacement character
    // takes their place.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 shows the split: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give
        // 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of the file's bytes: UTF-8 unless a byte-order mark names UTF-16 or UTF-32.
std::string decodeText(const std::vector<uint8_t> &b)
{
    const size_t n = b.size();
    auto starts = [&](std::initializer_list<uint8_t> mark) {
        if (n < mark.size()) return false;
        size_t i = 0;
        for (uint8_t m : mark)
            if (b[i++] != m) return false;
        return true;
    };
    // The UTF-32 marks must be tested before the UTF-16 ones, because FF FE 00 00 also begins with
    // FF FE and would otherwise be taken for UTF-16.
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x00, 0x00, 0xFE, 0xFF})) {
        const bool little = b[0] == 0xFF;
        std::string out;
        for (size_t i = 4; i + 3 < n; i += 4) {
            const uint32_t c = little ? (uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 |
                                         uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24)
                                      : (uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 |
                                         uint32_t(b[i + 2]) << 8 | uint32_t(b[i + 3]));
            appendUtf8(out, c);
        }
        // One to three bytes left over form no character and become a single replacement
        // character. The matched mark guarantees n >= 4, so the subtraction cannot wrap.
        if ((n - 4) % 4 != 0) appendUtf8(out, 0xFFFD);
        return out;
    }
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        const bool little = b[0] == 0xFF;
        std::u16string units;
        units.reserve((n - 2) / 2);
        for (size_t i = 2; i + 1 < n; i += 2)
            units += little ? char16_t(b[i] | b[i + 1] << 8) : char16_t(b[i] << 8 | b[i + 1]);
        std::string out = io::Utf16ToUtf8(units);
        if ((n - 2) % 2 != 0) appendUtf8(out, 0xFFFD);
        return out;
    }
    // Without a mark nothing is skipped, and the bytes are passed on without being checked as
    // UTF-8.
    const size_t skip = starts({0xEF, 0xBB, 0xBF}) ? 3 : 0;
    return std::string(reinterpret_cast<const char *>(b.data()) + skip, n - skip);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lineLabel(size_t number) { return "line " + std::to_string(number); }

// Infinities and NaN are refused along with unreadable text, so they cannot reach the geometry;
// the message carries the line number.
double parseField(std::string_view field, size_t number)
{
    const std::optional<double> v = io::ParseDouble(field);
    if (!v || !std::isfinite(*v))
        throw CadException(ErrorKind::FormatError,
                           "Pattern file " + lineLabel(number) + ": \"" + std::string(trim(field)) +
                               "\" is not a number.");
    return *v;
}

// The fields are views into text, so nothing is copied while splitting. Each comma closes a field,
// so a trailing comma yields one more, empty field that still goes through parseField.
HatchPattern::Line parseLine(std::string_view text, size_t number)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (fields.size() < 5)
        throw CadException(ErrorKind::IndexOutOfRange,
                           "Pattern file " + lineLabel(number) +
                               ": a pattern line needs at least five fields (angle, base X, "
                               "base Y, shift, offset).");
    HatchPattern::Line line;
    // Degrees in the file become radians here: 45 turns into about 0.785.
    const double a = parseField(fields[0], number) * kPi / 180;
    line.SetAngle(a);
    line.SetBasePoint(XY(parseField(fields[1], number), parseField(fields[2], number)));
    const double dx = parseField(fields[3], number);
    const double dy = parseField(fields[4], number);
    const double c = std::cos(a), s = std::sin(a);
    // Rotates the shift along the line and the distance across it into pattern axes. At 90
    // degrees, shift 0 and offset 0.125 become about (-0.125, 0).
    line.SetOffset(XY(dx * c - dy * s, dx * s + dy * c));
    // With exactly five fields the loop does not run and the line has no dash lengths.
    for (size_t i = 5; i < fields.size(); ++i)
        line.DashLengths().push_back(parseField(fields[i], number));
    return line;
}

} // namespace

// ---- Lines ---------------------------------------------------------------------------------

XY HatchPattern::Line::Direction() const { return XY(std::cos(angle_), std::sin(angle_)); }

// Projects the offset onto the line's normal, undoing the rotation in parseLine: at 90 degrees,
// (-0.125, 0) gives 0.125 again.
double HatchPattern::Line::LineOffset() const
{
    return -std::sin(angle_) * offset_.X + std::cos(angle_) * offset_.Y;
}

// The matching projection onto the line's direction; for the same example it gives 0.
double HatchPattern::Line::Shift() const
{
    return std::cos(angle_) * offset_.X + std::sin(angle_) * offset_.Y;
}

// ---- Update --------------------------------------------------------------------------------

void HatchPattern::Update(const XY &translation, double rotation, double scale)
{
    using math::Matrix4;
    const Matrix4 m = Matrix4::Multiply(
        Matrix4::Multiply(Matrix4::CreateTranslation(translation.X, translation.Y, 0),
                          Matrix4::CreateScale(scale)),
        Matrix4::CreateFromAxisAngle(XYZ::AxisZ, rotation));
    for (Line &line : lines_) {
        // The rotation is in radians and adds to the current angle without wrapping, so repeated
        // updates accumulate.
        line.SetAngle(line.Angle() + rotation);
        const XY b = line.BasePoint();
        const XYZ p = m * XYZ(b.X, b.Y, 0);
        line.SetBasePoint(roundZero(p.X, p.Y));
        const XY o = line.Offset();
        // An offset is a displacement between neighbouring lines, not a position, so only the four
        // rotation and scale entries are used. Adding the translation would change the line
        // spacing.
        line.SetOffset(roundZero(m.M00 * o.X + m.M10 * o.Y, m.M01 * o.X + m.M11 * o.Y));
        for (double &d : line.DashLengths()) d *= scale;
    }
}

// ---- Files ---------------------------------------------------------------------------------

std::vector<HatchPattern> HatchPattern::ReadPatterns(const std::vector<uint8_t> &bytes)
{
    const std::string text = decodeText(bytes);
    std::vector<HatchPattern> out;
    size_t number = 0;
    size_t start = 0;
    // The bound includes text.size(), so text ending in a newline gets one last empty line, which
    // is skipped. When no newline is left, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Counted before blank and comment lines are skipped, so reported numbers match the file,
        // starting at 1.
        ++number;
        // Trimming also drops the carriage return of CRLF files.
        const std::string_view line = trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '*') {
            const size_t comma = line.find(',');
            if (comma == std::string_view::npos)
                throw CadException(ErrorKind::ArgumentOutOfRange,
                                   "Pattern file " + lineLabel(number) + ": the header \"" +
                                       std::string(line) +
                                       "\" has no \",\" between name and description.");
            // Only the first comma separates: "*A,b,c" gives the name "A" and the description
            // "b,c".
            HatchPattern pattern(std::string(line.substr(1, comma - 1)));
            pattern.SetDescription(std::string(trim(line.substr(comma + 1))));
            out.push_back(std::move(pattern));
            continue;
        }
        // out.back() on an empty vector is undefined, so a line without a header has to be refused
        // first.
        if (out.empty())
            throw CadException(ErrorKind::FormatError,
                               "Pattern file " + lineLabel(number) +
                                   ": a pattern line comes before the first \"*\" header.");
        out.back().Lines().push_back(parseLine(line, number));
    }
    return out;
}

std::vector<HatchPattern> HatchPattern::LoadFrom(const std::string &path)
{
    std::vector<uint8_t> bytes;
    {
        io::FileStream file(path, io::FileMode::Open, io::FileAccess::Read);
        uint8_t buffer[65536];
        while (true) {
            const size_t n = file.Read(buffer, sizeof buffer);
            if (n == 0) break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
    }
    // The inner block has ended, so the stream is already destroyed when parsing starts and may
    // throw.
    return ReadPatterns(bytes);
}

std::string HatchPattern::WritePatterns(const std::vector<HatchPattern> &patterns)
{
    std::string out;
    for (const HatchPattern &pattern : patterns) {
        out += '*';
        out += pattern.Name();
        // The comma stays without a description, so that the header reads back.
        out += ',';
        out += pattern.Description();
        out += '\n';
        for (const Line &line : pattern.Lines()) {
            // Back to degrees, as parseLine expects; Shift and LineOffset below likewise return
            // the offset to the line's own axes.
            io::AppendDouble(out, line.Angle() * 180 / kPi);
            out += ',';
            io::AppendDouble(out, line.BasePoint().X);
            out += ',';
            io::AppendDouble(out, line.BasePoint().Y);
            out += ',';
            io::AppendDouble(out, line.Shift());
            out += ',';
            io::AppendDouble(out, line.LineOffset());
            for (double d : line.DashLengths()) {
                out += ',';
                io::AppendDouble(out, d);
            }
            out += '\n';
        }
    }
    return out;
}

void HatchPattern::SavePatterns(const std::string &path, const std::vector<HatchPattern> &patterns)
{
    // The text is complete before any file is created, so a failure while building it leaves the
    // disk untouched.
    const std::string text = WritePatterns(patterns);
    auto fail = [&path](int err) {
        throw CadException(ErrorKind::InvalidOperation,
                           "Could not write file '" + path + "': " + std::strerror(err));
    };
    // Written beside the destination under an exclusive name, then renamed over it.
    std::string temp;
    int fd = -1;
    // O_EXCL makes open fail if the name exists, and only that error moves on to the next number.
    // Others, such as a missing directory, would recur, so they end the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) fail(errno);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in. The value is saved first
            // because close and unlink may overwrite errno.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temp.c_str());
            fail(err);
        }
        // write may accept fewer bytes than asked, so the loop continues from the new position.
        done += static_cast<size_t>(n);
    }
    // The destination is replaced only after close succeeds, since close can still report a write
    // error. If either step fails, the temporary file is removed and the old destination stays.
    if (::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        fail(err);
    }
}

} // namespace ostrel::entities
