#include "io/templates/cad_ole2frame_template.h"

#include <cstring>

namespace ostrel::io {

namespace {

// Little-endian reads over the payload; running past its end fails.
class PayloadReader {
public:
    explicit PayloadReader(const std::vector<uint8_t> &data) : data_(data) {}

    void Skip(size_t n) { take(n); }
    double Double()
    {
        uint64_t bits = Int64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    uint64_t Int64()
    {
        const uint8_t *p = take(8);
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    }
    math::XYZ Point()
    {
        double x = Double(), y = Double(), z = Double();
        return {x, y, z};
    }
    std::vector<uint8_t> Bytes(size_t n)
    {
        const uint8_t *p = take(n);
        return std::vector<uint8_t>(p, p + n);
    }

private:
    const uint8_t *take(size_t n)
    {
        if (n > data_.size() - pos_) throw CadException(ErrorKind::EndOfStream, "Unable to read beyond the end of the stream.");
        const uint8_t *p = data_.data() + pos_;
        pos_ += n;
        return p;
    }
    const std::vector<uint8_t> &data_;
    size_t pos_ = 0;
};

} // namespace

void CadOle2FrameTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto frame = Typed();
    if (!Chunks.empty()) {
        std::vector<uint8_t> joined;
        for (const auto &chunk : Chunks) joined.insert(joined.end(), chunk.begin(), chunk.end());
        frame->SetBinaryData(std::move(joined));
    }
    const auto &data = frame->BinaryData();
    if (!data || data->empty()) return;

    try {
        PayloadReader reader(*data);
        reader.Skip(2);
        frame->SetUpperLeftCorner(reader.Point());
        reader.Skip(24);
        frame->SetLowerRightCorner(reader.Point());
        reader.Skip(24 + 4 + 32 + 2 + 8);
        auto length = static_cast<int32_t>(static_cast<uint32_t>(reader.Int64()));
        if (length < 0) throw CadException(ErrorKind::ArgumentOutOfRange, "Negative OLE data length.");
        frame->SetOleData(reader.Bytes(static_cast<size_t>(length)));
    } catch (const CadException &) {
        builder.Notify("Error reading OLE2 Frame data for handle " + std::to_string(frame->Handle()),
                       NotificationType::Warning);
    }
}

} // namespace ostrel::io
