// The block records of the standard dimension arrowheads. Each is drawn once in a unit frame:
// the tip at the origin, pointing along +X, the tail reaching to x = -1, so that a dimension
// inserts it at the end of its line, turned to the line and scaled by the arrow size.
#pragma once

#include <memory>

#include "document/block_record.h"

namespace ostrel::entities {

class DimensionArrowhead {
public:
    DimensionArrowhead() = delete;

    static constexpr const char *ArchitecturalTickName = "_ArchTick";
    static constexpr const char *BoxBlankName = "_BoxBlank";
    static constexpr const char *BoxFilledName = "_BoxFilled";
    static constexpr const char *ClosedName = "_Closed";
    static constexpr const char *ClosedBlankName = "_ClosedBlank";
    static constexpr const char *DatumBlankName = "_DatumBlank";
    static constexpr const char *DatumFilledName = "_DatumFilled";
    static constexpr const char *DotName = "_Dot";
    static constexpr const char *DotBlankName = "_DotBlank";
    static constexpr const char *DotSmallName = "_DotSmall";
    static constexpr const char *DotSmallBlankName = "_DotSmallBlank";
    static constexpr const char *IntegralName = "_Integral";
    static constexpr const char *NoneName = "_None";
    static constexpr const char *ObliqueName = "_Oblique";
    static constexpr const char *OpenName = "_Open";
    static constexpr const char *Open30Name = "_Open30";
    static constexpr const char *Open90Name = "_Open90";
    static constexpr const char *OriginIndicatorName = "_Origin";
    static constexpr const char *OriginIndicator2Name = "_Origin2";

    // Each call gives a new record that belongs to no document. Every entity is on a layer
    // "0" with line type, colour and line weight ByBlock, so it takes those of the insert
    // that shows it.
    static std::shared_ptr<document::BlockRecord> ArchitecturalTick();
    static std::shared_ptr<document::BlockRecord> BoxBlank();
    static std::shared_ptr<document::BlockRecord> BoxFilled();
    static std::shared_ptr<document::BlockRecord> Closed();
    static std::shared_ptr<document::BlockRecord> ClosedBlank();
    static std::shared_ptr<document::BlockRecord> DatumFilled();
    // The record named "_DatumBlank".
    static std::shared_ptr<document::BlockRecord> DatumTriangle();
    static std::shared_ptr<document::BlockRecord> Dot();
    static std::shared_ptr<document::BlockRecord> DotBlank();
    static std::shared_ptr<document::BlockRecord> DotSmall();
    static std::shared_ptr<document::BlockRecord> DotSmallBlank();
    static std::shared_ptr<document::BlockRecord> Integral();
    // An empty record.
    static std::shared_ptr<document::BlockRecord> None();
    static std::shared_ptr<document::BlockRecord> Oblique();
    static std::shared_ptr<document::BlockRecord> Open();
    static std::shared_ptr<document::BlockRecord> Open30();
    static std::shared_ptr<document::BlockRecord> Open90();
    static std::shared_ptr<document::BlockRecord> OriginIndicator();
    static std::shared_ptr<document::BlockRecord> OriginIndicator2();
};

} // namespace ostrel::entities
