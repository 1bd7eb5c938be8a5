// The demo world's books, shared by the data generator (which writes the book files, the
// knowledge books' index "knowledge.xml" and the pictures) and the test server (which opens
// the letter when you use the book of herbs, and tells the guard's story in three parts).
#pragma once

namespace demo_books {

// The local paper letter the server names by file ("languages/en/" + LETTER_FILE).
constexpr int LETTER_ID = 300;
constexpr const char* LETTER_FILE = "books/letter.xml";
// The guard's story, a two-page book the client does not hold: sent in STORY_PARTS parts.
constexpr int STORY_ID = 777;
constexpr int STORY_PARTS = 3;
constexpr const char* STORY_TITLE = "The Watch on the Wall";
// The knowledge ids that have a book (the client opens them as 10000 + id).
constexpr int KNOWLEDGE_BOOKS[2] = {2, 3};
// The pictures the books show: a green leaf and a grey tower under a blue sky, 128 pixels.
constexpr const char* LEAF_PICTURE = "textures/book_leaf.dds";
constexpr const char* TOWER_PICTURE = "textures/book_tower.dds";

}  // namespace demo_books
