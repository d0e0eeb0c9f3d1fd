// Events: ordered lists of handlers that a collection raises when it changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ostrel::io {

// Identifies one subscription of an event; 0 is never handed out.
using EventToken = uint64_t;

// Arguments of a before-event: a handler sets `Cancel` to veto the change.
struct CancelArgs {
    bool Cancel = false;
};

// A list of (token, handler) pairs. Handlers run in subscription order; a handler may
// subscribe or unsubscribe others while the event runs (the change takes effect on the next
// raise). An exception thrown by a handler leaves the event and stops the remaining handlers.
template <class Args>
class Event {
public:
    using Handler = std::function<void(Args &)>;

    // Adds a handler at the end and returns its token.
    EventToken Subscribe(Handler handler)
    {
        EventToken token = nextToken_.fetch_add(1, std::memory_order_relaxed);
        handlers_.emplace_back(token, std::move(handler));
        return token;
    }

    // Removes the handler of a token; false when the token is not subscribed.
    bool Unsubscribe(EventToken token)
    {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (it->first == token) {
                handlers_.erase(it);
                return true;
            }
        }
        return false;
    }

    // Runs every handler with the arguments.
    void Raise(Args &args) const
    {
        if (handlers_.empty()) return;
        if (handlers_.size() == 1) {
            Handler h = handlers_.front().second;
            h(args);
            return;
        }
        std::vector<Handler> snapshot;
        snapshot.reserve(handlers_.size());
        for (const auto &p : handlers_) snapshot.push_back(p.second);
        for (auto &h : snapshot) h(args);
    }

    bool HasHandlers() const noexcept { return !handlers_.empty(); }
    // Whether the handler of the token is the only one.
    bool HandledOnlyBy(EventToken token) const noexcept
    {
        return handlers_.size() == 1 && handlers_.front().first == token;
    }
    size_t Count() const noexcept { return handlers_.size(); }
    void Clear() noexcept { handlers_.clear(); }

private:
    std::vector<std::pair<EventToken, Handler>> handlers_;
    // Tokens are unique across all events, so a stale token never removes another handler.
    static inline std::atomic<EventToken> nextToken_{1};
};

} // namespace ostrel::io
