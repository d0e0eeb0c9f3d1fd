/*
 * Ties a layer's line type to the line-type table of the document the layer is in. SetLineType and
 * AssignDocument both pass the line type through pointLineType, which returns the table's answer,
 * or the argument itself when there is no document or no such table. UnassignDocument undoes this:
 * it gives up the table reference and leaves the layer with a clone of its own.
 */
#include "document/layer.h"

#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::document {

Layer::Layer() : lineType_(LineType::Continuous()) {}

Layer::Layer(const std::string &name)
    : TableEntry(name, "Layer"), lineType_(LineType::Continuous())
{
}

std::shared_ptr<Layer> Layer::Defpoints()
{
    auto layer = std::make_shared<Layer>(DefpointsName);
    layer->SetPlotFlag(false);
    return layer;
}

std::shared_ptr<CadObject> Layer::Clone() const
{
    // The copy constructor is protected, so make_shared cannot reach it. It copies the pointers,
    // and the lines below replace them with clones.
    std::shared_ptr<Layer> copy(new Layer(*this));
    copy->lineType_ = CloneTyped(*lineType_);
    if (material_) copy->material_ = material_->Clone();
    return copy;
}

void Layer::SetColor(Color color)
{
    if (color.IsByLayer() || color.IsByBlock())
        throw CadException(ErrorKind::InvalidArgument,
                           "The layer color cannot be ByLayer or ByBlock", "value");
    color_ = color;
}

std::shared_ptr<LineType> Layer::pointLineType(std::shared_ptr<LineType> lineType)
{
    if (!Document()) return lineType;
    auto table = Document()->GetTable<LineTypesTable>(DocumentTable::LineTypes);
    if (!table) return lineType;
    return table->UpdateReference(
        *this, std::move(lineType),
        FollowingAssign<LineType>([this] { return lineType_; },
                                  [this](std::shared_ptr<LineType> lt) { lineType_ = lt; }));
}

void Layer::SetLineType(std::shared_ptr<LineType> lineType)
{
    if (!lineType) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    lineType_ = pointLineType(std::move(lineType));
}

bool Layer::PlotFlag() const
{
    // The name is tested first, so "DEFPOINTS" gives false even after SetPlotFlag(true).
    if (io::EqualsIgnoreCase(Name(), DefpointsName)) return false;
    return plotFlag_;
}

void Layer::AssignDocument(CadDocument &document)
{
    // The base call comes first because pointLineType looks up the table through Document().
    CadObject::AssignDocument(document);
    if (lineType_) lineType_ = pointLineType(lineType_);
}

void Layer::UnassignDocument()
{
    // The reference is released while Document() still leads to the table, so this precedes the
    // base call.
    if (Document() && lineType_ && !lineType_->Name().empty()) {
        if (auto table = Document()->GetTable<LineTypesTable>(DocumentTable::LineTypes))
            table->RemoveReference(lineType_->Name(), *this);
    }
    CadObject::UnassignDocument();
    if (lineType_) lineType_ = CloneTyped(*lineType_);
}

} // namespace ostrel::document
