// Books.
#pragma once

void initialize_books_registry();
