// The command-line executor, command start, typed input and Enter, driven as a user would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

#include "app/command_table.h"
#include "app/options.h"
#include "app/script.h"
#include "app_test_support.h"
#include "cmd_support.h"
#include "files/file_dispatch.h"
#include "model/drawing.h"
#include "model/undo.h"

using cmd_test::Doc;

TEST(Executor, BlankLineIsEnterAndRepeatsTheLastCommand)
{
    Doc f;
    int32_t before = f.doc->log_count;
    f.run("   \t ");
    EXPECT_EQ(f.doc->log_count, before);  // idle, nothing to repeat: no echo, no message
    f.run("line");
    EXPECT_STREQ(f.doc->command_name, "LINE");
    EXPECT_EQ(f.last_log(), "Command: line");
    // One point alone gives LINE nothing to draw. The Enter that follows ends the command and
    // records it as the one to repeat.
    f.run("0,0");
    f.run("");
    EXPECT_STREQ(f.doc->command_name, "");
    EXPECT_STREQ(f.doc->last_command, "LINE");
    EXPECT_EQ(f.doc->drawing.entities.count, 0u);  // Enter after one point draws nothing
    // This is the same blank line as at the start, but now there is a last command, so it starts
    // LINE again from its first prompt.
    f.run("");
    EXPECT_STREQ(f.doc->command_name, "LINE");
    EXPECT_STREQ(f.doc->prompt, "First point:");
}

TEST(Executor, LineDrawsSegmentsAndEnterEnds)
{
    Doc f;
    // The words after the command name are taken as successive points: three points give two
    // segments.
    f.run("LINE 0,0 10,0 10,5");
    ASSERT_EQ(f.doc->drawing.entities.count, 2u);
    // Close is offered only once there are two segments; after the first one the prompt reads
    // [Undo] alone.
    EXPECT_STREQ(f.doc->prompt, "Specify next point or [Close/Undo]:");
    f.run("10,5");  // the same point again is ignored
    EXPECT_EQ(f.doc->drawing.entities.count, 2u);
    f.enter();
    EXPECT_STREQ(f.doc->prompt, "Command:");
    const EntityRecord &b = f.doc->drawing.entities.items[1];
    EXPECT_EQ(b.type, ENTITY_LINE);
    EXPECT_EQ(b.p0.x, 10);
    EXPECT_EQ(b.p1.y, 5);
    // Each segment is its own undo step. The repeated point and the final Enter add none.
    EXPECT_EQ(f.doc->undo.undo_count, 2);
}

TEST(Executor, DrawingAids)
{
    Doc f;
    f.doc->grid_on = 0;
    f.run("grid on");
    EXPECT_EQ(f.last_log(), "GRID ON");
    EXPECT_TRUE(f.doc->grid_on);
    // The command changes the running state and the stored option together, and both have to
    // agree.
    EXPECT_TRUE(f.doc->options.grid);
    // A bad argument must not be taken as a toggle: the grid stays on.
    f.run("grid maybe");
    EXPECT_EQ(f.last_log(), "GRID accepts ON or OFF.");
    EXPECT_TRUE(f.doc->grid_on);
    // Without an argument the command switches to the opposite state, and 0 is accepted in place
    // of OFF.
    f.run("ORTHO");
    EXPECT_EQ(f.doc->ortho_on, 1);
    f.run("ortho 0");
    EXPECT_EQ(f.doc->ortho_on, 0);

    f.doc->osnap_on = 0;
    f.run("OSNAP END,MID");
    EXPECT_EQ(f.last_log(), "Object snap modes updated.");
    // END is bit 1 and MID is bit 2, together 3.
    EXPECT_EQ(f.doc->snap_modes, 3u);
    EXPECT_EQ(f.doc->options.snap_modes, 3u);
    EXPECT_TRUE(f.doc->osnap_on);
    // The list is applied as a whole or not at all. END alone would give 1, so the unchanged 3
    // shows that nothing before the bad word was applied.
    f.run("OSNAP END,BOGUS");
    EXPECT_EQ(f.last_log(), "OSNAP ALL / NONE / END,MID,CEN,QUAD,INS,INT,PERP,TAN");
    EXPECT_EQ(f.doc->snap_modes, 3u);
    f.run("OSNAP NONE");
    EXPECT_FALSE(f.doc->osnap_on);
    f.run("OSNAP");  // on again with no modes: every mode
    // 511 is 2^9 - 1, so all nine mode bits are set.
    EXPECT_EQ(f.doc->snap_modes, 511u);

    // While TEXT waits for its content, GRID is text unless it carries an apostrophe.
    f.run("TEXT");
    // Setting the step directly skips the earlier questions of TEXT and puts it where it waits for
    // its content.
    f.doc->command_step = 3;
    f.doc->grid_on = 0;
    // The apostrophe runs GRID inside the waiting command: the grid toggles from 0 to 1 and TEXT
    // stays active.
    f.run("'GRID");
    EXPECT_EQ(f.doc->grid_on, 1);
    EXPECT_STREQ(f.doc->command_name, "TEXT");
    // Without the apostrophe the same word becomes the text entity's content, and the grid keeps
    // its state.
    f.run("GRID");
    EXPECT_EQ(f.doc->grid_on, 1);
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    EXPECT_STREQ(f.doc->drawing.entities.items[0].text, "GRID");
}

TEST(Executor, UnknownWordsAndLongWords)
{
    Doc f;
    f.run("foo bar");
    // The message shows the word in capitals and without the rest of the line.
    EXPECT_EQ(f.last_log(), "Unknown command: FOO. F1 lists commands.");
    EXPECT_EQ(f.doc->pending_severity, KV_E_INVALID_ARGUMENT);
    f.run(std::string(45, 'Q'));
    EXPECT_EQ(f.last_log(), "Invalid command name.");  // the alias step refuses overlong words
    // Calling command_begin directly goes round the alias step, so the name itself is cut to 39
    // characters and does not overrun its field.
    command_begin(f.doc, std::string(45, 'Q').c_str());
    EXPECT_EQ(std::string(f.doc->command_name), std::string(39, 'Q'));
}

TEST(Executor, SelectionFirstCommands)
{
    {
        // The text after the command word reaches the selection step as one input: a pick at 10,10.
        Doc g;
        // The line begins at the point typed after MOVE, so a pick there finds it.
        g.add_line(Vec3{10, 10, 0}, Vec3{20, 10, 0});
        g.run("MOVE 10,10");
        EXPECT_TRUE(g.doc->selecting_objects);
        EXPECT_EQ(g.doc->drawing.entities.items[0].selected, 1);
    }
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{5, 0, 0});
    // Here the line lies elsewhere, so the pick at 10,10 finds nothing and MOVE goes on asking for
    // objects.
    f.run("MOVE 10,10");
    EXPECT_STREQ(f.doc->command_name, "MOVE");
    EXPECT_TRUE(f.doc->selecting_objects);
    EXPECT_STREQ(f.doc->prompt, "Select objects [All/Last/Previous/Window/Crossing/Remove/Add]:");
    // Enter with nothing selected ends the selection step with an error, yet the command still
    // becomes the one a blank line repeats.
    f.enter();
    EXPECT_EQ(f.last_log(), "No objects selected.");
    EXPECT_EQ(f.doc->pending_severity, KV_E_INVALID_ARGUMENT);
    EXPECT_STREQ(f.doc->last_command, "MOVE");

    f.run("ERASE");
    f.enter();
    EXPECT_EQ(f.last_log(), "No objects selected.");
    EXPECT_STREQ(f.doc->last_command, "ERASE");

    // With a selection made at the selection step, Enter restarts MOVE at its base point.
    f.run("MOVE");
    f.run("ALL");
    f.enter();
    EXPECT_STREQ(f.doc->command_name, "MOVE");
    // Leaving the selection step is part of the restart. If the flag stayed set, the base point
    // would be taken as another pick.
    EXPECT_FALSE(f.doc->selecting_objects);
    EXPECT_STREQ(f.doc->prompt, "Base point:");
    // The finished selection is also remembered for the Previous keyword.
    EXPECT_EQ(f.doc->previous_selection_count, 1u);
}

TEST(Executor, SelectionKeywords)
{
    Doc f;
    // The lines lie at y = 0, 1 and 2, so entity 2 is the one that L finds.
    for (int i = 0; i < 3; ++i) f.add_line(Vec3{0, (double)i, 0}, Vec3{5, (double)i, 0});
    f.run("ERASE");
    f.run("L");
    EXPECT_TRUE(f.doc->drawing.entities.items[2].selected);
    // R changes what later picks and keywords do, from adding to removing, until ADD switches
    // back.
    f.run("R");
    EXPECT_STREQ(f.doc->prompt, "Remove objects [Add/All/Last/Window/Crossing]:");
    f.run("last");
    EXPECT_FALSE(f.doc->drawing.entities.items[2].selected);
    f.run("ADD");
    f.run("C");
    // Mode 2 is a crossing box, which also takes objects that lie only partly inside it.
    EXPECT_EQ(f.doc->selection_window_mode, 2);
    f.doc->view_scale = 1;
    // The corners span x from -1 to 1 and y from -0.5 to 1.5. The lines at y = 0 and 1 enter the
    // box but run on to x = 5, so a plain window would not take them. The one at y = 2 stays
    // outside.
    f.point(1, 1.5);
    f.point(-1, -0.5);  // crossing by the typed mode, whatever the direction
    EXPECT_STREQ(f.doc->prompt, "Select objects (Enter to continue):");
    EXPECT_TRUE(f.doc->drawing.entities.items[0].selected);
    EXPECT_TRUE(f.doc->drawing.entities.items[1].selected);
    EXPECT_FALSE(f.doc->drawing.entities.items[2].selected);
    f.enter();
    EXPECT_EQ(f.doc->drawing.entities.count, 1u);
    EXPECT_EQ(f.last_log(), "Objects erased.");
    f.run("ERASE");
    // ERASE changed the drawing, so the remembered selection no longer fits it and is refused, not
    // applied to whatever remains.
    f.run("P");
    EXPECT_EQ(f.last_log(), "Previous selection is no longer available after this drawing change.");
    EXPECT_EQ(f.doc->pending_severity, KV_E_INVALID_ARGUMENT);
}

// ERASE of everything lets go of the records the undo step keeps: UNDO and REDO swap them back
// and forth whole, and a later SELECT ALL changes no record already selected.
TEST(Executor, EraseOfEverythingAndItsUndo)
{
    Doc f;
    // Every line ends at its own height, i + 0.5, so a record restored in the wrong place would be
    // noticed. 700 lines also fill more than one chunk of the list, as the look at chunks[1] below
    // requires.
    for (int i = 0; i < 700; ++i) f.add_line(Vec3{0, (double)i, 0}, Vec3{5, i + 0.5, 0});
    f.run("SELECT");
    f.run("ALL");
    f.enter();
    // The selection made beforehand is used at once, so ERASE needs no Enter.
    f.run("ERASE");
    EXPECT_EQ(f.doc->drawing.entities.count, 0u);
    EXPECT_EQ(f.last_log(), "Objects erased.");
    f.run("UNDO");
    ASSERT_EQ(f.doc->drawing.entities.count, 700u);
    for (uint64_t i = 0; i < 700; ++i) {
        const EntityRecord &e = std::as_const(f.doc->drawing.entities).items[i];
        EXPECT_EQ(e.p1.y, i + 0.5);
        // Undo brings the records back as they were when erased, the selected mark included.
        EXPECT_TRUE(e.selected);
    }
    // Selecting what is selected writes nothing: the caches keyed by chunk see no change.
    const EntityChunk *chunk = std::as_const(f.doc->drawing.entities).items.chunks[1];
    const uint64_t seen = entity_chunk_seen(chunk);
    // A stamp of zero would make the later comparison meaningless, so it is ruled out first.
    EXPECT_NE(seen, 0u);
    f.run("SELECT");
    f.run("ALL");
    f.enter();
    // The same chunk address and the same stamp together show that the second SELECT ALL neither
    // replaced nor marked the chunk.
    EXPECT_EQ(std::as_const(f.doc->drawing.entities).items.chunks[1], chunk);
    EXPECT_EQ(entity_chunk_seen(chunk), seen);
    // Selecting is not a drawing change, so the erase undone earlier can still be redone after it.
    f.run("REDO");
    EXPECT_EQ(f.doc->drawing.entities.count, 0u);
    f.run("UNDO");
    EXPECT_EQ(f.doc->drawing.entities.count, 700u);
}

TEST(Executor, EraseOnLockedLayersChangesNothing)
{
    Doc f;
    int32_t locked = layer_ensure(&f.doc->drawing, "FROZEN", 3);
    f.doc->drawing.layers[locked].locked = 1;
    f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, locked)->selected = 1;
    // The stamp is taken before the command, because a refused erase must look like no change at
    // all: the same stamp and no undo step.
    uint64_t stamp = f.doc->drawing.change_stamp;
    f.run("ERASE");
    EXPECT_EQ(f.doc->drawing.entities.count, 1u);
    EXPECT_EQ(f.doc->undo.undo_count, 0);
    EXPECT_EQ(f.doc->drawing.change_stamp, stamp);
    EXPECT_FALSE(f.logged("Objects erased."));
    EXPECT_EQ(f.last_log(), "Nothing was erased: the selected objects are on locked layers.");

    f.add_line(Vec3{0, 1, 0}, Vec3{1, 1, 0})->selected = 1;
    // With a mixed selection the unlocked line goes and the locked one stays, as one undo step.
    f.run("ERASE");
    EXPECT_EQ(f.doc->drawing.entities.count, 1u);  // the locked one stays
    EXPECT_EQ(f.doc->drawing.entities.items[0].layer, locked);
    EXPECT_EQ(f.doc->undo.undo_count, 1);
}

TEST(Executor, RotateAndMirrorNeedAPlanUcs)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->selected = 1;
    // These axes span the XZ plane: their cross product is (0,-1,0), so the UCS is not parallel to
    // the world XY plane and ROTATE is refused.
    f.doc->ucs_x_axis = Vec3{1, 0, 0};
    f.doc->ucs_y_axis = Vec3{0, 0, 1};  // FRONT
    f.run("ROTATE");
    EXPECT_EQ(f.last_log(),
              "ROTATE requires a UCS parallel to the WCS XY plane. Use UCS World; drawing unchanged.");
    EXPECT_STREQ(f.doc->command_name, "");
    EXPECT_STREQ(f.doc->prompt, "Command:");
    // A refused command leaves the selection alone, so the user can change the UCS and repeat it.
    EXPECT_TRUE(f.doc->drawing.entities.items[0].selected);

    f.doc->ucs_x_axis = Vec3{0, 1, 0};
    // The cross product is now (0,0,1). A turn about Z keeps the plane, so ROTATE starts, and with
    // the selection already made it goes straight to its base point.
    f.doc->ucs_y_axis = Vec3{-1, 0, 0};  // turned about Z only
    f.run("ROTATE");
    EXPECT_STREQ(f.doc->command_name, "ROTATE");
    EXPECT_STREQ(f.doc->prompt, "Base point:");
}

TEST(Executor, IdleClicksSelectAndStartWindows)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    f.doc->view_scale = 1;
    // The click is half a unit off the line and still picks it at this view scale.
    f.point(5, 0.5);
    EXPECT_EQ(f.last_log(), "1 objects selected.");
    // With this flag set, the same click takes the object out of the selection.
    f.doc->selection_remove = 1;
    f.point(5, 0.5);
    EXPECT_EQ(f.last_log(), "0 objects selected.");
    f.doc->selection_remove = 0;
    // A click on empty space while no command runs becomes the first corner of a selection box.
    f.point(50, 50);
    EXPECT_TRUE(f.doc->window_pending);
    EXPECT_STREQ(f.doc->prompt, "Opposite corner (left to right: window; right to left: crossing):");
    int32_t before = f.doc->log_count;
    // A point that is not a number must be dropped without an echo or a message, even though a
    // second corner is awaited.
    f.point(NAN, 1);
    EXPECT_EQ(f.doc->log_count, before);
}

TEST(Executor, TypedInputOfTheRunningCommand)
{
    Doc f;
    f.run("LINE");
    // A question mark repeats the current prompt in the log and does not count as wrong input.
    f.run("?");
    EXPECT_EQ(f.last_log(), "First point:");
    f.run("banana");
    EXPECT_EQ(f.last_log(), "Enter a valid point or numeric value. Esc cancels.");
    EXPECT_EQ(f.doc->pending_severity, KV_E_INVALID_ARGUMENT);
    // Wrong input reports an error but keeps the command and its step, so the user can simply try
    // again.
    EXPECT_STREQ(f.doc->command_name, "LINE");

    f.run("SURFTAB1");
    ASSERT_STREQ(f.doc->command_name, "LINE");  // still typed input: SURFTAB1 is no point
    command_reset(f.doc);
    command_begin(f.doc, "SURFTAB1");
    // The lower limits differ: 2 is refused for SURFTAB1, which needs at least 3, and accepted for
    // SURFTAB2.
    f.run("2");
    EXPECT_EQ(f.last_log(), "SURFTAB1 requires an integer from 3 to 256.");
    command_begin(f.doc, "SURFTAB2");
    f.run("2");
    EXPECT_EQ(f.last_log(), "SURFTAB2 = 2");
    EXPECT_EQ(f.doc->options.surftab2, 2);
    // An accepted value ends the command at once.
    EXPECT_STREQ(f.doc->command_name, "");

    command_begin(f.doc, "CONFIRM_NEW");
    f.run("S");
    EXPECT_EQ(f.last_log(), "Use Cancel then SAVEAS before continuing.");
    // The question stays open after S and after an unknown answer. Only a valid reply closes it,
    // and the small c shows that case does not matter.
    EXPECT_STREQ(f.doc->command_name, "CONFIRM_NEW");
    f.run("maybe");
    EXPECT_EQ(f.last_log(), "Type Save, Discard or Cancel.");
    f.run("c");
    EXPECT_STREQ(f.doc->command_name, "");
}

TEST(Executor, FirstPromptsAndStartState)
{
    Doc f;
    f.doc->fillet_radius = 2.5;
    struct Case {
        const char *word;
        const char *prompt;
    } cases[] = {
        {"CIRCLE", "Specify center point or [3P/2P]:"},
        {"AREA", "First point or [Object]:"},
        {"LENGTH", "Select object:"},
        {"PLANESURF", "First corner or [Object]:"},
        {"QLEADER", "Leader arrow point:"},
        {"POLYGON", "Number of sides (3..1024):"},
        {"OFFSET", "Offset distance <1>:"},
        {"TRIM", "Select reference entities; Enter uses all if none selected:"},
        {"LAYER", "Layer: NEW name color | SET/HIDE/SHOW/LOCK/UNLOCK name:"},
        {"BOX", "Base point:"},
    };
    // Each command begins while the previous one is still running, so command_begin has to replace
    // the old state completely.
    for (const Case &c : cases) {
        command_begin(f.doc, c.word);
        EXPECT_STREQ(f.doc->command_name, c.word);
        EXPECT_STREQ(f.doc->prompt, c.prompt) << c.word;
    }
    // LAYER and BOX began later, yet TRIM is still the last command: being started is not enough
    // for them to become the one that Enter repeats.
    EXPECT_STREQ(f.doc->last_command, "TRIM");
    command_begin(f.doc, "FILLET");
    EXPECT_TRUE(f.logged("Current settings: Radius = 2.5"));
    // A line selected beforehand lets STRETCH skip its selection and start at step 2. The entity
    // count at the start is 1 for this single line.
    f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->selected = 1;
    command_begin(f.doc, "STRETCH");
    EXPECT_EQ(f.doc->command_step, 2);
    EXPECT_EQ(f.doc->copy_multiple, 1);
    EXPECT_EQ(f.doc->entity_count_at_start, 1u);
    EXPECT_EQ(f.doc->scratch_entity.type, ENTITY_DIMENSION);
}

// Every row of the command table starts headless without crashing and shows its first prompt
// or a message; Escape then returns to "Command:".
TEST(Executor, EveryCommandTableRowStarts)
{
    // One document serves all the rows, so state left behind by one command would disturb the
    // next.
    Doc f;
    for (int i = 0; i < command_ref_count(); ++i) {
        const CommandRef *row = command_ref_at(i);
        ASSERT_NE(row, nullptr);
        // Each command starts twice, first with nothing selected and then with the line selected,
        // since the selection decides which step comes first.
        for (int selected = 0; selected < 2; ++selected) {
            // The previous command is ended and its entities are dropped, so each start sees one
            // line only. The quit request is cleared too, because a command in the table may set
            // it.
            command_cancel_deselect(f.doc);
            entity_list_free(&f.doc->drawing.entities);
            f.add_line(Vec3{0, 0, 0}, Vec3{4, 3, 0})->selected = (uint8_t)selected;
            f.doc->quit_requested = 0;
            int32_t before = f.doc->log_count;
            std::string first_log = before ? f.doc->message_log[before - 1] : "";
            f.run(row->name);
            bool running = f.doc->command_name[0] != 0;
            bool prompted = running && std::strcmp(f.doc->prompt, "Command:") != 0;
            // The echo is one line; a message adds another (or a full log drops its oldest).
            bool messaged = f.doc->log_count > before + 1 ||
                            (f.doc->log_count == kLogLines && f.last_log().rfind("Command: ", 0) != 0);
            // View modes, DESELECT, REDRAW and PSPACE in model space act silently.
            static const char *const silent[] = {"RENDER", "WIREFRAME", "HIDE", "SHADE", "DESELECT", "REDRAW", "PSPACE"};
            // Commands in the silent list may leave no message, but the checks on the prompt and
            // on unknown commands still apply to them.
            bool quiet = false;
            for (const char *w : silent) quiet = quiet || std::strcmp(row->name, w) == 0;
            EXPECT_TRUE(prompted || messaged || quiet) << row->name << (selected ? " with a selection" : "");
            // A command that has already ended must have put the idle prompt back.
            if (!running) {
                EXPECT_STREQ(f.doc->prompt, "Command:") << row->name;
            }
            // Commands that work on a selection have to ask for one when none exists.
            if (running && (row->flags & CMD_SELECTION_FIRST) && !selected) {
                EXPECT_TRUE(f.doc->selecting_objects) << row->name;
            }
            // A row of the table is a command the engine knows and has built.
            for (int32_t k = before; k < f.doc->log_count; ++k) {
                const std::string line = f.doc->message_log[k];
                EXPECT_EQ(line.find("Unknown command"), std::string::npos) << row->name << ": " << line;
                EXPECT_EQ(line.find("not available"), std::string::npos) << row->name << ": " << line;
            }
            f.run("");
        }
    }
    command_cancel_deselect(f.doc);
    EXPECT_STREQ(f.doc->prompt, "Command:");
}

TEST(Executor, ModulePicksAnEntityForTheStep)
{
    Doc f;
    int32_t locked = layer_ensure(&f.doc->drawing, "LOCKED", 1);
    f.doc->drawing.layers[locked].locked = 1;
    // Entities are kept by handle, not by pointer, because that is what command_pick_entity takes.
    uint64_t free_handle = f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->handle;
    uint64_t locked_handle = f.add_line(Vec3{0, 1, 0}, Vec3{1, 1, 0}, locked)->handle;
    f.run("ERASE");
    // This handle belongs to no entity. The three calls separate a missing entity, a locked layer
    // and a successful pick by their result codes.
    EXPECT_EQ(command_pick_entity(f.doc, free_handle + 1000), KV_E_ENTITY_GONE);
    EXPECT_EQ(command_pick_entity(f.doc, locked_handle), KV_E_LAYER_LOCKED);
    EXPECT_EQ(command_pick_entity(f.doc, free_handle), KV_OK);
    EXPECT_TRUE(f.doc->drawing.entities.items[0].selected);
    // After R the same successful pick removes the entity from the selection.
    f.run("R");
    EXPECT_EQ(command_pick_entity(f.doc, free_handle), KV_OK);
    EXPECT_FALSE(f.doc->drawing.entities.items[0].selected);
    command_reset(f.doc);
    // LINE waits for a point, so an entity is refused as unsupported and not as invalid.
    f.run("LINE");
    EXPECT_EQ(command_pick_entity(f.doc, free_handle), KV_E_UNSUPPORTED);
    command_reset(f.doc);
    f.run("AREA");  // at its point step AREA takes no entity
    ASSERT_STREQ(f.doc->command_name, "AREA");
    EXPECT_EQ(command_pick_entity(f.doc, free_handle), KV_E_UNSUPPORTED);
    // O moves AREA to step 10, where it takes an object. The answer to the same handle changes
    // from unsupported to invalid argument.
    f.run("O");
    EXPECT_EQ(f.doc->command_step, 10);
    EXPECT_EQ(command_pick_entity(f.doc, free_handle), KV_E_INVALID_ARGUMENT);  // an open line encloses nothing
    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.radius = 2;
    const uint64_t circle_handle = entity_list_append(&f.doc->drawing.entities, circle)->handle;
    // A circle is closed, so it passes where the open line failed at the same step.
    EXPECT_EQ(command_pick_entity(f.doc, circle_handle), KV_OK);
}

// Every command takes a run of typical answers, clicks and Enters without crashing, and the
// engine's invariants hold after each input.
TEST(Executor, EveryCommandSurvivesTypicalInput)
{
    // The answers mix absolute points, Enters, option letters, numbers, a polar offset (2 units at
    // 45 degrees), FROM with its base point and offset, and a meaningless word.
    const char *const inputs[] = {"0,0", "10,5", "", "A", "3", "@2<45", "FROM", "1,1", "@1,0", "foo", "", "", "?"};
    // Commands that save take these answers as file names: they land in a folder of the test's own.
    app_test::TempDir dir;
    char here[4096];
    // The old folder is noted before the change and restored at the end, since the current folder
    // belongs to the whole process and the temporary one is about to be removed.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    Doc f;
    for (int i = 0; i < command_ref_count(); ++i) {
        const CommandRef *row = command_ref_at(i);
        command_cancel_deselect(f.doc);
        entity_list_free(&f.doc->drawing.entities);
        f.add_line(Vec3{0, 0, 0}, Vec3{10, 5, 0})->selected = 1;
        f.doc->quit_requested = 0;
        f.run(row->name);
        for (const char *input : inputs) {
            f.run(input);
            // The click after each answer also feeds the commands that wait for a pick and not for
            // text.
            f.point(2, 1);
            // Inputs such as FROM suspend the point being asked for. The depth must return without
            // falling below zero and must never pass the limit, even when a command ends midway.
            ASSERT_GE(f.doc->point_modifier_depth, 0) << row->name;
            ASSERT_LE(f.doc->point_modifier_depth, kPointModifierLimit) << row->name;
            // The user always has to see what is expected, so an empty prompt is an error in any
            // state.
            ASSERT_NE(f.doc->prompt[0], 0) << row->name;
        }
    }
    EXPECT_EQ(chdir(here), 0);
}

TEST(Executor, EnterDefaultsOfRunningCommands)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->selected = 1;
    // MOVE at its second point: Enter takes the base point as the displacement.
    f.run("MOVE");
    ASSERT_STREQ(f.doc->prompt, "Base point:");
    // The step and the base point are set directly, as if (3,4) had already been given.
    f.doc->command_step = 1;
    f.doc->step_points[0] = Vec3{3, 4, 0};
    f.enter();
    EXPECT_STREQ(f.doc->command_name, "");
    // The line from (0,0) to (1,0) moves by (3,4), so its start has x = 3 and its end y = 4.
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p0.x, 3, 1e-12);
    EXPECT_NEAR(f.doc->drawing.entities.items[0].p1.y, 4, 1e-12);

    f.doc->drawing.entities.items[0].selected = 1;
    f.run("STRETCH");
    // The selection already exists, so Enter moves STRETCH on to step 4, where it asks for a
    // displacement.
    f.enter();
    EXPECT_EQ(f.doc->command_step, 4);
    EXPECT_STREQ(f.doc->prompt, "Specify displacement vector in current UCS:");
    // Unlike MOVE, STRETCH has no default displacement: a second Enter gives a message and no
    // change.
    f.enter();
    EXPECT_EQ(f.last_log(), "Enter a displacement vector or press Esc to cancel.");
    command_reset(f.doc);

    f.run("TRIM");
    f.enter();
    EXPECT_EQ(f.doc->command_step, 1);
    // Enter without picked references means that all entities serve as cutting edges.
    EXPECT_TRUE(f.doc->trim_all_edges);
    EXPECT_STREQ(f.doc->prompt, "Pick portion to trim (Enter finishes):");
    f.enter();
    EXPECT_STREQ(f.doc->command_name, "");
    EXPECT_STREQ(f.doc->last_command, "TRIM");

    command_begin(f.doc, "ZOOM");  // started by the immediate ZOOM word
    // Zooming to the extents needs a view size. The line is one unit long, so fitting it to this
    // view has to give a large scale.
    f.doc->view_width = 1050;
    f.doc->view_height = 650;
    f.enter();  // extents
    EXPECT_STREQ(f.doc->command_name, "");
    EXPECT_GT(f.doc->view_scale, 5);

    f.run("DIMLINEAR");
    f.enter();
    // Enter in place of the first point makes DIMLINEAR ask for an object to measure.
    EXPECT_EQ(f.doc->command_step, 20);
    EXPECT_STREQ(f.doc->prompt, "Select object to dimension:");
    // The step is set directly to the placing of the dimension line, where T and A open their own
    // small questions.
    f.doc->command_step = 2;
    f.run("T");
    EXPECT_EQ(f.doc->command_substate, 10);
    f.run("GRID");  // dimension text, not the drawing aid
    EXPECT_STREQ(f.doc->scratch_entity.text, "GRID");
    EXPECT_STREQ(f.doc->prompt, "Dimension line location:");
    f.run("A");
    f.doc->step_points[0] = Vec3{0, 0, 0};
    // The angle is measured from the first point: from (0,0) to (5,5) it is 45 degrees, and the
    // rotation is stored in degrees.
    f.point(5, 5);  // a click about the first point gives the text angle
    EXPECT_NEAR(f.doc->scratch_entity.rotation, 45, 1e-9);
    f.run("A");
    f.enter();
    // Enter leaves the question about the angle and returns to the placing of the line.
    EXPECT_EQ(f.doc->command_substate, 0);
}

TEST(Executor, SnapIsOneSwitchOfTheProcess)
{
    Doc a, b;
    // The switch is a global shared by all documents and tests, so it is put into a known state
    // first.
    snap_to_grid = 0;
    a.run("SNAP ON");
    EXPECT_EQ(snap_to_grid, 1);
    EXPECT_EQ(a.doc->options.snap_grid, 1);
    // The second document never turned snap on. Its toggle gives OFF because it sees the value the
    // first one set.
    b.run("SNAP");
    EXPECT_EQ(b.last_log(), "SNAP OFF");
    EXPECT_EQ(snap_to_grid, 0);
}

// A scripted LINE reaches the saved DXF by both routes, run in the editor and run by the program
// headless; the editor and ezdxf read the saved line back.
TEST(Executor, ScriptedLineIsInTheSavedFile)
{
    app_test::TempDir dir;
    // The empty line is the Enter that ends LINE. The bad GRID argument and the unknown FOO come
    // after it to show that errors do not stop a script.
    app_test::write_file(dir / "line.scr", "LINE\n0,0\n10,0\n\ngrid maybe\nOSNAP END,MID\nFOO\n");
    app_test::write_file(dir / "check.py",
                         "import sys, ezdxf\n"
                         "doc = ezdxf.readfile(sys.argv[1])\n"
                         "print([(e.dxftype(), e.dxf.start.x, e.dxf.end.x) for e in doc.modelspace()])\n");
    // Both routes write their own file and then share the checks below, so they have to save the
    // same line.
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "headless program" : "in the editor");
        const std::string path = dir / (program ? "program.dxf" : "editor.dxf");
        if (program) {
            // The temporary folder is also the program's HOME, so whatever it sets up there goes
            // away with the test.
            app_test::RunResult r = app_test::run(app_test::program(dir) + " --headless --script '" + (dir / "line.scr") +
                                                  "' --export '" + path + "'");
            // The messages for the bad lines are printed, but the exit status is still 0.
            EXPECT_EQ(r.status, 0) << r.out;
            for (const char *line : {"Command: LINE\n", "First point: 0,0\n", "Specify next point or [Undo]: 10,0\n",
                                     "GRID accepts ON or OFF.\n", "Object snap modes updated.\n",
                                     "Unknown command: FOO. F1 lists commands.\n"})
                EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
        } else {
            Doc f;
            ASSERT_TRUE(script_run(f.doc, (dir / "line.scr").c_str()));
            EXPECT_STREQ(f.doc->command_name, "");
            // LINE remains the command to repeat although GRID, OSNAP and an unknown word were run
            // after it.
            EXPECT_STREQ(f.doc->last_command, "LINE");
            ASSERT_EQ(f.doc->drawing.entities.count, 1u);
            char msg[512] = "";
            ASSERT_TRUE(drawing_file_save(path.c_str(), &f.doc->drawing, 1, 0, msg, sizeof msg)) << msg;
        }
        // The Drawing is zeroed before drawing_init and opened from the file, so nothing of the
        // document that wrote it can help the check pass.
        Drawing *back = (Drawing *)std::calloc(1, sizeof(Drawing));
        drawing_init(back);
        char msg[512] = "";
        ASSERT_TRUE(drawing_file_open_auto(path.c_str(), back, msg, sizeof msg)) << msg;
        // Exactly one entity: the Enter in the script must not have added a segment, nor the lines
        // after it.
        ASSERT_EQ(back->entities.count, 1u);
        EXPECT_EQ(back->entities.items[0].type, ENTITY_LINE);
        EXPECT_EQ(back->entities.items[0].p0.x, 0);
        EXPECT_EQ(back->entities.items[0].p1.x, 10);
        drawing_release(back);
        // Only standard output is collected here, so a warning from Python cannot spoil the exact
        // comparison. Because the whole list is compared, any additional entity would show as
        // well.
        app_test::RunResult r = app_test::run("/usr/bin/python3 '" + (dir / "check.py") + "' '" + path + "'", false);
        EXPECT_EQ(r.out, "[('LINE', 0.0, 10.0)]\n") << "python3-ezdxf reads " << path;
    }
}
