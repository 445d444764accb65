#pragma once
// A map that keeps its entries in the order they were added, with unique keys. The row maps of
// the database layer are these: the statistics panel walks the rows in the order the database
// returned them.
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

template <class K, class V>
class InsertionOrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  // Adds an entry at the end; false (and nothing changed) when the key is present.
  bool insert(K key, V value) {
    if (index_.contains(key)) return false;
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
  }

  // The entry's value, added at the end with a default value when missing.
  V& operator[](const K& key) {
    if (const auto it = index_.find(key); it != index_.end()) return entries_[it->second].second;
    insert(key, V{});
    return entries_.back().second;
  }

  const V& at(const K& key) const {
    const auto it = index_.find(key);
    if (it == index_.end()) throw std::out_of_range("no entry for the key");
    return entries_[it->second].second;
  }
  V& at(const K& key) { return const_cast<V&>(std::as_const(*this).at(key)); }

  const V* find(const K& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool contains(const K& key) const { return index_.contains(key); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    index_.clear();
  }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  bool operator==(const InsertionOrderedMap& other) const { return entries_ == other.entries_; }

 private:
  std::vector<value_type> entries_;
  std::map<K, std::size_t> index_;
};

// One row: column name to text, in the table's column order.
using SqlRow = InsertionOrderedMap<std::string, std::string>;
// The rows of a read: key-column text to the row, in the order the database returned them.
using SqlRowMap = InsertionOrderedMap<std::string, SqlRow>;
