// The command-line executor and the Enter handler.
#pragma once

struct Document;

// Runs one typed command line in the document; outcomes go to its log.
void command_line_execute(Document *doc, const char *line);
// Enter in the document (checked against an open module transaction).
void command_enter_checked(Document *doc);
