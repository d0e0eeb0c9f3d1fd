/*
 * Turns the handles gathered while reading a dynamic block into references between its objects.
 * Each build calls that of its base class first, so an action has its plain entities before its
 * stretch bindings, and those before its rotated ones. Handles that cannot be resolved are mostly
 * reported and skipped, which lets the rest of the element be attached. Faults in the structure,
 * such as a lookup table with too few values or a repeated state name, are thrown unless the
 * builder is failsafe.
 */
#include "io/templates/dynamic_block_templates.h"

#include <algorithm>

#include "document/block_record.h"
#include "entities/entity.h"
#include "io/cad_document_builder.h"

namespace ostrel::io {

namespace {

// Prefix of the messages about visibility states, which have no document object of their own to be
// named by.
constexpr const char *kStateType = "Ostrel.Objects.Evaluations.BlockVisibilityParameter.State";

// "[{object}] {rest}".
std::string tagged(const document::CadObject &object, const std::string &rest)
{
    std::string message = object.ToString();
    message.insert(message.begin(), '[');
    message += "] ";
    message += rest;
    return message;
}

// The objects of T under `handles` appended to `target`; a handle that the parent's list lacks
// is reported, and so is one that resolves to nothing.
template <class T>
void setEntities(CadDocumentBuilder &builder, std::vector<std::shared_ptr<T>> &target, const HandleSet &handles,
                 const std::vector<uint64_t> *parentHandles, const char *typeName)
{
    for (uint64_t handle : handles) {
        // This check only reports. The handle is looked up all the same, so an entity the parent
        // does not list still joins the state. A null parentHandles turns the check off, as is
        // done for expressions.
        if (parentHandles && std::find(parentHandles->begin(), parentHandles->end(), handle) == parentHandles->end())
            builder.Notify(std::string("[") + kStateType + "] parent does not contain handle " +
                               std::to_string(handle) + ".",
                           NotificationType::None);
        std::shared_ptr<T> object;
        if (builder.TryGetCadObject(handle, object))
            target.push_back(object);
        else
            builder.Notify(std::string("[") + kStateType + "] " + typeName + " with handle " +
                               std::to_string(handle) + " not found.",
                           NotificationType::None);
    }
}

} // namespace

void CadEvaluationGraphTemplate::GraphNodeTemplate::Build(CadDocumentBuilder &builder)
{
    // A node without an expression (a null handle) is kept as it is.
    if (!ExpressionHandle || *ExpressionHandle == 0)
        return;
    std::shared_ptr<document::EvaluationExpression> expression;
    if (builder.TryGetCadObject(ExpressionHandle, expression))
        Node->SetExpression(expression);
    else
        builder.Notify("Evaluation graph couldn't find the EvaluationExpression with handle " +
                           FormatHandle(ExpressionHandle),
                       NotificationType::Warning);
}

// Nodes are handled independently: one whose expression is missing gives a warning and the next is
// still built.
void CadEvaluationGraphTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    for (auto &node : NodeTemplates) node.Build(builder);
}

void CadBlockActionTemplate::notifyMissingEntity(CadDocumentBuilder &builder, uint64_t handle) const
{
    builder.Notify(tagged(*CadObject, "entity with handle " + std::to_string(handle) + " not found."),
                   NotificationType::None);
}

void CadBlockActionTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    // The object may be some other expression, since the constructor accepts any; then there is
    // nothing to fill.
    auto action = BlockAction();
    if (!action) return;
    // Works on a copy that starts with the entities the action already has, so the resolved ones
    // are appended, and then stores the whole list back.
    auto entities = action->Entities();
    for (uint64_t handle : EntityHandles) {
        std::shared_ptr<entities::Entity> entity;
        if (builder.TryGetCadObject(handle, entity))
            entities.push_back(entity);
        else
            notifyMissingEntity(builder, handle);
    }
    action->SetEntities(std::move(entities));
}

void CadBlockLookupActionTemplate::build(CadDocumentBuilder &builder)
{
    CadBlockActionTemplate::build(builder);
    auto action = As<document::BlockLookupAction>();
    // Without both counts the values cannot be split into rows, so the columns stay as read.
    if (!action || !NumberOfRows || !NumberOfColumns) return;
    // Negative counts are taken as 0, and the 64-bit type keeps the product of two 32-bit counts
    // from overflowing.
    const int64_t rows = std::max<int32_t>(*NumberOfRows, 0), columns = std::max<int32_t>(*NumberOfColumns, 0);
    auto data = action->Columns();
    // Guards the indexing below. A table of 2 rows and 3 columns needs at least 6 values and 3
    // columns; with 5 values it is refused. Surplus values or columns pass and are left untouched.
    if (int64_t(RowValues.size()) < rows * columns || int64_t(data.size()) < columns) {
        CadException error(ErrorKind::ArgumentOutOfRange,
                           "Index was out of range. Must be non-negative and less than the size of the collection.",
                           "index");
        // Strict reading stops here with the exception; failsafe reading passes the same exception
        // on with the notification.
        if (!builder.Failsafe()) throw error;
        // The table stays without rows rather than with columns of unequal length.
        builder.Notify(tagged(*CadObject, "lookup table of " + std::to_string(rows) + " rows and " +
                                              std::to_string(columns) + " columns has " +
                                              std::to_string(RowValues.size()) + " values and " +
                                              std::to_string(data.size()) + " columns; its rows were not assigned."),
                       NotificationType::Error, std::make_exception_ptr(error));
        return;
    }
    // The values come row by row but are stored by column. With 3 columns, the value at r = 1, c =
    // 2 has index 1 * 3 + 2 = 5 and goes to column 2.
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < columns; ++c) data[size_t(c)].Rows.push_back(RowValues[size_t(r * columns + c)]);
    // The rows were added to a copy, so they reach the action only through this call.
    action->SetColumns(std::move(data));
}

void CadStretchActionBaseTemplate::build(CadDocumentBuilder &builder)
{
    CadBlockActionTemplate::build(builder);
    auto action = As<document::StretchActionBase>();
    if (!action) return;
    auto bindings = action->StretchBindings();
    // The point indexes travel with the entity found under the same handle; when the entity is
    // missing, they are dropped with it.
    for (const auto &[handle, bind] : Bindings) {
        std::shared_ptr<entities::Entity> entity;
        if (builder.TryGetCadObject(handle, entity))
            bindings.emplace_back(entity, bind.PointIndexes);
        else
            notifyMissingEntity(builder, handle);
    }
    action->SetStretchBindings(std::move(bindings));
}

void CadPolarStretchActionTemplate::build(CadDocumentBuilder &builder)
{
    CadStretchActionBaseTemplate::build(builder);
    auto action = As<document::BlockPolarStretchAction>();
    if (!action) return;
    // A separate list from the entities and the stretch bindings the base builds have filled; an
    // entity may be in more than one of them. The order of SelectionHandles is kept, repeats
    // included.
    auto rotated = action->RotateBindings();
    for (uint64_t handle : SelectionHandles) {
        std::shared_ptr<entities::Entity> entity;
        if (builder.TryGetCadObject(handle, entity))
            rotated.push_back(entity);
        else
            notifyMissingEntity(builder, handle);
    }
    action->SetRotateBindings(std::move(rotated));
}

void CadBlockVisibilityParameterTemplate::StateTemplate::Build(CadDocumentBuilder &builder,
                                                               const std::vector<uint64_t> &parentHandles)
{
    // Entities are checked against the parent's list, expressions have no such list and are only
    // resolved.
    setEntities(builder, State.Entities, EntityHandles, &parentHandles, "Ostrel.Entities.Entity");
    setEntities(builder, State.Expressions, ExpressionHandles, nullptr,
                "Ostrel.Objects.Evaluations.EvaluationExpression");
}

void CadBlockVisibilityParameterTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto parameter = As<document::BlockVisibilityParameter>();
    if (!parameter) return;
    // These go straight into the parameter's own list, with no copy to store back.
    for (uint64_t handle : EntityHandles) {
        std::shared_ptr<entities::Entity> entity;
        if (builder.TryGetCadObject(handle, entity))
            parameter->Entities().push_back(entity);
        else
            builder.Notify(tagged(*parameter, "entity with handle " + std::to_string(handle) + " not found."),
                           NotificationType::None);
    }
    // The state must be resolved before it is handed over, because AddState receives it by move.
    // This also makes the build a one-time step: afterwards the template's states are moved from.
    for (auto &state : StateTemplates) {
        state.Build(builder, EntityHandles);
        // Copied beforehand, as the message in the handler needs the name when the state may
        // already have been moved away.
        const std::string name = state.State.Name;
        try {
            parameter->AddState(std::move(state.State));
        } catch (const CadException &e) {
            // Only a repeated name in failsafe mode is tolerated; other errors, and a repeated
            // name in strict mode, go on to the caller.
            if (e.Kind() != ErrorKind::DuplicateKey || !builder.Failsafe()) throw;
            // A second state of a name keeps the first one.
            builder.Notify(tagged(*parameter, "visibility state " + name + " is repeated; the later one was left out."),
                           NotificationType::Error, std::current_exception());
        }
    }
}

void CadBlockRepresentationDataTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    std::shared_ptr<document::BlockRecord> block;
    // The block is set only when the reference resolves; otherwise the object keeps what it had.
    if (getTableReference(builder, BlockHandle, std::string(), block)) Typed()->SetBlock(block);
}

void DynamicBlockPurgePreventerTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    std::shared_ptr<document::BlockRecord> block;
    if (getTableReference(builder, BlockHandle, std::string(), block)) Typed()->SetBlock(block);
}

} // namespace ostrel::io
