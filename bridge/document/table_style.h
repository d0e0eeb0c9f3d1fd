// Table styles (TABLESTYLE) with their cell styles, content formats and cell borders.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/class_descriptor.h"
#include "document/color.h"
#include "document/dxf_class.h"
#include "document/non_graphical_object.h"
#include "document/object_collections.h"
#include "document/property_macros.h"
#include "document/text_style.h"

namespace ostrel::document {

enum class TableFlowDirectionType : int32_t {
    Down = 0,
    Up = 1,
};

// A table's style: its margins, flow and the cell styles of its title, header and data rows.
class TableStyle : public NonGraphicalObject, public IDxfClassDefined {
public:
    // Used both to create the default style and to look it up in the collection, so the two cannot
    // drift apart.
    static constexpr const char *DefaultName = "Standard";

    enum class CellStyleType : int32_t {
        Unknown = 0,
        Cell = 1,
        Row = 2,
        Column = 3,
        FormattedTableData = 4,
        Table = 5,
    };
    // There is no member for 0, so a zero value means that no class has been set.
    enum class CellStyleClass : int32_t {
        Data = 1,
        Label = 2,
    };
    enum class MarginFlags : int32_t {
        None = 0,
        Override = 1,
    };
    enum class CellContentLayoutFlags : int32_t {
        None = 0,
        Flow = 1,
        StackedHorizontal = 2,
        StackedVertical = 4,
    };
    // The values run row by row, three to a row: with rows and columns counted from 0, the value
    // is row * 3 + column + 1. The middle center cell is 1 * 3 + 1 + 1 = 5, and 0 is left for no
    // alignment.
    enum class CellAlignmentType : int32_t {
        None = 0,
        TopLeft = 1,
        TopCenter = 2,
        TopRight = 3,
        MiddleLeft = 4,
        MiddleCenter = 5,
        MiddleRight = 6,
        BottomLeft = 7,
        BottomCenter = 8,
        BottomRight = 9,
    };
    enum class BorderType : int16_t {
        Single = 1,
        Double = 2,
    };
    // Each property is one bit and All is their sum, 1 + 2 + 4 + 8 + 16 + 32 = 63. A new flag has
    // to be added to All as well.
    enum class BorderPropertyFlags : int32_t {
        None = 0,
        BorderType = 1,
        LineWeight = 2,
        LineType = 4,
        Color = 8,
        Invisibility = 16,
        DoubleLineSpacing = 32,
        All = 63,
    };
    enum class CellEdgeFlags : int32_t {
        Unknown = 0,
        Top = 1,
        Right = 2,
        Bottom = 4,
        Left = 8,
        InsideVertical = 16,
        InsideHorizontal = 32,
    };
    // One bit for each property, from 1 up to 262144 (bit 18), so a set is a sum: Rotation with
    // TextHeight is 4 + 128 = 132. The type serves two separate fields, the override flags of a
    // content format and the table cell flags of a cell style.
    enum class CellStylePropertyFlags : int32_t {
        None = 0,
        DataType = 1,
        DataFormat = 2,
        Rotation = 4,
        BlockScale = 8,
        Alignment = 16,
        ContentColor = 32,
        TextStyle = 64,
        TextHeight = 128,
        AutoScale = 256,
        BackgroundColor = 512,
        MarginLeft = 1024,
        MarginTop = 2048,
        MarginRight = 4096,
        MarginBottom = 8192,
        ContentLayout = 16384,
        MergeAll = 32768,
        FlowDirectionBottomToTop = 65536,
        MarginHorizontalSpacing = 131072,
        MarginVerticalSpacing = 262144,
    };

    // One border of a cell style.
    struct CellBorder {
        CellBorder() = default;
        // Explicit, so an edge flag is not silently turned into a border where one is expected.
        explicit CellBorder(CellEdgeFlags edge) : EdgeFlags(edge) {}

        CellEdgeFlags EdgeFlags = CellEdgeFlags::Unknown;                          // 95
        BorderPropertyFlags PropertyOverrideFlags = BorderPropertyFlags::None;     // 90
        BorderType Type = BorderType::Single;                                      // 91
        // The type needs its namespace here because the member has the same name and would
        // otherwise hide it. The same holds for TextStyle and Color in the content format.
        document::Color Color = document::Color::ByBlock;                          // 64
        LineWeightType LineWeight = LineWeightType::ByBlock;                       // 274
        bool IsInvisible = false;                                                  // 284
        double DoubleLineSpacing = 0;                                              // 40
        bool ApplyBorder = false;
    };

    // The format of a cell's content. The text style is owned by the format.
    struct ContentFormat {
        ContentFormat() : TextStyle(document::TextStyle::Default()) {}
        // A deep copy: the text style is cloned.
        ContentFormat(const ContentFormat &other);
        // Declaring the copy operations means there is no implicit move. Moving a cell style, or
        // growing a vector of them, therefore clones the text style too, and a text style pointer
        // taken earlier no longer refers to the one in the vector.
        ContentFormat &operator=(const ContentFormat &other);

        std::shared_ptr<document::TextStyle> TextStyle;                             // 7 by name
        // No value and an empty string are different states; the copy keeps the difference.
        std::optional<std::string> ValueFormatString;                              // 300
        double Rotation = 0;                                                       // 40, angle
        double Scale = 0;                                                          // 144
        double TextHeight = 0;                                                     // 140
        int32_t Alignment = 0;                                                     // 94
        int32_t PropertyFlags = 0;                                                 // 90
        CellStylePropertyFlags PropertyOverrideFlags = CellStylePropertyFlags::None; // 91
        int32_t ValueDataType = 0;                                                 // 92
        int32_t ValueUnitType = 0;                                                 // 93
        bool HasData = false;                                                      // 170
        document::Color Color = document::Color::ByBlock;                          // 62
    };

    // A named cell style with its margins and six borders.
    struct CellStyle : ContentFormat {
        static constexpr const char *TableCellStyleName = "Table";
        static constexpr const char *DataCellStyleName = "_DATA";
        static constexpr const char *HeaderCellStyleName = "_HEADER";
        static constexpr const char *TitleCellStyleName = "_TITLE";

        // Several codes here also appear in the inherited format, among them 300, 90, 91, 92, 170
        // and 62. A code alone does not identify a field, so code that reads a style must know
        // which part it is in.
        std::optional<std::string> Name;                                           // 300
        // Stays 0 until set; the stock styles use 1 to 4.
        int32_t Id = 0;
        CellStyleType Type = CellStyleType::Unknown;                               // 90
        // Zero is not a named member of the enum and stands for a class not yet chosen.
        CellStyleClass StyleClass = static_cast<CellStyleClass>(0);                // 91
        CellStylePropertyFlags TableCellStylePropertyFlags = CellStylePropertyFlags::None; // 92
        CellAlignmentType CellAlignment = CellAlignmentType::None;                 // 170
        MarginFlags MarginOverrideFlags = MarginFlags::None;                       // 171
        bool IsFillColorOn = false;                                                // 283
        // Separate from the inherited Color although both are noted with 62, so setting one leaves
        // the other as it was.
        document::Color TextColor = document::Color::ByBlock;                      // 62
        document::Color BackgroundColor = document::Color::ByBlock;                // 63
        document::Color ContentColor = document::Color::ByBlock;                   // 64
        CellContentLayoutFlags ContentLayoutFlags = CellContentLayoutFlags::None;
        // Only these two margins start at 0.06, the same value as the cell margins of the table
        // style; the bottom and right margins start at 0.
        double HorizontalMargin = 0.06;
        double VerticalMargin = 0.06;
        double BottomMargin = 0;
        double RightMargin = 0;
        double MarginHorizontalSpacing = 0;
        double MarginVerticalSpacing = 0;
        // Each border is created with the flag of its own edge. Assigning a whole border to
        // another side copies that flag too, so EdgeFlags must then be set again.
        CellBorder TopBorder{CellEdgeFlags::Top};
        CellBorder RightBorder{CellEdgeFlags::Right};
        CellBorder BottomBorder{CellEdgeFlags::Bottom};
        CellBorder LeftBorder{CellEdgeFlags::Left};
        // The inside borders are declared horizontal first, while the flag for vertical has the
        // lower bit (16 against 32). Match them by flag and not by position.
        CellBorder HorizontalInsideBorder{CellEdgeFlags::InsideHorizontal};
        CellBorder VerticalInsideBorder{CellEdgeFlags::InsideVertical};

        // "{Id}|{Name}".
        std::string ToString() const;
    };

    // A new cell style on every call.
    static CellStyle DefaultTitleCellStyle();
    static CellStyle DefaultHeaderCellStyle();
    static CellStyle DefaultDataCellStyle();
    static CellStyle DefaultTableCellStyle();

    TableStyle();
    explicit TableStyle(const std::string &name);

    // A new style "Standard" on every call.
    static std::shared_ptr<TableStyle> Default() { return std::make_shared<TableStyle>(DefaultName); }

    OSTREL_PROPERTY(std::optional<std::string>, Description, std::nullopt)
    OSTREL_PROPERTY(TableFlowDirectionType, FlowDirection, TableFlowDirectionType::Down)
    OSTREL_PROPERTY(int16_t, Flags, 0)
    OSTREL_PROPERTY(double, HorizontalCellMargin, 0.06)
    OSTREL_PROPERTY(double, VerticalCellMargin, 0.06)
    OSTREL_PROPERTY(bool, SuppressTitle, false)
    OSTREL_PROPERTY(bool, SuppressHeaderRow, false)

    std::vector<CellStyle> &CellStyles() { return cellStyles_; }
    // Holds additional cell styles only. The table, data, header and title styles are separate
    // members, so changes to this list do not affect them. Adding to the list can move its
    // elements and invalidate references taken from it.
    const std::vector<CellStyle> &CellStyles() const { return cellStyles_; }
    // Returns the stored style itself, so changes made through the reference take effect in this
    // table style.
    CellStyle &TableCellStyle() { return tableCellStyle_; }
    const CellStyle &TableCellStyle() const { return tableCellStyle_; }
    CellStyle &DataCellStyle() { return dataCellStyle_; }
    const CellStyle &DataCellStyle() const { return dataCellStyle_; }
    CellStyle &HeaderCellStyle() { return headerCellStyle_; }
    const CellStyle &HeaderCellStyle() const { return headerCellStyle_; }
    CellStyle &TitleCellStyle() { return titleCellStyle_; }
    const CellStyle &TitleCellStyle() const { return titleCellStyle_; }

    std::string ObjectName() const override { return "TABLESTYLE"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbTableStyle"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.TableStyle"; }
    // A detached copy with its own cell styles.
    std::shared_ptr<CadObject> Clone() const override
    {
        // The copy constructor is protected, so std::make_shared cannot call it and the object is
        // created with new inside the class.
        return std::shared_ptr<TableStyle>(new TableStyle(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("TableStyle");
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    // Memberwise copying is enough here because each cell style clones its text style in the
    // ContentFormat copy constructor. Keeping it protected makes Clone the way for outside code to
    // copy a style.
    TableStyle(const TableStyle &other) = default;

private:
    std::vector<CellStyle> cellStyles_;
    // These four initializers run for a newly constructed style, each with a cell style of its
    // own. They are skipped on copying, where the values come from the original.
    CellStyle tableCellStyle_ = DefaultTableCellStyle();
    CellStyle dataCellStyle_ = DefaultDataCellStyle();
    CellStyle headerCellStyle_ = DefaultHeaderCellStyle();
    CellStyle titleCellStyle_ = DefaultTitleCellStyle();
};

// The document's table styles ("ACAD_TABLESTYLE"); referrers of a removed style fall back to
// "Standard".
class TableStyleCollection : public ObjectDictionaryCollection<TableStyle> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
    // Adds the "Standard" entry that getDefaultEntry later looks up by name.
    void CreateDefaults() { addDefault(TableStyle::Default()); }

protected:
    std::shared_ptr<TableStyle> getDefaultEntry() const override
    {
        // Looks up the entry already in the collection and does not create one, so the fallback
        // depends on "Standard" having been added before.
        return GetEntry(TableStyle::DefaultName);
    }
};

} // namespace ostrel::document
