// The information dialogs: Section Properties (18), Drawing Properties (16), About (11) and the
// Text Window (25). They hold no working copy; each is drawn from the active document.
#pragma once

#include <cstddef>
#include <cstdint>

struct Application;

constexpr int32_t kDialogAbout = 11;
constexpr int32_t kDialogDrawingProperties = 16;
constexpr int32_t kDialogSectionProperties = 18;

// What opens a saved report in the browser (the module host's report_open_browser, installed by
// the program; null: the report is only saved).
void info_dialogs_set_report_opener(void (*open)(Application *app, const char *path));

// The Drawing Properties lines, each ending in a line feed.
void drawprops_text(Application *app, char *out, size_t size);
void drawprops_open(Application *app);
void drawprops_draw(Application *app);
void drawprops_click(Application *app, int32_t x, int32_t y);
void drawprops_key(Application *app, int32_t key, uint16_t modifiers);

void sectionprops_draw(Application *app);
void sectionprops_click(Application *app, int32_t x, int32_t y);
void sectionprops_key(Application *app, int32_t key, uint16_t modifiers);

void about_open(Application *app);
void about_draw(Application *app);
void about_click(Application *app, int32_t x, int32_t y);
void about_key(Application *app, int32_t key, uint16_t modifiers);

void textwin_draw(Application *app);
void textwin_click(Application *app, int32_t x, int32_t y, bool shift);
// A held press that began on a line: the selection runs from the anchor to the line under y.
void textwin_drag(Application *app, int32_t y);
void textwin_drag_end(Application *app);
void textwin_key(Application *app, int32_t key, uint16_t modifiers);
