/*
 * While a take is pending, want() only records the wish; taken() or failed() must follow every
 * take_ call, or later wishes have no effect.
 */
#include "session/heldinhibition.h"

namespace tandrel {

HeldInhibition::HeldInhibition(std::function<void()> take,
                               std::function<void(const QVariant&)> release)
    : take_(std::move(take)), release_(std::move(release)) {}

void HeldInhibition::want(bool held) {
    wanted_ = held;
    if (pending_) return;
    if (held && !token_) {
        pending_ = true;
        take_();
        return;
    }
    if (!held && token_) {
        const QVariant token = *token_;
        // Cleared before release_ runs, so the same token cannot be released twice.
        token_.reset();
        release_(token);
    }
}

void HeldInhibition::adopt(const QVariant& token) {
    wanted_ = true;
    token_ = token;
}

void HeldInhibition::taken(const QVariant& token) {
    pending_ = false;
    token_ = token;
    if (!wanted_) want(false);
}

void HeldInhibition::failed() {
    pending_ = false;
}

}  // namespace tandrel
