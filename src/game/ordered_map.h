#pragma once
// A map that keeps its keys in the order they were first added, as the
// server's JSON objects list them (the first team of a table is the first
// one the server names). Small: lookups walk the entries.
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace domino {

template <typename Key, typename Value>
class OrderedMap {
  public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> init) {
        for (const auto& [k, v] : init) (*this)[k] = v;
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    iterator find(const Key& key) {
        return std::find_if(begin(), end(), [&](const value_type& e) { return e.first == key; });
    }
    const_iterator find(const Key& key) const {
        return std::find_if(begin(), end(), [&](const value_type& e) { return e.first == key; });
    }
    bool contains(const Key& key) const { return find(key) != end(); }
    std::size_t count(const Key& key) const { return contains(key) ? 1 : 0; }

    // The value of a key; a new key is added at the end with a default value.
    Value& operator[](const Key& key) {
        auto it = find(key);
        if (it != end()) return it->second;
        entries_.emplace_back(key, Value{});
        return entries_.back().second;
    }
    Value& at(const Key& key) {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("no such key");
        return it->second;
    }
    const Value& at(const Key& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("no such key");
        return it->second;
    }
    // Adds the key at the end unless present; true when it was added.
    std::pair<iterator, bool> emplace(const Key& key, Value value) {
        auto it = find(key);
        if (it != end()) return {it, false};
        entries_.emplace_back(key, std::move(value));
        return {std::prev(end()), true};
    }
    std::size_t erase(const Key& key) {
        auto it = find(key);
        if (it == end()) return 0;
        entries_.erase(it);
        return 1;
    }

    bool operator==(const OrderedMap&) const = default;

  private:
    std::vector<value_type> entries_;
};

// As a JSON object, keys in the map's order (an ordered_json keeps it).
template <typename BasicJson, typename Value>
void to_json(BasicJson& j, const OrderedMap<std::string, Value>& m) {
    j = BasicJson::object();
    for (const auto& [k, v] : m) j[k] = v;
}

template <typename BasicJson, typename Value>
void from_json(const BasicJson& j, OrderedMap<std::string, Value>& m) {
    if (!j.is_object())
        throw BasicJson::type_error::create(
            302, "type must be object, but is " + std::string(j.type_name()), &j);
    m.clear();
    for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = it.value().template get<Value>();
}

}  // namespace domino
