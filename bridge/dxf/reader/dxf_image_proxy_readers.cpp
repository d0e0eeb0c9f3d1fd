// IMAGE and WIPEOUT with their clip boundary, PDFUNDERLAY, OLE2FRAME with its binary chunks and
// ACAD_PROXY_ENTITY with its graphics, binary and string data.
#include <memory>
#include <string>

#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "dxf/reader/dxf_entity_readers.h"
#include "entities/ole2_frame.h"
#include "entities/proxy_entity.h"
#include "entities/raster_image.h"
#include "entities/underlay.h"
#include "entities/wipeout.h"
#include "io/stream.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_ole2frame_template.h"
#include "io/templates/cad_underlay_template.h"

namespace ostrel::dxf {

namespace {

using document::DxfMap;

// The run of binary chunks of `code` after a byte-count group; null for a count of 0. The group
// after the chunks is left current (lockPointer).
std::shared_ptr<io::MemoryStream> readByteEntries(DxfSectionReaderBase &base, int code)
{
    // The reader stands on the count group when this is called. A count of 0 returns before
    // lockPointer is set, so the record loop then advances past the count group as usual.
    auto &reader = base.Reader();
    if (reader.ValueAsInt() == 0) return nullptr;
    auto stream = std::make_shared<io::MemoryStream>();
    // The count is only tested against zero. How much is read depends on the run of groups
    // carrying `code`, and the loop ends at the first group with another code.
    reader.ExpectedCode(code);
    while (reader.Code() == code) {
        if (const std::vector<uint8_t> *chunk = reader.ValueAsBinaryChunk(); chunk && !chunk->empty())
            stream->Write(chunk->data(), chunk->size());
        reader.ReadNext();
    }
    // The loop has already stepped onto the group after the last chunk. Without the lock the
    // record loop would advance once more and that group would be lost.
    base.lockPointer = true;
    return stream;
}

} // namespace

std::shared_ptr<io::CadEntityTemplate> NewRasterImageTemplate()
{
    // RasterImage and Wipeout share one template type and one read function. What sets them apart
    // during reading is the entity created here, whose SubclassMarker() selects the class map.
    return std::make_shared<io::CadWipeoutBaseTemplate>(std::make_shared<entities::RasterImage>());
}
std::shared_ptr<io::CadEntityTemplate> NewWipeoutTemplate()
{
    return std::make_shared<io::CadWipeoutBaseTemplate>(std::make_shared<entities::Wipeout>());
}
std::shared_ptr<io::CadEntityTemplate> NewPdfUnderlayTemplate()
{
    // ReadUnderlayEntity casts to exactly this template instantiation and to the matching
    // UnderlayEntity, so the entity made here and the definition type must be changed together
    // with those casts.
    return std::make_shared<io::CadUnderlayTemplate<document::PdfUnderlayDefinition>>(
        std::make_shared<entities::PdfUnderlay>());
}
std::shared_ptr<io::CadEntityTemplate> NewOle2FrameTemplate() { return std::make_shared<io::CadOle2FrameTemplate>(); }
std::shared_ptr<io::CadEntityTemplate> NewProxyEntityTemplate()
{
    return std::make_shared<io::CadProxyEntityTemplate>();
}

// Serves both entities built on CadWipeoutBase. The clip boundary is consumed whole inside one
// call, while the two handles are parked on the template and everything else goes through the
// class map.
bool ReadWipeoutBase(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view subclass)
{
    auto &reader = base.Reader();
    auto &wipeout = static_cast<io::CadWipeoutBaseTemplate &>(tmpl);
    auto &entity = static_cast<entities::CadWipeoutBase &>(*tmpl.CadObject);
    switch (reader.Code()) {
    case 71: return true;
    case 91: {
        const int32_t count = reader.ValueAsInt();
        // Vertices are taken by position, two groups each, without looking at their codes.
        // ReadNext comes before each value because the reader still stands on the count group, so
        // a count of 5 consumes ten groups.
        for (int32_t i = 0; i < count; ++i) {
            reader.ReadNext();
            const double x = reader.ValueAsDouble();
            reader.ReadNext();
            const double y = reader.ValueAsDouble();
            entity.ClipBoundaryVertices().push_back({x, y});
        }
        // A polygon is stored closed, its first vertex repeated at the end; the entity holds it open.
        auto &vertices = entity.ClipBoundaryVertices();
        // A closed square arrives as five vertices and is kept as four. The size test leaves
        // shorter lists alone: a closed triangle has four entries and becomes three, whereas a
        // boundary given by two corners is never shortened.
        if (vertices.size() > 3 && vertices.back() == vertices.front()) vertices.pop_back();
        // The group after the vertices is offered again, as if it had just come.
        reader.ReadNext();
        if (reader.Code() == 0) return true;
        // The group just fetched has not been looked at yet, so it goes through the same switch.
        // Returning without this call would let the record loop advance over it unread.
        return ReadWipeoutBase(base, tmpl, map, subclass);
    }
    case 340: wipeout.ImgDefHandle = reader.ValueAsHandle(); return true;
    case 360: wipeout.ImgReactorHandle = reader.ValueAsHandle(); return true;
    // The marker comes from the entity rather than from a fixed string, because images and
    // wipeouts keep their properties under different subclasses.
    default: return base.tryAssignCurrentValue(entity, RequireSubClass(map, entity.SubclassMarker()));
    }
}

bool ReadUnderlayEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &underlay = static_cast<entities::UnderlayEntity<document::PdfUnderlayDefinition> &>(*tmpl.CadObject);
    switch (reader.Code()) {
    case 340:
        static_cast<io::CadUnderlayTemplate<document::PdfUnderlayDefinition> &>(tmpl).DefinitionHandle =
            reader.ValueAsHandle();
        // Each 11 opens a new vertex with Y at 0 and the following 21 completes the latest one.
        // The groups 11=2, 21=5, 11=7, 21=9 therefore give (2,5) and (7,9).
        return true;
    // The clip boundary: one 11/21 pair per vertex, without a count.
    case 11: underlay.ClipBoundaryVertices().push_back({reader.ValueAsDouble(), 0}); return true;
    case 21:
        // back() on an empty vector is undefined, so a 21 without a vertex is reported and
        // dropped. It still counts as handled and does not reach the class map.
        if (underlay.ClipBoundaryVertices().empty()) {
            base.notify("Group 21 of an underlay comes before its clip boundary vertex.",
                        io::NotificationType::Warning);
            return true;
        }
        underlay.ClipBoundaryVertices().back().Y = reader.ValueAsDouble();
        return true;
    default: break;
    }
    return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, tmpl.CadObject->SubclassMarker()));
}

bool ReadOle2Frame(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    switch (reader.Code()) {
    case 310: {
        const std::vector<uint8_t> *chunk = reader.ValueAsBinaryChunk();
        // Each 310 group adds one entry, an empty one if the reader has no chunk for it, so the
        // entries stay in step with the groups in the file. Nothing is joined here.
        static_cast<io::CadOle2FrameTemplate &>(tmpl).Chunks.push_back(chunk ? *chunk : std::vector<uint8_t>{});
        return true;
    }
    // These groups are accepted without being stored, which keeps them away from the class map
    // below.
    case 1:
    case 73:
    case 90: return true;
    default: return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbOle2Frame"));
    }
}

// The count groups 160, 161 and 162 each swallow the chunks that follow them. That is how the 310
// chunks of the graphics and those of the binary data, which share a code, end up in different
// places.
bool ReadProxyEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &proxyTemplate = static_cast<io::CadProxyEntityTemplate &>(tmpl);
    auto &proxy = static_cast<entities::ProxyEntity &>(*tmpl.CadObject);
    switch (reader.Code()) {
    case 91: {
        const int16_t number = reader.ValueAsShort();
        std::shared_ptr<document::DxfClass> dxfClass;
        // An unknown class number is not fatal: the proxy is read on without a class from this
        // group, and a warning is sent. The classes must be in the document before the entity is
        // read for the lookup to succeed.
        if (base.Builder().DocumentToBuild().Classes().TryGetByClassNumber(number, dxfClass))
            proxy.SetDxfClass(dxfClass);
        else
            base.notify("DxfClass with class number " + std::to_string(number) + " not found.",
                        io::NotificationType::Warning);
        return true;
    }
    case 94: return true;
    case 160:
        // Graphics are copied to the template only if there are any, so a count of 0 leaves
        // ProxyGraphics as it was. The two cases below pass the null on to the proxy instead.
        if (auto graphics = readByteEntries(base, 310)) proxyTemplate.ProxyGraphics = graphics->ToArray();
        return true;
    case 161: proxy.SetBinaryData(readByteEntries(base, 310)); return true;
    case 162: proxy.SetStringData(readByteEntries(base, 311)); return true;
    case 330:
        // The first 330 is the owner, as in any entity record; the later ones are references.
        if (!tmpl.OwnerHandle) {
            tmpl.OwnerHandle = reader.ValueAsHandle();
            return true;
        }
        proxyTemplate.ReferencedObjectHandles.push_back(reader.ValueAsHandle());
        return true;
    case 340:
    case 350:
    // All references go into one list in file order, together with the later 330 handles. Which of
    // the codes a handle came under is not recorded.
    case 360: proxyTemplate.ReferencedObjectHandles.push_back(reader.ValueAsHandle()); return true;
    default: return base.tryAssignCurrentValue(proxy, RequireSubClass(map, "AcDbProxyEntity"));
    }
}

} // namespace ostrel::dxf
