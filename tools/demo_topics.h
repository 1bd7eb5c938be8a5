// The demo world's knowledge topics, shared by the data generator (which writes the names as
// "languages/en/knowledge.lst", one a line, the line number being the knowledge id) and the
// test server (which tells the player what they know and what they research).
#pragma once

namespace demo_knowledge {

constexpr int TOPIC_COUNT = 40;
constexpr const char* TOPICS[TOPIC_COUNT] = {
    "Herbology",         "Smelting",          "Book of Herbs",     "Basic Alchemy",     "Stone Masonry",
    "Tailoring Basics",  "Fletching",         "Animal Lore",       "Star Charts",       "Mining Safety",
    "Rune Carving",      "Potion Theory",     "Advanced Alchemy",  "Leatherworking",    "Woodcutting",
    "Fire Making",       "Fishing Knots",     "Candle Making",     "Glass Blowing",     "Map Reading",
    "Summoning Circles", "Weapon Balance",    "Shield Craft",      "Armour Fitting",    "Bow Strings",
    "Arrow Heads",       "Old Tongues",       "Trade Routes",      "Coin Weights",      "Bread Baking",
    "Brewing",           "Beekeeping",        "Gem Cutting",       "Silver Work",       "Iron Forging",
    "Ore Assaying",      "Spell Weaving",     "Crystal Lore",      "Night Watch",       "Healing Hands",
};
// Known from the start (GET_KNOWLEDGE_LIST at log-in): the first of each five, and the book.
constexpr bool known_at_log_in(int id) { return id % 5 == 0 || id == 2; }
// Researched at log-in, with its points; the research ends after this many steps of walking.
constexpr int RESEARCHING = 12;  // as the statistics block says (demo_stats.cpp)
constexpr int RESEARCH_TOTAL = 100;
constexpr int RESEARCH_LEFT = 40;
constexpr int STEPS_TO_FINISH = 12;
// The description QUERY_KNOWLEDGE_ENTRY gets for any topic.
constexpr const char* DESCRIPTION_FORMAT = "%s: notes gathered by the scholars of the valley. Read it to learn more.";

}  // namespace demo_knowledge
