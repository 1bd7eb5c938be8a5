/*
 * Builds and takes apart chains of heap nodes that carry a caller's data pointer. Nodes start
 * zeroed, so insertion sets only the links that have a neighbour. A null prev marks the first
 * node: taking the first node restores that mark on its successor, and unlinking relies on it to
 * decide whether the list pointer itself must move.
 */
#include "core/list.h"

#include <cstdlib>

#include "engine/logging.h"

static list_node* new_node(void* data) {
  auto* node = static_cast<list_node*>(calloc(1, sizeof(list_node)));
  if (!node) {
    LOG_ERROR("Failed to allocate memory for list node");
    return nullptr;
  }
  node->data = data;
  return node;
}

list_node* node_list_prepend(list_node** list, void* data) {
  if (!list) return nullptr;
  list_node* node = new_node(data);
  if (!node) return nullptr;
  node->next = *list;
  if (*list) (*list)->prev = node;
  *list = node;
  return node;
}

list_node* node_list_append(list_node* first, void* data) {
  if (!first) return nullptr;
  list_node* node = new_node(data);
  if (!node) return nullptr;
  // No tail pointer is kept, so an append walks the chain from first to its end.
  list_node* last = first;
  while (last->next) last = last->next;
  last->next = node;
  node->prev = last;
  return node;
}

void* node_list_take_first(list_node** list) {
  if (!list || !*list) return nullptr;
  list_node* first = *list;
  void* data = first->data;
  *list = first->next;
  if (*list) (*list)->prev = nullptr;
  free(first);
  return data;
}

void node_list_unlink(list_node** list, list_node* node) {
  if (!list || !node) return;
  // A node without a predecessor must be this list's first, or it belongs elsewhere.
  if (!node->prev && *list != node) {
    LOG_ERROR("List node %p is not in this list", static_cast<void*>(node));
    return;
  }
  if (node->prev)
    node->prev->next = node->next;
  else
    *list = node->next;
  if (node->next) node->next->prev = node->prev;
  free(node);
}

void node_list_unlink_with(list_node** list, list_node* node, list_unlink_function function) {
  if (!list || !node) return;
  // The node is still linked while function runs. Function must not free or unlink it, because the
  // call below uses it again.
  if (function) function(node->data, node);
  node_list_unlink(list, node);
}

void node_list_free_all(list_node* first) {
  while (first) {
    // Read before the node is freed, since its link is gone afterwards.
    list_node* next = first->next;
    free(first->data);
    free(first);
    first = next;
  }
}

void node_list_free_each(list_node* first, list_data_function function) {
  while (first) {
    list_node* next = first->next;
    if (function) function(first->data);
    free(first);
    first = next;
  }
}
