// The LAYER command line: list, create, set, hide, show, lock, recolour, relinetype, rename and
// delete layers.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/drawing.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "ops/table_edits.h"
#include "model/undo.h"
#include "ops/edit_commit.h"

namespace {

// Carries out one LAYER command line at a time. layer_command cuts the arguments into an option, a
// layer name and further values, looks the name up, and then lets the branch for the option check
// everything before it touches the drawing. A refusal logs a message and returns with nothing
// changed. The branches that edit call undo_record first and edit_commit last, while SET just
// moves current_layer. Fewer than two words print the layer list.
constexpr int kMaxLayerWords = 6;
constexpr int32_t kStatusInvalid = 100;

// The word is cut to the 32-byte buffer before the compare. The keywords passed in are far shorter
// than that, so a cut word cannot match one by accident.
bool word_is(const char *w, const char *k)
{
    char buf[32];
    str_copy_bounded(buf, sizeof buf, w);
    return str_compare_nocase(buf, k) == 0;
}

// Splits into at most six words; false on a malformed line.
bool split_words(const char *s, char words[kMaxLayerWords][kNameSize], int *count)
{
    *count = 0;
    // Quotes keep blanks inside a word: NEW "Wall A" 3 gives NEW, Wall A and 3, so count is 3. A
    // quoted pair with nothing between gives an empty word, which callers have to check for.
    const char *p = s;
    for (;;) {
        while (*p && isspace((unsigned char)*p)) ++p;
        if (!*p) return true;
        // Tested once another word has begun, so six words followed by blanks pass and a seventh
        // word fails.
        if (*count == kMaxLayerWords) return false;
        const char *start, *end;
        if (*p == '"') {
            start = p + 1;
            end = strchr(start, '"');
            if (!end) return false;
            p = end + 1;
            // Text glued to a closing quote, as in "A"B, makes the line malformed instead of
            // starting a new word.
            if (*p && !isspace((unsigned char)*p)) return false;
        } else {
            start = p;
            while (*p && !isspace((unsigned char)*p)) ++p;
            end = p;
        }
        const size_t n = (size_t)(end - start);
        // A word needs room for its terminator, so a name of kNameSize characters or more is
        // refused, not cut: a shortened name could match a different layer.
        if (n >= kNameSize) return false;
        memcpy(words[*count], start, n);
        words[*count][n] = 0;
        ++*count;
    }
}

// Accepts a string only when strtol uses all of it, so 12x and an empty word fail and leave *out
// as it was. A number too large for long comes back clamped, which the callers' 1..255 test then
// rejects.
bool whole_int(const char *s, long *out)
{
    if (!*s) return false;
    char *end = nullptr;
    long v = strtol(s, &end, 10);
    if (*end) return false;
    *out = v;
    return true;
}

void list_layers(Document *doc)
{
    const Drawing *d = &doc->drawing;
    for (uint64_t i = 0; i < d->layer_count; ++i) {
        const LayerRecord *l = &d->layers[i];
        log_printf(doc, "%c %-18s ACI %3d %s %s", (int64_t)i == d->current_layer ? '*' : ' ', l->name, l->colour,
                   l->on ? "ON" : "OFF", l->locked ? "LOCKED" : "");
    }
}

}  // namespace

// The options whose whole argument is one layer name. layer_command uses this twice: to take an
// unquoted name with blanks, and to refuse a third word. NEW, RENAME, COLOR, LINETYPE and
// PROPERTIES can carry more words and so stay out.
bool layer_word_takes_name(const char *w)
{
    return word_is(w, "SET") || word_is(w, "HIDE") || word_is(w, "SHOW") || word_is(w, "LOCK") || word_is(w, "UNLOCK") ||
           word_is(w, "DELETE");
}

void layer_command(Document *doc, const char *args)
{
    Drawing *d = &doc->drawing;
    // Zeroed, so a word that was not given reads as an empty string.
    char words[kMaxLayerWords][kNameSize] = {};
    int count = 0;
    const char *p = args ? args : "";
    while (*p && isspace((unsigned char)*p)) ++p;
    char option[kNameSize] = {};
    {
        size_t n = 0;
        while (p[n] && !isspace((unsigned char)p[n])) ++n;
        // An overlong first word leaves option empty, which skips the shortcut below and leaves
        // the line to split_words.
        if (n < kNameSize) memcpy(option, p, n);
    }
    bool shortcut = false;
    // Lets an existing name with blanks go unquoted: with a layer Wall A, the line SET Wall A
    // gives the words SET and Wall A. If no such layer exists, split_words sees three words and
    // the request for quotes further down answers.
    if (option[0] && layer_word_takes_name(option)) {
        const char *rest = p + strlen(option);
        while (*rest && isspace((unsigned char)*rest)) ++rest;
        size_t n = strlen(rest);
        while (n > 0 && isspace((unsigned char)rest[n - 1])) --n;
        if (rest[0] != '"' && n < kNameSize) {
            char name[kNameSize];
            memcpy(name, rest, n);
            name[n] = 0;
            if (layer_lookup(d, name) >= 0) {
                str_copy_bounded(words[0], kNameSize, option);
                str_copy_bounded(words[1], kNameSize, name);
                count = 2;
                shortcut = true;
            }
        }
    }
    if (!shortcut && !split_words(p, words, &count)) {
        log_printf_level(doc, kStatusInvalid, "Invalid layer arguments. Put names containing spaces in double quotes.");
        return;
    }
    // A lone option such as NEW lists the layers too. Past this point words[1] has been given,
    // though it may be an empty quoted word.
    if (count <= 1) {
        list_layers(doc);
        return;
    }
    const char *opt = words[0];
    const char *name = words[1];
    // 7 is the colour NEW uses when no number is typed; colour_ok stays true in that case.
    long colour = 7;
    bool colour_ok = true;
    if (count >= 3) {
        // For LINETYPE and RENAME the third word is a name, so this usually fails. That does no
        // harm, because those branches do not look at colour_ok.
        colour_ok = whole_int(words[2], &colour);
        if (layer_word_takes_name(opt)) {
            log_printf(doc, "Put layer names containing spaces in double quotes.");
            return;
        }
    }
    // Negative when the name is unknown. The test for that waits, because NEW needs a missing
    // layer and the branches before it give their own messages.
    const int32_t L = layer_lookup(d, name);

    if (word_is(opt, "PROPERTIES")) {
        double scale = 0;
        // Five words are needed, for example PROPERTIES Walls 3 CONTINUOUS 0.5. The three values
        // are checked together, so a bad scale does not leave a new colour behind.
        const bool ok = L >= 0 && count == 5 && colour_ok && colour >= 1 && colour <= 255 &&
                        linetype_lookup(d, words[3]) >= 0 && parse_number(words[4], &scale) && std::isfinite(scale) &&
                        scale > 0 && scale <= 1e9;
        if (!ok) {
            log_printf_level(doc, kStatusInvalid, "Layer properties require ACI 1..255, a loaded linetype and positive scale.");
            return;
        }
        undo_record(&doc->undo, d);
        d->layers[L].colour = (int32_t)colour;
        str_copy_bounded(d->layers[L].linetype, kNameSize, words[3]);
        // The scale goes to the drawing, not to the layer named on the line.
        d->ltscale = scale;
        edit_commit(doc);
        return;
    }
    if (word_is(opt, "LINETYPE")) {
        const int32_t lt = count == 3 ? linetype_lookup(d, words[2]) : -1;
        if (L < 0 || lt < 0) {
            log_printf_level(doc, kStatusInvalid, "Choose an existing layer and loaded linetype.");
            return;
        }
        undo_record(&doc->undo, d);
        // Stores the name as the linetype table spells it, not as it was typed.
        str_copy_bounded(d->layers[L].linetype, kNameSize, d->linetypes[lt].name);
        edit_commit(doc);
        return;
    }
    if (word_is(opt, "RENAME")) {
        if (count != 3 || !words[2][0] || L < 0 || layer_lookup(d, words[2]) >= 0 || strcmp(name, "0") == 0) {
            log_printf_level(doc, kStatusInvalid, "Rename requires an existing nonzero layer and an unused name.");
            return;
        }
        undo_record(&doc->undo, d);
        // The isolation memory follows the rename, so UNISOLATE still finds the layer.
        if (doc->isolation_active)
            for (uint64_t k = 0; k < doc->isolation_saved_count; ++k)
                if (str_compare_nocase(doc->isolation_saved_names[k], d->layers[L].name) == 0)
                    str_copy_bounded(doc->isolation_saved_names[k], kNameSize, words[2]);
        // The old name must last until here, because the isolation loop above compares against it.
        // The layer index is rebuilt straight after, since the name changed in place.
        str_copy_bounded(d->layers[L].name, kNameSize, words[2]);
        layer_index_rebuild(d);
        edit_commit(doc);
        return;
    }
    if (word_is(opt, "DELETE")) {
        if (L < 0) {
            log_printf_level(doc, kStatusInvalid, "Layer not found: %s", name);
            return;
        }
        if (L == 0 || L == d->current_layer) {
            log_printf_level(doc, kStatusInvalid, "Cannot delete layer 0 or the current layer.");
            return;
        }
        // 1 and 2 both refuse, each with its own message; other results let the removal go on.
        const int use = layer_usage(d, L);
        if (use == 1) {
            log_printf_level(doc, kStatusInvalid, "Layer is in use.");
            return;
        }
        if (use == 2) {
            log_printf_level(doc, kStatusInvalid, "Layer is used by a block.");
            return;
        }
        undo_record(&doc->undo, d);
        drawing_layer_remove(d, L);
        edit_commit(doc);
        return;
    }
    if (word_is(opt, "NEW")) {
        if (L >= 0) {
            log_printf(doc, "Layer already exists.");
            return;
        }
        if (!name[0] || count > 3 || !colour_ok || colour < 1 || colour > 255) {
            log_printf_level(doc, kStatusInvalid, "ACI color must be 1..255.");
            return;
        }
        undo_record(&doc->undo, d);
        // The new layer also becomes current: NEW Walls makes it with colour 7, NEW Walls 3 with
        // colour 3.
        d->current_layer = layer_ensure(d, name, (int32_t)colour);
        edit_commit(doc);
        return;
    }
    if (L < 0) {
        log_printf_level(doc, kStatusInvalid, "Layer not found: %s", name);
        return;
    }
    if (word_is(opt, "SET")) {
        d->current_layer = L;
        log_printf(doc, "Current layer: %s", name);
        return;
    }
    const bool hide = word_is(opt, "HIDE"), show = word_is(opt, "SHOW"), lock = word_is(opt, "LOCK"),
               unlock = word_is(opt, "UNLOCK"), color = word_is(opt, "COLOR");
    if (!hide && !show && !lock && !unlock && !color) {
        log_printf_level(doc, kStatusInvalid, "Unknown layer option.");
        return;
    }
    // The word count is tested as well because COLOR Walls alone would still hold the default 7
    // with colour_ok true, and would recolour the layer unasked.
    if (color && (count != 3 || !colour_ok || colour < 1 || colour > 255)) {
        log_printf_level(doc, kStatusInvalid, "ACI color must be 1..255.");
        return;
    }
    // Reached with exactly one of the five flags set and its values checked, so each undo step
    // here stands for one real request.
    undo_record(&doc->undo, d);
    if (hide) d->layers[L].on = 0;
    if (show) d->layers[L].on = 1;
    if (lock) d->layers[L].locked = 1;
    if (unlock) d->layers[L].locked = 0;
    if (color) d->layers[L].colour = (int32_t)colour;
    edit_commit(doc);
}
