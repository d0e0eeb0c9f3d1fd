// The document's message log.
#pragma once

#include <cstdint>

struct Document;

// Appends one formatted line (cut to 511 bytes); a full log drops its oldest line.
void log_printf(Document *doc, const char *format, ...) __attribute__((format(printf, 2, 3)));
// As log_printf, first recording the status as the pending severity when none is set.
void log_printf_level(Document *doc, int32_t status, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Appends each line of a text as its own entry (empty lines skipped).
void log_lines(Document *doc, const char *text);
