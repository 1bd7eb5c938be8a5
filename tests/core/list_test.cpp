// The linked list: order and back links after every change, and who frees what.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/list.h"

namespace {

// Drives the doubly linked list through building, unlinking and freeing, and compares its contents
// after the changes. Small integers cast to pointers serve as data, so nothing behind them may be
// freed or read. Tests using them let the list release its nodes only, and a separate test hands
// over heap blocks to cover the release of data as well.
void* as_data(intptr_t value) { return reinterpret_cast<void*>(value); }

// The data in order, checking every back link on the way.
std::vector<intptr_t> contents(list_node* list) {
  std::vector<intptr_t> values;
  // The first node must have a null back link, so the comparison starts from null.
  list_node* prev = nullptr;
  for (list_node* n = list; n; prev = n, n = n->next) {
    EXPECT_EQ(n->prev, prev);
    values.push_back(reinterpret_cast<intptr_t>(n->data));
  }
  return values;
}

TEST(NodeList, BuildsTakesAndUnlinksKeepingLinksWhole) {
  list_node* list = nullptr;
  EXPECT_EQ(node_list_take_first(&list), nullptr);
  EXPECT_EQ(node_list_append(list, as_data(1)), nullptr);  // appending needs a first node

  node_list_prepend(&list, as_data(2));
  node_list_prepend(&list, as_data(1));
  // Appending returns the new node, which is kept here so that it can be unlinked later.
  list_node* three = node_list_append(list, as_data(3));
  list_node* four = node_list_append(list, as_data(4));
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 2, 3, 4}));

  // Unlinks from the middle, then the end, then the front; the last case must also move the
  // caller's list pointer, which is why its address is passed.
  node_list_unlink(&list, three);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 2, 4}));
  node_list_unlink(&list, four);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 2}));
  node_list_unlink(&list, list);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{2}));

  EXPECT_EQ(node_list_take_first(&list), as_data(2));
  EXPECT_EQ(list, nullptr);
}

// The other list's first node has no back link, just like this list's own first node, so it can
// only be told apart by comparing it with the head.
TEST(NodeList, UnlinkRefusesTheFirstNodeOfAnotherList) {
  list_node* list = nullptr;
  list_node* other = nullptr;
  node_list_prepend(&list, as_data(1));
  node_list_prepend(&other, as_data(2));
  node_list_unlink(&list, other);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1}));
  EXPECT_EQ(contents(other), (std::vector<intptr_t>{2}));
  // Without a callback only the nodes are released, as this integer data requires.
  node_list_free_each(list, nullptr);
  node_list_free_each(other, nullptr);
}

// Global because the callbacks below capture nothing and have nowhere else to record.
std::vector<intptr_t> handed;

TEST(NodeList, CallbacksSeeTheDataAndTheNodeBeforeItGoes) {
  handed.clear();
  list_node* list = nullptr;
  for (intptr_t i = 3; i >= 1; --i) node_list_prepend(&list, as_data(i));
  node_list_unlink_with(&list, list->next, [](void* data, list_node* node) {
    EXPECT_EQ(node->data, data);
    handed.push_back(reinterpret_cast<intptr_t>(data));
  });
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 3}));
  node_list_free_each(list, [](void* data) { handed.push_back(reinterpret_cast<intptr_t>(data)); });
  EXPECT_EQ(handed, (std::vector<intptr_t>{2, 1, 3}));
}

TEST(NodeList, FreeAllReleasesNodesAndData) {
  list_node* list = nullptr;
  node_list_prepend(&list, malloc(8));
  node_list_append(list, malloc(8));
  node_list_free_all(list);  // the leak checker fails the run if anything stays
  node_list_free_all(nullptr);
  node_list_free_each(nullptr, nullptr);
}

}  // namespace
