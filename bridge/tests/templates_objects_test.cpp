// Templates of the non-graphical objects: groups, draw-order tables and multiline styles
// resolve their references and report what they cannot.
#include <gtest/gtest.h>

#include "document/block_record.h"
#include "document/line_type.h"
#include "document_fixtures.h"
#include "entities/line.h"
#include "io/cad_document_builder.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/cad_table_template.h"
#include "io/templates/object_templates.h"

using namespace ostrel;
using namespace ostrel::io;

namespace {

// Concrete builder for these tests: it fixes the version, answers the three option queries with
// constants and keeps each notification's text and type. The two vectors grow together, so
// messages[i] and types[i] belong to the same notification.
class Builder : public CadDocumentBuilder {
public:
    explicit Builder(document::CadDocument &doc) : CadDocumentBuilder(document::ACadVersion::AC1032, doc)
    {
        // The handler captures this and writes into the vectors below, so notifications may only
        // be raised while the builder is alive.
        OnNotification.Add([this](const void *, const NotificationEventArgs &n) {
            messages.push_back(n.Message());
            types.push_back(n.GetNotificationType());
        });
    }
    bool IgnoreProxyGraphics() const override { return true; }
    bool KeepUnknownEntities() const override { return false; }
    bool KeepUnknownNonGraphicalObjects() const override { return false; }
    std::vector<std::string> messages;
    std::vector<NotificationType> types;
};

// Numbers the object inside a template and hands the same pointer back, so creation and numbering
// fit in one expression. Callers here do this before AddTemplate, so the handle is already set
// when the builder receives the template.
template <class T>
std::shared_ptr<T> withHandle(std::shared_ptr<T> t, uint64_t handle)
{
    t->CadObject->SetHandle(handle);
    return t;
}

// The line gets its handle before the template wraps it, which gives the other templates an entity
// they can refer to by number.
std::shared_ptr<CadTemplate> lineTemplate(uint64_t handle)
{
    auto line = std::make_shared<entities::Line>();
    line->SetHandle(handle);
    return std::make_shared<CadTemplateT<entities::Line>>(line);
}

} // namespace

// The first half uses a group outside the document, the second one inside it, because the second
// failure depends on which document the group and its member belong to.
TEST(ObjectTemplates, GroupTakesItsMembersOnceAndReportsTheRest)
{
    auto doc = doc_test::NewDocument(0x100);
    Builder b(*doc);
    auto group = withHandle(std::make_shared<CadGroupTemplate>(), 0x10);
    group->Handles.Add(0x11);
    // The repeated handle must neither add the line twice nor be reported: one entity and one
    // message are expected from three handles.
    group->Handles.Add(0x11);
    group->Handles.Add(0x12); // nothing read under it
    b.AddTemplate(group);
    auto member = lineTemplate(0x11);
    b.AddTemplate(member);
    group->Build(b);
    EXPECT_TRUE(member->HasBeenBuilt); // built on demand
    EXPECT_EQ(group->Typed()->Entities().size(), 1u);
    // Messages print handles in decimal: 0x12 is 18 and 0x10 is 16.
    EXPECT_EQ(b.messages, std::vector<std::string>{"Entity with handle 18 not found for group 16"});

    // A group of the document cannot take an entity that belongs to no document.
    Builder b2(*doc);
    auto held = withHandle(std::make_shared<CadGroupTemplate>(), 0x20);
    // Only the group and the line under 0x22 join the document. The line under 0x21 is found but
    // refused, which is an error naming 33 and 32, and the build still goes on to take the other
    // one.
    doc->AddCadObject(held->CadObject);
    held->Handles.Add(0x21);
    held->Handles.Add(0x22);
    b2.AddTemplate(held);
    b2.AddTemplate(lineTemplate(0x21));
    auto inDoc = lineTemplate(0x22);
    doc->AddCadObject(inDoc->CadObject);
    b2.AddTemplate(inDoc);
    held->Build(b2);
    ASSERT_EQ(b2.types.size(), 1u);
    EXPECT_EQ(b2.types[0], NotificationType::Error);
    EXPECT_EQ(b2.messages[0], "Entity with handle 33 could not be added to group 32");
    EXPECT_EQ(held->Typed()->Entities().size(), 1u);
}

// An owner that exists but is of the wrong kind leaves the table empty, while a real block record
// lets the table fill with the entries whose entity is found.
TEST(ObjectTemplates, SortentsTableNeedsABlockOwner)
{
    auto doc = doc_test::NewDocument(0x100);
    Builder b(*doc);
    auto dict = withHandle(std::make_shared<CadDictionaryTemplate>(), 0x40);
    b.AddTemplate(dict);
    b.AddTemplate(lineTemplate(0x41));
    auto bad = withHandle(std::make_shared<CadSortensTableTemplate>(), 0x42);
    bad->BlockOwnerHandle = 0x40;
    // The entity under 0x41 does exist, so the count of zero below comes from the rejected owner
    // and not from a failed entity lookup.
    bad->Values.push_back({0x50, 0x41});
    b.AddTemplate(bad);
    bad->Build(b);
    EXPECT_EQ(bad->Typed()->Count(), 0u);
    // 0x42 prints as 66 and the dictionary's 0x40 as 64.
    EXPECT_EQ(b.messages,
              std::vector<std::string>{"Block owner for SortEntitiesTable 66 is not a block Ostrel.Objects.CadDictionary | 64"});

    auto block = std::make_shared<document::BlockRecord>("B");
    block->SetHandle(0x43);
    b.AddTemplate(std::make_shared<CadTableEntryTemplate<document::BlockRecord>>(block));
    auto good = withHandle(std::make_shared<CadSortensTableTemplate>(), 0x44);
    good->BlockOwnerHandle = 0x43;
    good->Values.push_back({0x50, 0x41});
    // The second number of the pair is the entity's handle: 0x98 is the 152 in the message. The
    // pair before it is kept, so the count is one.
    good->Values.push_back({0x51, 0x98});
    b.AddTemplate(good);
    good->Build(b);
    EXPECT_EQ(good->Typed()->BlockOwner(), block);
    EXPECT_EQ(good->Typed()->Count(), 1u);
    // The first table's message is still in the list, so only the last one is looked at.
    EXPECT_EQ(b.messages.back(), "Entity in SortEntitiesTable 68 not found 152");
}

TEST(ObjectTemplates, MLineStyleElementsFindTheirLineTypes)
{
    auto doc = doc_test::NewDocument(0x100);
    Builder b(*doc);
    auto dashed = std::make_shared<document::LineType>("DASHED");
    b.LineTypesTable->Add(dashed);
    auto style = withHandle(std::make_shared<CadMLineStyleTemplate>(), 0x60);
    // The template is copied into the style, but the copy and the returned pointer share one
    // Element, so the line type set by Build is visible through the returned pointer.
    auto element = [&](std::string name, std::optional<int32_t> index) {
        CadMLineStyleTemplate::ElementTemplate e(std::make_shared<document::MLineStyle::Element>());
        e.LineTypeName = std::move(name);
        e.LinetypeIndex = index;
        style->ElementTemplates.push_back(e);
        return e.Element;
    };
    // The name differs from the table's DASHED in case only and must still match.
    auto byName = element("dashed", std::nullopt);
    auto byLayer = element("", 32767); // no "ByLayer" entry: left alone, nothing reported
    // With an empty name the index decides: DASHED is the only line type added, so 0 selects it
    // and 5 lies past the end.
    auto byIndex = element("", 0);
    auto beyond = element("", 5);
    // Taken before Build, so the later comparison shows that the element was left untouched
    // whatever its default is.
    auto before = byLayer->GetLineType();
    b.AddTemplate(style);
    style->Build(b);
    EXPECT_EQ(byName->GetLineType(), dashed);
    EXPECT_EQ(byLayer->GetLineType(), before);
    EXPECT_EQ(byIndex->GetLineType(), dashed);
    EXPECT_EQ(b.messages, std::vector<std::string>{"Linetype not assigned, index 5"});
    EXPECT_EQ(b.types, std::vector<NotificationType>{NotificationType::Error});
    (void)beyond;
}
