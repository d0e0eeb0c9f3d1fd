// Notifications and progress records of the readers and writers, and their callback lists.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/color.h"

namespace ostrel::document {
class CadObject;
}

namespace ostrel::io {

enum class NotificationType : int32_t {
    NotImplemented = -1,
    None = 0,
    NotSupported = 1,
    Warning = 2,
    Error = 3,
};

// One notification: message, level and the caught exception (may be null).
class NotificationEventArgs {
public:
    NotificationEventArgs(std::string message, NotificationType type,
                          std::exception_ptr exception = nullptr)
        : message_(std::move(message)), type_(type), exception_(std::move(exception)) {}

    const std::string &Message() const { return message_; }
    NotificationType GetNotificationType() const { return type_; }
    const std::exception_ptr &Exception() const { return exception_; }

private:
    std::string message_;
    NotificationType type_;
    std::exception_ptr exception_;
};

// A list of callbacks (sender, args). Adding and removing is safe while another thread
// raises: a raise calls the list it saw when it started, in the order of attachment.
template <class Args>
class CallbackList {
public:
    using Callback = std::function<void(const void *sender, const Args &)>;
    using Token = uint64_t;

    Token Add(Callback callback)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto next = std::make_shared<Entries>(list_ ? *list_ : Entries{});
        Token token = ++lastToken_;
        next->emplace_back(token, std::move(callback));
        list_ = std::move(next);
        attached_.store(true, std::memory_order_release);
        return token;
    }

    // False when the token is not attached.
    bool Remove(Token token)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!list_) return false;
        auto next = std::make_shared<Entries>();
        bool found = false;
        for (const auto &e : *list_) {
            if (e.first == token && !found) {
                found = true;
                continue;
            }
            next->push_back(e);
        }
        if (found) list_ = next->empty() ? nullptr : std::move(next);
        attached_.store(list_ != nullptr, std::memory_order_release);
        return found;
    }

    bool Empty() const { return !attached_.load(std::memory_order_acquire); }

    void Raise(const void *sender, const Args &args) const
    {
        if (!attached_.load(std::memory_order_acquire)) return;
        std::shared_ptr<const Entries> seen;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen = list_;
        }
        if (!seen) return;
        for (const auto &e : *seen) e.second(sender, args);
    }

private:
    using Entries = std::vector<std::pair<Token, Callback>>;
    mutable std::mutex mutex_;
    std::shared_ptr<const Entries> list_;
    // Whether list_ holds a callback, for the raise and test of an empty list without the lock.
    std::atomic<bool> attached_{false};
    Token lastToken_ = 0;
};

using NotificationEventHandler = CallbackList<NotificationEventArgs>;

enum class ReadStage : int32_t { Read = 0, Build = 1 };

// A reference not yet resolved, by name and by handle as a file may give it.
struct ReferenceData {
    ReferenceData() = default;
    ReferenceData(std::optional<std::string> name, std::optional<uint64_t> handle)
        : Name(std::move(name)), Handle(handle) {}
    std::optional<std::string> Name;
    std::optional<uint64_t> Handle;
};

// The entity part of a progress record.
struct EntityData {
    EntityData(ReferenceData bookColor, document::Color color, bool isInvisible, ReferenceData layer,
               ReferenceData lineType, double lineTypeScale, document::LineWeightType lineWeight)
        : BookColor(std::move(bookColor)), Color(color), IsInvisible(isInvisible),
          Layer(std::move(layer)), LineType(std::move(lineType)), LineTypeScale(lineTypeScale),
          LineWeight(lineWeight) {}
    ReferenceData BookColor;
    document::Color Color;
    bool IsInvisible;
    ReferenceData Layer;
    ReferenceData LineType;
    double LineTypeScale;
    document::LineWeightType LineWeight;
};

// The description of one object in a progress record.
class CadObjectData {
public:
    CadObjectData(const document::CadObject &object, std::optional<uint64_t> ownerHandle,
                  std::optional<uint64_t> xdictHandle, std::optional<io::EntityData> entityData);

    // Null for an object without a name.
    const std::optional<std::string> &Name() const { return name_; }
    const std::string &ObjectName() const { return objectName_; }
    uint64_t Handle() const { return handle_; }
    std::optional<uint64_t> OwnerHandle() const { return ownerHandle_; }
    std::optional<uint64_t> XDictHandle() const { return xdictHandle_; }
    const std::optional<io::EntityData> &GetEntityData() const { return entityData_; }
    // "{ObjectName}:{Handle}".
    std::string ToString() const;

private:
    std::optional<std::string> name_;
    std::string objectName_;
    uint64_t handle_;
    std::optional<uint64_t> ownerHandle_;
    std::optional<uint64_t> xdictHandle_;
    std::optional<io::EntityData> entityData_;
};

class ProgressEventArgs {
public:
    ProgressEventArgs(ReadStage stage, CadObjectData current)
        : stage_(stage), current_(std::move(current)) {}
    ReadStage Stage() const { return stage_; }
    const CadObjectData &Current() const { return current_; }

private:
    ReadStage stage_;
    CadObjectData current_;
};

using ProgressEventHandler = CallbackList<ProgressEventArgs>;

} // namespace ostrel::io
