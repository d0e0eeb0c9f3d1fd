// A document fixture for the command engine tests: run lines, feed points, read the log.
#pragma once

#include <memory>
#include <string>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"

namespace cmd_test {

// Owns one Document per test and wraps the calls that drive the command engine. The constructor
// initialises the document, and the destructor frees its contents before owner releases the
// memory; the unique_ptr also prevents copying, so that happens once. Member order matters, as doc
// is taken from owner. last_log returns an empty string while nothing is logged.
struct Doc {
    std::unique_ptr<Document> owner = std::make_unique<Document>();
    Document *doc = owner.get();
    Doc() { document_init(doc); }
    ~Doc() { document_free(doc); }
    void run(const std::string &line) { command_line_execute(doc, line.c_str()); }
    void enter() { command_enter_checked(doc); }
    void point(double x, double y, double z = 0) { command_point_input(doc, Vec3{x, y, z}); }
    std::string last_log() const { return doc->log_count ? doc->message_log[doc->log_count - 1] : ""; }
    bool logged(const std::string &part) const
    {
        for (int32_t i = 0; i < doc->log_count; ++i)
            if (std::string(doc->message_log[i]).find(part) != std::string::npos) return true;
        return false;
    }
    EntityRecord *add_line(Vec3 a, Vec3 b, int32_t layer = 0)
    {
        EntityRecord e = entity_init(ENTITY_LINE, layer);
        e.p0 = a;
        e.p1 = b;
        return entity_list_append(&doc->drawing.entities, e);
    }
};

}  // namespace cmd_test
