// The message log: 128 lines of at most 511 bytes, oldest first.
#include "app/message_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/document.h"

static void log_vprintf(Document *doc, const char *format, va_list args)
{
    if (doc->log_count >= kLogLines) {
        // Moves the newer 127 lines down one slot in a single block, leaving the last slot free
        // for the new line.
        memmove(doc->message_log[0], doc->message_log[1], (size_t)(kLogLines - 1) * kLogLineSize);
        doc->log_count = kLogLines - 1;
    }
    char *line = doc->message_log[doc->log_count];
    vsnprintf(line, kLogLineSize, format, args);
    doc->log_count++;
}

void log_printf(Document *doc, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    log_vprintf(doc, format, args);
    va_end(args);
}

void log_printf_level(Document *doc, int32_t status, const char *format, ...)
{
    // The first nonzero status is kept; later calls do not replace it, even with a different one.
    if (doc->pending_severity == 0) doc->pending_severity = status;
    char text[kLogLineSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    log_printf(doc, "%s", text);
}

void log_lines(Document *doc, const char *text)
{
    if (!text) return;
    while (*text) {
        // A last line without a newline is still logged: "a\n\nb" gives two entries, a and b.
        const char *end = std::strchr(text, '\n');
        const size_t n = end ? (size_t)(end - text) : std::strlen(text);
        if (n > 0) log_printf(doc, "%.*s", (int)n, text);
        if (!end) break;
        text = end + 1;
    }
}
