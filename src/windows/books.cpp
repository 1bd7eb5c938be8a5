#include "windows/books.h"

void initialize_books_registry() {}
