// An ordered map of keys, each with an optional record and an optional list of children.
// A compiled PPD keeps its keys and their options in one (KeyOptionForest) and the
// constraints between options in another (ConstraintForest), see settings/forests.h.
//
// Keys iterate in ascending order, a key's children in insertion order. The forest owns
// every record, list and child in it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "settings/soup_slot_id.h"

template <typename Key, typename Data, typename Child>
class KeyForest {
 public:
  using ChildList = std::vector<Child>;

  // Record and list live in the node itself: a key costs one allocation for its node (and
  // one for its children's storage), not three.
  struct Node {
    std::optional<Data> data;           // none until SetData
    std::optional<ChildList> children;  // none until the first child
  };

  KeyForest() = default;
  virtual ~KeyForest() = default;
  KeyForest(const KeyForest&) = delete;
  KeyForest& operator=(const KeyForest&) = delete;

  // Stores a copy of `data` as the key's record, creating the key when absent. The key's
  // children stay.
  void SetData(const Key& key, const Data& data) {
    nodes_[key].data.emplace(data);
  }

  // Appends a copy of `child` to the key's list, creating the key (without a record) and the
  // list when absent.
  void AddChild(const Key& key, const Child& child) { ListOf(key).push_back(child); }

  void AddChildren(const Key& key, const ChildList& children) {
    ChildList& list = ListOf(key);
    if (&list == &children) {
      const ChildList copy(children);
      list.insert(list.end(), copy.begin(), copy.end());
    } else {
      list.insert(list.end(), children.begin(), children.end());
    }
  }

  // Moves `children` to the end of the key's list (taking the whole list when the key has
  // none yet), creating the key when absent.
  void AddChildren(const Key& key, ChildList&& children) {
    auto& list = nodes_[key].children;
    if (!list) {
      list.emplace(std::move(children));
    } else {
      list->insert(list->end(), std::make_move_iterator(children.begin()),
                   std::make_move_iterator(children.end()));
    }
  }

  // Destroys the key's children and list; the key and its record stay.
  void DropChildren(const Key& key) {
    if (const auto found = nodes_.find(key); found != nodes_.end()) found->second.children.reset();
  }

  Data* GetData(const Key& key) {
    const auto found = nodes_.find(key);
    if (found == nodes_.end() || !found->second.data) return nullptr;
    return &*found->second.data;
  }
  const Data* GetData(const Key& key) const { return const_cast<KeyForest*>(this)->GetData(key); }

  // The key's list, or null when the key is absent or has no list.
  ChildList* GetChildren(const Key& key) {
    const auto found = nodes_.find(key);
    if (found == nodes_.end() || !found->second.children) return nullptr;
    return &*found->second.children;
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
  bool IsEmpty() const { return nodes_.empty(); }

  // In-order traversal: each element is a (key, Node) pair.
  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }

 private:
  ChildList& ListOf(const Key& key) {
    auto& children = nodes_[key].children;
    if (!children) children.emplace();
    return *children;
  }

  std::map<Key, Node> nodes_;
};
