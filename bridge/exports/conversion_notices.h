// What a conversion left out or changed, gathered from the notifications of its reader and writer
// and given back with a successful reply.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "io/notification.h"

namespace ostrel::exports {

class ConversionNotices {
public:
    // A callback for a reader or writer; only notifications that tell of lost or changed data are kept.
    io::NotificationEventHandler::Callback Callback();
    // Adds one line (repeated lines are kept once, with their count).
    void Add(const std::string &line);
    // Whether a notification of this level tells of data left out or changed.
    static bool Reported(io::NotificationType type);
    size_t Count() const { return lines_.size(); }
    // The lines, one a line, as many as fit into a reply of that size (its NUL included), and
    // a last line with the count of the rest.
    std::string Reply(size_t replySize) const;

private:
    std::vector<std::string> lines_;
    std::vector<size_t> repeats_;
    std::map<std::string, size_t> index_;
};

} // namespace ostrel::exports
