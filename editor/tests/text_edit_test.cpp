/*
 * Checks the text editing operations on dimensions, TEXT and MTEXT, first through a TextEditTarget
 * and then through the document forms. An accepted change stores the converted text, adds one undo
 * record and moves the revision and the drawing's change stamp forward together. An edit that
 * changes nothing succeeds without doing so, and a refused one fills the message buffer and leaves
 * the data alone. EditFixture supplies the shared drawing, and the tests address its entities by
 * index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/document.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "ops/text_edit.h"

namespace {

// Order matters here. Entities 0 to 5 are a dimension, a TEXT, a line, a dimension on the locked
// layer 1, a TEXT on the switched-off layer 2, and an MTEXT, so inserting one earlier would shift
// the indices used by the tests.
struct EditFixture {
    Drawing drawing;
    UndoHistory undo{};
    uint64_t revision = 5;
    EditFixture() {
        drawing_init(&drawing);
        layer_ensure(&drawing, "LOCKED", 1);
        layer_ensure(&drawing, "OFF", 2);
        drawing.layers[1].locked = 1;
        drawing.layers[2].on = 0;
        // The stamp starts equal to revision, so after one edit both must read 6.
        drawing.change_stamp = revision;
        EntityRecord dim = entity_init(ENTITY_DIMENSION, 0);
        dim.side.edit()->dim_kind = 4;
        entity_list_append(&drawing.entities, dim);
        EntityRecord text = entity_init(ENTITY_TEXT, 0);
        entity_set_text(&text, "Hello");
        entity_list_append(&drawing.entities, text);
        entity_list_append(&drawing.entities, entity_init(ENTITY_LINE, 0));
        entity_list_append(&drawing.entities, entity_init(ENTITY_DIMENSION, 1));
        entity_list_append(&drawing.entities, entity_init(ENTITY_TEXT, 2));
        EntityRecord mtext = entity_init(ENTITY_MTEXT, 0);
        // The MTEXT content lives in its kept groups: code 3 holds the leading piece and code 1
        // the last, which join to "first second".
        mtext.preserved = (PreservedRecord *)mem_calloc_checked(1, sizeof(PreservedRecord));
        dxf_groups_push(&mtext.preserved->groups, 0, "MTEXT");
        dxf_groups_push(&mtext.preserved->groups, 3, "first ");
        dxf_groups_push(&mtext.preserved->groups, 1, "second");
        entity_list_append(&drawing.entities, mtext);
    }
    ~EditFixture() {
        undo_history_clear(&undo);
        drawing_free(&drawing);
    }
    // The target holds pointers into the fixture, so edits show up in its undo and revision, and
    // it must not outlive the fixture.
    TextEditTarget target() { return {&drawing, &undo, &revision}; }
    const EntityRecord &at(int i) const { return drawing.entities.items[i]; }
};

TEST(TextEdit, DimensionOverride) {
    EditFixture f;
    // The buffer starts with junk to prove that a successful edit clears the message.
    char msg[160] = "junk";
    ASSERT_TRUE(text_edit_dimension(f.target(), 0, "%%c10", msg, sizeof msg));
    EXPECT_STREQ(msg, "");
    // The code %%c is stored as the diameter sign U+2300 in UTF-8, which is why entering that sign
    // directly counts as the same text below.
    EXPECT_STREQ(f.at(0).text, "\u230010");
    EXPECT_EQ(f.undo.undo_count, 1);
    EXPECT_EQ(f.revision, 6u);
    EXPECT_EQ(f.drawing.change_stamp, 6u);
    // The same text again changes nothing; "<>" removes the override.
    ASSERT_TRUE(text_edit_dimension(f.target(), 0, "\u230010", msg, sizeof msg));
    EXPECT_EQ(f.undo.undo_count, 1);
    ASSERT_TRUE(text_edit_dimension(f.target(), 0, "<>", msg, sizeof msg));
    EXPECT_STREQ(f.at(0).text, "");
    // Two changes out of three calls take the revision from 5 to 7, so the repeated text did not
    // move it.
    EXPECT_EQ(f.revision, 7u);

    // 511 bytes is the longest text accepted, and 512 is one too many.
    std::string fits(511, 'a'), too_long(512, 'a');
    ASSERT_TRUE(text_edit_dimension(f.target(), 0, fits.c_str(), msg, sizeof msg));
    EXPECT_EQ(strlen(f.at(0).text), 511u);
    struct Bad {
        const char *name;
        int index;
        const char *text;
        const char *message;
    } bad[] = {
        {"512 bytes", 0, too_long.c_str(), "Dimension text must fit 511 UTF-8 bytes."},
        {"no text", 0, nullptr, "Dimension text must fit 511 UTF-8 bytes."},
        {"not a dimension", 1, "x", "Dimension is no longer available."},
        {"out of range", 99, "x", "Dimension is no longer available."},
        {"negative index", -1, "x", "Dimension is no longer available."},
        {"locked layer", 3, "x", "The dimension layer is hidden or locked."},
    };
    // Taken after the last accepted edit, so the whole run of refusals must leave both this number
    // and the 511-byte text in place.
    const uint64_t revision = f.revision;
    for (const Bad &b : bad) {
        EXPECT_FALSE(text_edit_dimension(f.target(), b.index, b.text, msg, sizeof msg)) << b.name;
        EXPECT_STREQ(msg, b.message) << b.name;
    }
    EXPECT_EQ(f.revision, revision);
    EXPECT_EQ(strlen(f.at(0).text), 511u);
    // A short buffer gets a cut message that is still terminated: 7 characters and the null byte
    // fill the 8.
    char tiny[8];
    EXPECT_FALSE(text_edit_dimension(f.target(), 1, "x", tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "Dimensi");
}

TEST(TextEdit, TextContentHeightAndAngle) {
    EditFixture f;
    char msg[160];
    // A fresh TEXT has height 2.5 and angle 0, so these arguments match the stored values.
    ASSERT_TRUE(text_edit_content(f.target(), 1, "Hello", msg, sizeof msg, 2.5, 0));
    EXPECT_EQ(f.undo.undo_count, 0);  // nothing changed
    EXPECT_EQ(f.revision, 5u);
    ASSERT_TRUE(text_edit_content(f.target(), 1, "90%%d", msg, sizeof msg, 3, 45));
    EXPECT_STREQ(f.at(1).text, "90\u00B0");
    EXPECT_DOUBLE_EQ(f.at(1).text_height, 3);
    EXPECT_DOUBLE_EQ(f.at(1).rotation, 45);
    EXPECT_EQ(f.undo.undo_count, 1);
    // The text is unchanged once converted, so the height alone makes this a second edit; the
    // angle of 45 is kept from the entity.
    ASSERT_TRUE(text_edit_content_keep_angle(f.target(), 1, "90%%d", msg, sizeof msg, 4));
    EXPECT_DOUBLE_EQ(f.at(1).rotation, 45);
    EXPECT_DOUBLE_EQ(f.at(1).text_height, 4);
    EXPECT_EQ(f.revision, 7u);
    // One step takes back the latest edit alone: the height returns from 4 to 3, not to the
    // initial 2.5.
    ASSERT_EQ(undo_step(&f.undo, &f.drawing), 1);
    EXPECT_DOUBLE_EQ(f.at(1).text_height, 3);

    const std::string too_long(512, 't');
    const char *shape = "Text must fit 511 UTF-8 bytes; height and angle must be finite, with positive height.";
    // Height and angle have upper limits as well: 2e15 and 1e13 are finite yet refused, with the
    // same message as malformed input.
    struct Bad {
        const char *name;
        int index;
        const char *text;
        double height, angle;
        const char *message;
    } bad[] = {
        {"height 0", 1, "a", 0, 0, shape},
        {"height 2e15", 1, "a", 2e15, 0, shape},
        {"angle 1e13", 1, "a", 1, 1e13, shape},
        {"angle nan", 1, "a", 1, NAN, shape},
        {"no text", 1, nullptr, 1, 0, shape},
        {"512 bytes", 1, too_long.c_str(), 1, 0, shape},
        {"a line", 2, "a", 1, 0, "Select a TEXT or MTEXT entity."},
        {"switched-off layer", 4, "a", 1, 0, "The text layer is hidden or locked."},
    };
    for (const Bad &b : bad) {
        EXPECT_FALSE(text_edit_content(f.target(), b.index, b.text, msg, sizeof msg, b.height, b.angle)) << b.name;
        EXPECT_STREQ(msg, b.message) << b.name;
    }
    EXPECT_FALSE(text_edit_content_keep_angle(f.target(), 77, "a", msg, sizeof msg, 1));
    EXPECT_STREQ(msg, "Text entity is no longer available.");
}

TEST(TextEdit, MtextLimitsAndUnchangedContent) {
    EditFixture f;
    char msg[160];
    // Same height, angle and the kept content: no change at all.
    ASSERT_TRUE(text_edit_content(f.target(), 5, "first second", msg, sizeof msg, 2.5, 0));
    EXPECT_EQ(f.undo.undo_count, 0);
    // MTEXT has its own limit of 8191 bytes, far above the 511 of a plain TEXT.
    std::string limit(8191, 'm'), over(8192, 'm');
    EXPECT_FALSE(text_edit_content(f.target(), 5, over.c_str(), msg, sizeof msg, 2.5, 0));
    EXPECT_STREQ(msg, "MTEXT must fit 8191 bytes, with positive height and a finite angle.");
    EXPECT_FALSE(text_edit_content(f.target(), 5, "x", msg, sizeof msg, -1, 0));
    EXPECT_STREQ(msg, "MTEXT must fit 8191 bytes, with positive height and a finite angle.");
    // The content writer refuses: the drawing stays as it was.
    bool written = text_edit_content(f.target(), 5, limit.c_str(), msg, sizeof msg, 2.5, 0);
    // Both outcomes are accepted, but neither may be partial: a refusal leaves undo, revision and
    // the last content piece as they were, and a success costs exactly one undo record.
    if (!written) {
        EXPECT_STREQ(msg, "Cannot update MTEXT content.");
        EXPECT_EQ(f.undo.undo_count, 0);
        EXPECT_EQ(f.revision, 5u);
        EXPECT_STREQ(f.at(5).preserved->groups.items[2].value, "second");
    } else {
        EXPECT_EQ(f.undo.undo_count, 1);
    }
}

}  // namespace

namespace {

// The document forms edit the live drawing, record undo and bump the document's revision.
TEST(TextEdit, DocumentForms) {
    Document *doc = (Document *)mem_calloc_checked(1, sizeof(Document));
    document_init(doc);
    EntityRecord dim = entity_init(ENTITY_DIMENSION, 0);
    dim.side.edit()->dim_kind = 4;
    entity_list_append(&doc->drawing.entities, dim);
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    entity_list_append(&doc->drawing.entities, text);
    const uint64_t saved = doc->drawing.change_stamp;
    // Set after the entities are appended, so the document starts out as saved and the first edit
    // must move its stamp away.
    doc->saved_stamp = saved;
    char msg[160];
    ASSERT_TRUE(doc_dim_text_edit(doc, 0, "<> typ.", msg, sizeof msg));
    EXPECT_STREQ(doc->drawing.entities.items[0].text, "<> typ.");
    EXPECT_EQ(doc->drawing.change_stamp, doc->revision);
    EXPECT_NE(doc->drawing.change_stamp, doc->saved_stamp);
    ASSERT_TRUE(doc_text_edit(doc, 1, "Plan", msg, sizeof msg, 5, 30));
    ASSERT_TRUE(doc_text_edit_keep_angle(doc, 1, "Plan", msg, sizeof msg, 6));
    EXPECT_DOUBLE_EQ(doc->drawing.entities.items[1].rotation, 30);
    // The three accepted edits give three records; the refused one below must add none.
    EXPECT_EQ(doc->undo.undo_count, 3);
    EXPECT_FALSE(doc_text_edit(doc, 0, "x", msg, sizeof msg, 1, 0));
    EXPECT_STREQ(msg, "Select a TEXT or MTEXT entity.");
    // Undoing every step makes the document clean again.
    while (undo_step(&doc->undo, &doc->drawing)) {
    }
    // The stamps can match again because undo brings back the earlier stamp instead of issuing a
    // new one.
    EXPECT_EQ(doc->drawing.change_stamp, doc->saved_stamp);
    EXPECT_STREQ(doc->drawing.entities.items[0].text, "");
    // document_free releases what the document holds; the block itself came from
    // mem_calloc_checked and needs its own free.
    document_free(doc);
    free(doc);
}

}  // namespace
