#include "engine/copyorders.h"

#include <functional>

namespace tandrel {

size_t CopyOrders::KeyHash::operator()(const Key& k) const {
    const size_t a = std::hash<std::string_view>{}(k.von);
    const size_t b = std::hash<std::string_view>{}(k.nach);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

bool CopyOrders::contains(const std::string& Von, const std::string& Nach) const {
    return keys_.count(Key{Von, Nach}) > 0 || keys_.count(Key{Nach, Von}) > 0;
}

void CopyOrders::add(TAuftrag order) {
    const TAuftrag& stored = orders_.emplace_back(std::move(order));
    keys_.insert(Key{stored.Von, stored.Nach});
}

}  // namespace tandrel
