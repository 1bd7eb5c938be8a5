// A doubly linked list of data pointers (input history, server popups, URL list, language
// window). A list is the pointer to its first node, null when empty; operations that may
// change the first node take that pointer's address. The first node's prev is null.
// Not locked: each list belongs to one thread.
#pragma once

struct list_node {
  list_node* next;
  list_node* prev;
  void* data;
};

using list_data_function = void (*)(void* data);
using list_unlink_function = void (*)(void* data, list_node* node);

// Puts a new node holding data in front; returns it, or null (logged) when memory runs out.
list_node* node_list_prepend(list_node** list, void* data);
// Appends a node holding data after the last node of the non-empty list that starts at first;
// returns it, or null for an empty list or when memory runs out.
list_node* node_list_append(list_node* first, void* data);
// The first node's data, its node freed; null for an empty list.
void* node_list_take_first(list_node** list);
// Unlinks node from the list and frees it; its data is left alone.
void node_list_unlink(list_node** list, list_node* node);
// Calls function(node's data, node), then unlinks and frees the node.
void node_list_unlink_with(list_node** list, list_node* node, list_unlink_function function);
// Frees every node from first on, and each node's data with free(). Null is allowed.
void node_list_free_all(list_node* first);
// Frees every node from first on, handing each node's data to function. Null is allowed.
void node_list_free_each(list_node* first, list_data_function function);
