#include "io/templates/cad_mline_template.h"

#include "document/mline_style.h"

namespace ostrel::io {

bool CadMLineTemplate::TryReadVertex(int code, double value)
{
    auto &vertices = Typed()->Vertices();
    using Vertex = entities::MLine::Vertex;
    // Codes before the first vertex have nowhere to go: taken and dropped.
    auto withVertex = [&](auto apply) {
        if (vertex_) apply(vertices[*vertex_]);
        return true;
    };
    auto setAxis = [](math::XYZ p, int axis, double v) {
        (axis == 0 ? p.X : axis == 1 ? p.Y : p.Z) = v;
        return p;
    };
    switch (code) {
    case 11:
        vertices.emplace_back();
        vertex_ = vertices.size() - 1;
        vertices.back().SetPosition(setAxis(vertices.back().Position(), 0, value));
        return true;
    case 21:
    case 31:
        return withVertex([&](Vertex &v) { v.SetPosition(setAxis(v.Position(), code / 10 - 1, value)); });
    case 12:
    case 22:
    case 32:
        return withVertex([&](Vertex &v) { v.SetDirection(setAxis(v.Direction(), code / 10 - 1, value)); });
    case 13:
    case 23:
    case 33:
        return withVertex([&](Vertex &v) { v.SetMiter(setAxis(v.Miter(), code / 10 - 1, value)); });
    case 74:
        return withVertex([&](Vertex &v) {
            v.Segments().emplace_back();
            segment_ = std::make_pair(*vertex_, v.Segments().size() - 1);
        });
    case 41:
    case 42:
        if (segment_) {
            auto &segment = vertices[segment_->first].Segments()[segment_->second];
            (code == 41 ? segment.Parameters() : segment.AreaFillParameters()).push_back(value);
        }
        return true;
    case 75: return true;
    default: return false;
    }
}

void CadMLineTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    std::shared_ptr<document::MLineStyle> style;
    if (builder.TryGetCadObject(MLineStyleHandle, style)) Typed()->SetStyle(style);
}

} // namespace ostrel::io
