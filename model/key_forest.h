// An ordered map of keys, each with an optional record and an optional list of children.
// A compiled PPD keeps its keys and their options in one (KeyOptionForest) and the
// constraints between options in another (ConstraintForest), see model/forests.h.
//
// Keys iterate in ascending order, a key's children in insertion order. The forest owns
// every record, list and child in it. Pointers from GetData, GetChildren and FindChild stay
// valid until a key is added or the forest is cleared.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/soup_slot_id.h"

template <typename Key, typename Data, typename Child>
class KeyForest {
 public:
  using ChildList = std::vector<Child>;

  // Record and list live in the node itself, and the nodes in one sorted vector: a key
  // costs no allocation beyond its children's storage.
  struct Node {
    std::optional<Data> data;           // none until SetData
    std::optional<ChildList> children;  // none until the first child
  };
  static_assert(std::is_nothrow_move_constructible_v<Node>, "nodes move when keys are added");

  KeyForest() = default;
  virtual ~KeyForest() = default;
  KeyForest(const KeyForest&) = delete;
  KeyForest& operator=(const KeyForest&) = delete;

  // Stores a copy of `data` as the key's record, creating the key when absent. The key's
  // children stay. `data` may be a record of this forest: it is copied before a new key
  // could move the nodes.
  void SetData(const Key& key, const Data& data) {
    Data copy(data);
    NodeOf(key).data.emplace(std::move(copy));
  }

  // Appends a copy of `child` to the key's list, creating the key (without a record) and the
  // list when absent.
  // `child` and `children` may live in this forest: they are copied before a new key could
  // move the nodes.
  void AddChild(const Key& key, const Child& child) {
    Child copy(child);
    ListOf(key).push_back(std::move(copy));
  }

  void AddChildren(const Key& key, const ChildList& children) {
    ChildList copy(children);
    ChildList& list = ListOf(key);
    list.insert(list.end(), std::make_move_iterator(copy.begin()),
                std::make_move_iterator(copy.end()));
  }

  // Moves `children` to the end of the key's list (taking the whole list when the key has
  // none yet), creating the key when absent.
  void AddChildren(const Key& key, ChildList&& children) {
    ChildList taken(std::move(children));  // before a new key could move the nodes
    auto& list = NodeOf(key).children;
    if (!list) {
      list.emplace(std::move(taken));
    } else {
      list->insert(list->end(), std::make_move_iterator(taken.begin()),
                   std::make_move_iterator(taken.end()));
    }
  }

  // Destroys the key's children and list; the key and its record stay.
  void DropChildren(const Key& key) {
    if (Node* node = Find(key)) node->children.reset();
  }

  Data* GetData(const Key& key) {
    Node* node = Find(key);
    return node && node->data ? &*node->data : nullptr;
  }
  const Data* GetData(const Key& key) const { return const_cast<KeyForest*>(this)->GetData(key); }

  // The key's list, or null when the key is absent or has no list.
  ChildList* GetChildren(const Key& key) {
    Node* node = Find(key);
    return node && node->children ? &*node->children : nullptr;
  }
  const ChildList* GetChildren(const Key& key) const {
    return const_cast<KeyForest*>(this)->GetChildren(key);
  }

  // The first child of the key that matches `option` (Child::Matches), or null.
  Child* FindChild(const Key& key, SoupSlotID option) requires requires(const Child& child) {
    child.Matches(option);
  }
  {
    ChildList* list = GetChildren(key);
    if (!list) return nullptr;
    for (Child& child : *list) {
      if (!child.Differs(option)) return &child;
    }
    return nullptr;
  }
  const Child* FindChild(const Key& key, SoupSlotID option) const requires
      requires(const Child& child) {
    child.Matches(option);
  }
  { return const_cast<KeyForest*>(this)->FindChild(key, option); }

  void Clear() { nodes_.clear(); }
  // Room for `keys` keys without moving the nodes. May throw std::bad_alloc.
  void Reserve(size_t keys) { nodes_.reserve(keys); }
  bool IsEmpty() const { return nodes_.empty(); }

  // In-order traversal: each element is a (key, Node) pair.
  auto begin() const { return nodes_.cbegin(); }
  auto end() const { return nodes_.cend(); }

 private:
  using Entry = std::pair<Key, Node>;

  static bool KeyBefore(const Entry& entry, const Key& key) { return entry.first < key; }

  Node* Find(const Key& key) {
    const auto at = std::lower_bound(nodes_.begin(), nodes_.end(), key, KeyBefore);
    return at != nodes_.end() && at->first == key ? &at->second : nullptr;
  }

  // The key's node, made empty in its place when absent. Keys mostly arrive in ascending
  // order, and then the new node goes at the end.
  Node& NodeOf(const Key& key) {
    if (nodes_.empty() || nodes_.back().first < key) return nodes_.emplace_back(key, Node()).second;
    const auto at = std::lower_bound(nodes_.begin(), nodes_.end(), key, KeyBefore);
    if (at != nodes_.end() && at->first == key) return at->second;
    return nodes_.emplace(at, key, Node())->second;
  }

  ChildList& ListOf(const Key& key) {
    auto& children = NodeOf(key).children;
    if (!children) children.emplace();
    return *children;
  }

  std::vector<Entry> nodes_;  // sorted by key
};
