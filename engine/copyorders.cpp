#include "engine/copyorders.h"

#include <functional>

namespace tandrel {

size_t CopyOrders::KeyHash::operator()(const Key& k) const {
    const size_t a = k.vonHash;
    return a ^ (k.nachHash + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

CopyOrders::Key CopyOrders::keyOf(std::string_view von, std::string_view nach) {
    return Key{von, nach, std::hash<std::string_view>{}(von), std::hash<std::string_view>{}(nach)};
}

bool CopyOrders::contains(const std::string& Von, const std::string& Nach) const {
    const Key forward = keyOf(Von, Nach);
    const Key back{forward.nach, forward.von, forward.nachHash, forward.vonHash};
    return keys_.count(forward) > 0 || keys_.count(back) > 0;
}

void CopyOrders::add(TAuftrag order) {
    const TAuftrag& stored = orders_.emplace_back(std::move(order));
    keys_.insert(keyOf(stored.Von, stored.Nach));
}

}  // namespace tandrel
