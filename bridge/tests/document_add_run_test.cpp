// A run of entities added to block records in one call leaves the document as adding them one by
// one does: handles, owners, order, layers, refusals and events.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/layer.h"
#include "document/tables.h"
#include "entities/circle.h"
#include "entities/line.h"

using namespace ostrel;

namespace {

using document::BlockRecord;
using document::CadDocument;
using entities::Entity;

struct Run {
    std::string block;
    std::vector<std::shared_ptr<Entity>> items;
};

std::shared_ptr<Entity> line(uint64_t handle, std::shared_ptr<document::Layer> layer = nullptr)
{
    auto l = std::make_shared<entities::Line>();
    l->SetHandle(handle);
    l->SetEndPoint({double(handle), 1, 0});
    if (layer) l->SetLayer(std::move(layer));
    return l;
}

// The document with the runs added, written out as text: every registered object with its
// owner and layer, each block's members in order, the handle seed, the refusals and how many
// additions a second listener of the paper space heard of.
std::string build(bool inRuns)
{
    auto doc = std::make_shared<CadDocument>();
    auto other = std::make_shared<CadDocument>();
    auto blockA = std::make_shared<BlockRecord>("A"), blockB = std::make_shared<BlockRecord>("B");
    doc->BlockRecords()->Add(blockA);
    doc->BlockRecords()->Add(blockB);
    int heard = 0;
    doc->PaperSpace()->Entities().OnAdd.Subscribe([&](document::CollectionChangedEventArgs &) { ++heard; });

    std::shared_ptr<document::Layer> zero;
    doc->Layers()->TryGetValue("0", zero);
    const uint64_t taken = doc->Layers()->Handle();
    const uint64_t seed = doc->Header()->HandleSeed();
    // Already a member of B when the model space run reaches it.
    auto memberOfB = line(0x400);
    // Registered in another document, owned by nobody there.
    auto ofOther = line(0x401);
    other->AddCadObject(ofOther);
    auto withDictionary = line(0x402);
    withDictionary->CreateExtendedDictionary();
    auto circle = std::make_shared<entities::Circle>();
    circle->SetHandle(0x300);

    const std::vector<Run> runs = {
        {"B",
         {line(0x300), circle, line(0), line(taken), line(seed + 1000), line(7, std::make_shared<document::Layer>("NEW")),
          nullptr, withDictionary, memberOfB, line(0x303, zero)}},
        // Owners out of order: the model space between the two blocks, then refusals.
        {"*Model_Space", {line(0x301), line(0x300), memberOfB, line(0x304)}},
        {"*Model_Space", {line(0x305), ofOther, line(0x306)}},
        {"A", {line(seed + 1000), line(0x310), line(0x311, std::make_shared<document::Layer>("NEW")), line(0x312)}},
        {"*Paper_Space", {line(0x320), line(0), line(0x320)}},
        {"A", {}},
    };
    std::string out;
    for (const Run &run : runs) {
        std::shared_ptr<BlockRecord> record;
        doc->BlockRecords()->TryGetValue(run.block, record);
        auto &collection = record->Entities();
        try {
            if (inRuns) {
                doc->AddRun(collection, run.items.size(), [&](size_t k) { return run.items[k].get(); });
            } else {
                for (const auto &item : run.items)
                    if (item) collection.Add(item);
            }
        } catch (const std::exception &e) {
            out += std::string("refused: ") + e.what() + "\n";
        }
    }
    char line[256];
    for (const auto &object : doc->Objects()) {
        const auto *owner = object->Owner();
        std::string layer;
        if (const auto *entity = dynamic_cast<const Entity *>(object.get()); entity && entity->GetLayer())
            layer = entity->GetLayer()->Name() + (entity->GetLayer()->Document() == doc.get() ? "" : " (unbound)");
        std::snprintf(line, sizeof line, "%" PRIX64 " %s owner %" PRIX64 " %s\n", object->Handle(),
                      object->QualifiedName().c_str(), owner ? owner->Handle() : uint64_t(0), layer.c_str());
        out += line;
    }
    for (const auto &record : doc->BlockRecords()->Entries()) {
        out += record->Name() + ":";
        for (const auto &entity : record->Entities().Elements()) {
            std::snprintf(line, sizeof line, " %" PRIX64, entity->Handle());
            out += line;
        }
        out += "\n";
    }
    std::shared_ptr<document::Layer> added;
    if (doc->Layers()->TryGetValue("NEW", added))
        out += "NEW referenced by " + std::to_string(doc->Layers()->GetReferences("NEW").size()) + "\n";
    out += "seed " + std::to_string(doc->Header()->HandleSeed()) + ", paper space heard " + std::to_string(heard) +
           ", other document holds " + std::to_string(other->ObjectCount()) + "\n";
    return out;
}

} // namespace

TEST(DocumentAddRun, RunsLeaveTheDocumentAsAddingOneByOne)
{
    const std::string single = build(false), runs = build(true);
    EXPECT_EQ(runs, single);
    // The input reached its tricky cases: refusals, a made layer, handles given anew.
    EXPECT_NE(single.find("already has an owner"), std::string::npos) << single;
    EXPECT_NE(single.find("already assigned to a document"), std::string::npos) << single;
    EXPECT_NE(single.find("NEW referenced by"), std::string::npos) << single;
    EXPECT_NE(single.find("paper space heard 3"), std::string::npos) << single;
}
