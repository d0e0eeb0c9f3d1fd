// The nine symbol tables of a document and the viewport entity control of old DWG files.
#pragma once

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/dimension_style.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/table.h"
#include "document/text_style.h"
#include "document/ucs.h"
#include "document/view.h"
#include "document/vport.h"

namespace ostrel::document {

// Declares a concrete table: its object name and type, its document slot, its message name,
// a constructor without arguments and Create (document), which makes the table the
// document's own and registers it.
#define OSTREL_TABLE_CLASS(Class, Record, Name, Type, Kind)                                   \
public:                                                                                        \
    Class() = default;                                                                         \
    static std::shared_ptr<Class> Create(CadDocument &document);                               \
    std::string ObjectName() const override { return Name; }                                   \
    ObjectType GetObjectType() const override { return ObjectType::Type; }                     \
    std::string QualifiedName() const override                                                 \
    {                                                                                          \
        return "Ostrel.Tables.Collections." #Class;                                            \
    }                                                                                          \
    DocumentTable TableKind() const override { return DocumentTable::Kind; }                   \
    std::shared_ptr<CadObject> Clone() const override;

// GetDefaultEntry looks its record up by name at each call and keeps no pointer, so it follows
// whatever the table holds under AppId::DefaultName at that time.
class AppIdsTable : public Table<AppId> {
    // The macro body opens with "public:" and leaves that access in force, so the overrides
    // written after it are public too.
    OSTREL_TABLE_CLASS(AppIdsTable, AppId, "APPID", APPID_CONTROL_OBJ, AppIds)
    std::shared_ptr<AppId> GetDefaultEntry() const override { return (*this)[AppId::DefaultName]; }
    // Lists names only; no record is made here. It must name the record that GetDefaultEntry looks
    // up, so change the two together.
    std::vector<std::string> getDefaultEntries() const override { return {AppId::DefaultName}; }
};

// The one table here that lists default names without overriding GetDefaultEntry: model space and
// paper space stand side by side and neither is singled out.
class BlockRecordsTable : public Table<BlockRecord> {
    OSTREL_TABLE_CLASS(BlockRecordsTable, BlockRecord, "BLOCK_RECORD", BLOCK_CONTROL_OBJ,
                       BlockRecords)
    // An anonymous record whose name is taken gets the first free "*A{n}".
    void Add(std::shared_ptr<BlockRecord> record) override;
    // Both layout blocks are named, so code that walks this list must expect more than one entry.
    std::vector<std::string> getDefaultEntries() const override
    {
        return {BlockRecord::ModelSpaceName, BlockRecord::PaperSpaceName};
    }
};

// Follows the pattern of AppIdsTable: one default name, used both for the lookup and for the list.
class DimensionStylesTable : public Table<DimensionStyle> {
    OSTREL_TABLE_CLASS(DimensionStylesTable, DimensionStyle, "DIMSTYLE", DIMSTYLE_CONTROL_OBJ,
                       DimensionStyles)
    std::shared_ptr<DimensionStyle> GetDefaultEntry() const override
    {
        return (*this)[DimensionStyle::DefaultName];
    }
    // Uses the same constant as the lookup above, which keeps the listed name and the default
    // record in step.
    std::vector<std::string> getDefaultEntries() const override
    {
        return {DimensionStyle::DefaultName};
    }
};

// Layer::DefaultName serves as lookup key and as listed name, so a changed constant moves both.
class LayersTable : public Table<Layer> {
    OSTREL_TABLE_CLASS(LayersTable, Layer, "LAYER", LAYER_CONTROL_OBJ, Layers)
    std::shared_ptr<Layer> GetDefaultEntry() const override { return (*this)[Layer::DefaultName]; }
    std::vector<std::string> getDefaultEntries() const override { return {Layer::DefaultName}; }
};

// Three line types have accessors of their own. Each accessor is a fresh lookup by name, and the
// default entry is simply the result of ByLayer.
class LineTypesTable : public Table<LineType> {
    OSTREL_TABLE_CLASS(LineTypesTable, LineType, "LTYPE", LTYPE_CONTROL_OBJ, LineTypes)
    std::shared_ptr<LineType> ByLayer() const { return (*this)[LineType::ByLayerName]; }
    std::shared_ptr<LineType> ByBlock() const { return (*this)[LineType::ByBlockName]; }
    std::shared_ptr<LineType> Continuous() const { return (*this)[LineType::ContinuousName]; }
    std::shared_ptr<LineType> GetDefaultEntry() const override { return ByLayer(); }
    // Holds the names behind the three accessors. A further accessor for a standard line type
    // needs its name here too if it is to count as a default entry.
    std::vector<std::string> getDefaultEntries() const override
    {
        return {LineType::ByLayerName, LineType::ByBlockName, LineType::ContinuousName};
    }
};

// The default record is the one called TextStyle::DefaultName, which is "Standard", the same name
// that TextStyle::Default gives a new record.
class TextStylesTable : public Table<TextStyle> {
    OSTREL_TABLE_CLASS(TextStylesTable, TextStyle, "STYLE", STYLE_CONTROL_OBJ, TextStyles)
    std::shared_ptr<TextStyle> GetDefaultEntry() const override
    {
        return (*this)[TextStyle::DefaultName];
    }
    std::vector<std::string> getDefaultEntries() const override { return {TextStyle::DefaultName}; }
};

// Adds nothing to the macro's members: it names no default entry, so Table's own behaviour
// applies.
class UCSTable : public Table<UCS> {
    OSTREL_TABLE_CLASS(UCSTable, UCS, "UCS", UCS_CONTROL_OBJ, UCSs)
};

// Like UCSTable, it leaves the default entries to the base class.
class ViewsTable : public Table<View> {
    OSTREL_TABLE_CLASS(ViewsTable, View, "VIEW", VIEW_CONTROL_OBJ, Views)
};

// Several viewports may share one name, so this table changes the key of a later record and leaves
// its name alone. BlockRecordsTable does the opposite and renames the record.
class VPortsTable : public Table<VPort> {
    OSTREL_TABLE_CLASS(VPortsTable, VPort, "VPORT", VPORT_CONTROL_OBJ, VPorts)
    // A record whose name is taken is stored under "{Handle}:{Name}".
    void Add(std::shared_ptr<VPort> vport) override;
    std::shared_ptr<VPort> GetDefaultEntry() const override { return (*this)[VPort::DefaultName]; }
    std::vector<std::string> getDefaultEntries() const override { return {VPort::DefaultName}; }

protected:
    // A key can carry a handle in front of the name, so key and name may differ and one can't
    // stand in for the other.
    bool keyedByName() const override { return false; }
};

// The viewport entity headers of old DWG files; no document slot of its own.
class ViewportEntityControl : public Table<ViewportEntityHeader> {
public:
    // Declared by hand because OSTREL_TABLE_CLASS would also override TableKind, and there is no
    // slot to name.
    ViewportEntityControl() = default;
    // Registers the table with the document as the other tables do, even without a slot.
    static std::shared_ptr<ViewportEntityControl> Create(CadDocument &document);
    ObjectType GetObjectType() const override { return ObjectType::VP_ENT_HDR_CTRL_OBJ; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Tables.Collections.ViewportEntityControl";
    }
    std::shared_ptr<CadObject> Clone() const override;
};

#undef OSTREL_TABLE_CLASS

} // namespace ostrel::document
