#include "exports/conversion_notices.h"

#include <string_view>

namespace ostrel::exports {

namespace {

bool StartsWith(const std::string &text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string &text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Notifications of what a reader or writer made up for, with nothing lost: the block records
// and tables an R12 file has none of, and the objects without a writer, which the writer sums up
// by name ("left out: ...").
bool MadeUpFor(const std::string &message)
{
    return (StartsWith(message, "Block record [") && message.find("] not found at line ") != std::string::npos) ||
           (StartsWith(message, "Table ") && EndsWith(message, " not found in the document")) ||
           StartsWith(message, "Object not implemented : ");
}

} // namespace

io::NotificationEventHandler::Callback ConversionNotices::Callback()
{
    return [this](const void *, const io::NotificationEventArgs &args) {
        if (Reported(args.GetNotificationType()) && !MadeUpFor(args.Message())) Add(args.Message());
    };
}

bool ConversionNotices::Reported(io::NotificationType type)
{
    return type != io::NotificationType::None;
}

void ConversionNotices::Add(const std::string &line)
{
    std::string text = line;
    for (char &c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (text.empty()) return;
    const auto [at, added] = index_.emplace(text, lines_.size());
    if (!added) {
        ++repeats_[at->second];
        return;
    }
    lines_.push_back(std::move(text));
    repeats_.push_back(1);
}

namespace {

std::string MoreNotices(size_t count) { return std::to_string(count) + (count == 1 ? " more notice." : " more notices."); }

} // namespace

std::string ConversionNotices::Reply(size_t replySize) const
{
    if (replySize <= 1) return {};
    const size_t room = replySize - 1;
    std::vector<std::string> lines;
    lines.reserve(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i)
        lines.push_back(repeats_[i] > 1 ? lines_[i] + " (" + std::to_string(repeats_[i]) + " times)" : lines_[i]);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t rest = lines.size() - i - 1;
        std::string next = out.empty() ? lines[i] : out + "\n" + lines[i];
        // The count line must still fit after this line unless this is the last one.
        std::string tail;
        if (rest) {
            tail = "\n";
            tail += MoreNotices(rest);
        }
        if (next.size() + tail.size() > room) {
            const std::string count = MoreNotices(lines.size() - i);
            if (out.empty()) return count.size() <= room ? count : std::string();
            return out + "\n" + count;
        }
        out = std::move(next);
    }
    return out;
}

} // namespace ostrel::exports
