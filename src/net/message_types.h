// The message types of the game protocol, both ways: the numbers every sender and handler
// uses. A frame on the wire is the type byte, a little-endian uint16 that counts the payload
// plus one, and the payload. All numbers inside payloads are little-endian unless a line says
// otherwise; texts carry no terminating NUL unless a line says "NUL".
//
// Three names travel both ways with the same number: RAW_TEXT, PROBE_ECHO and LETS_ENCRYPT.
// What the client does with each server type, and the least payload it accepts, is the
// dispatcher's table (net/dispatcher.cpp).
#pragma once

#include <cstdint>

// ---- both ways ----

constexpr uint8_t RAW_TEXT = 0;       // server: channel u8, text; client: text
constexpr uint8_t PROBE_ECHO = 60;    // client: empty, or the length bytes and payload of the server's probe
constexpr uint8_t LETS_ENCRYPT = 234;  // server: accepted u8; client: none

// ---- server to client ----

constexpr uint8_t ADD_NEW_ACTOR = 1;
constexpr uint8_t ADD_ACTOR_COMMAND = 2;
constexpr uint8_t YOU_ARE = 3;
constexpr uint8_t SYNC_CLOCK = 4;
constexpr uint8_t NEW_MINUTE = 5;
constexpr uint8_t REMOVE_ACTOR = 6;
constexpr uint8_t CHANGE_MAP = 7;
constexpr uint8_t KILL_ALL_ACTORS = 9;
constexpr uint8_t GET_TELEPORTERS_LIST = 10;
constexpr uint8_t PONG = 11;
constexpr uint8_t TELEPORT_IN = 12;
constexpr uint8_t TELEPORT_OUT = 13;
constexpr uint8_t PLAY_SOUND = 14;
constexpr uint8_t START_RAIN = 15;
constexpr uint8_t STOP_RAIN = 16;
constexpr uint8_t THUNDER = 17;
constexpr uint8_t HERE_YOUR_STATS = 18;
constexpr uint8_t HERE_YOUR_INVENTORY = 19;
constexpr uint8_t INVENTORY_ITEM_TEXT = 20;
constexpr uint8_t GET_NEW_INVENTORY_ITEM = 21;
constexpr uint8_t REMOVE_ITEM_FROM_INVENTORY = 22;
constexpr uint8_t HERE_YOUR_GROUND_ITEMS = 23;
constexpr uint8_t GET_NEW_GROUND_ITEM = 24;
constexpr uint8_t REMOVE_ITEM_FROM_GROUND = 25;
constexpr uint8_t CLOSE_BAG = 26;
constexpr uint8_t GET_NEW_BAG = 27;
constexpr uint8_t GET_BAGS_LIST = 28;
constexpr uint8_t DESTROY_BAG = 29;
constexpr uint8_t NPC_TEXT = 30;
constexpr uint8_t NPC_OPTIONS_LIST = 31;
constexpr uint8_t SEND_NPC_INFO = 33;
constexpr uint8_t GET_TRADE_OBJECT = 35;
constexpr uint8_t GET_TRADE_ACCEPT = 36;
constexpr uint8_t GET_TRADE_REJECT = 37;
constexpr uint8_t GET_TRADE_EXIT = 38;
constexpr uint8_t REMOVE_TRADE_OBJECT = 39;
constexpr uint8_t GET_YOUR_TRADEOBJECTS = 40;
constexpr uint8_t GET_TRADE_PARTNER_NAME = 41;
constexpr uint8_t GET_YOUR_SIGILS = 42;
constexpr uint8_t SPELL_ITEM_TEXT = 43;
constexpr uint8_t GET_ACTIVE_SPELL = 44;
constexpr uint8_t GET_ACTIVE_SPELL_LIST = 45;
constexpr uint8_t REMOVE_ACTIVE_SPELL = 46;
constexpr uint8_t GET_ACTOR_DAMAGE = 47;
constexpr uint8_t GET_ACTOR_HEAL = 48;
constexpr uint8_t SEND_PARTIAL_STATS = 49;
constexpr uint8_t SPAWN_BAG_PARTICLES = 50;
constexpr uint8_t ADD_NEW_ENHANCED_ACTOR = 51;
constexpr uint8_t ACTOR_WEAR_ITEM = 52;
constexpr uint8_t ACTOR_UNWEAR_ITEM = 53;
constexpr uint8_t PLAY_MUSIC = 54;
constexpr uint8_t GET_KNOWLEDGE_LIST = 55;
constexpr uint8_t GET_NEW_KNOWLEDGE = 56;
constexpr uint8_t GET_KNOWLEDGE_TEXT = 57;
constexpr uint8_t NPC_SAY_OVERTEXT = 58;
constexpr uint8_t BUDDY_EVENT = 59;
constexpr uint8_t FIRE_PARTICLES = 61;
constexpr uint8_t REMOVE_FIRE_AT = 62;
constexpr uint8_t DISPLAY_CLIENT_WINDOW = 63;
constexpr uint8_t OPEN_BOOK = 64;
constexpr uint8_t READ_BOOK = 65;
constexpr uint8_t CLOSE_BOOK = 66;
constexpr uint8_t STORAGE_LIST = 67;
constexpr uint8_t STORAGE_ITEMS = 68;
constexpr uint8_t STORAGE_TEXT = 69;
constexpr uint8_t SPELL_CAST = 70;
constexpr uint8_t GET_ACTIVE_CHANNELS = 71;
constexpr uint8_t MAP_FLAGS = 72;
constexpr uint8_t GET_ACTOR_HEALTH = 73;
constexpr uint8_t GET_3D_OBJ_LIST = 74;
constexpr uint8_t GET_3D_OBJ = 75;
constexpr uint8_t REMOVE_3D_OBJ = 76;
constexpr uint8_t GET_ITEMS_COOLDOWN = 77;
constexpr uint8_t SEND_BUFFS = 78;
constexpr uint8_t SEND_SPECIAL_EFFECT = 79;
constexpr uint8_t REMOVE_MINE = 80;
constexpr uint8_t GET_NEW_MINE = 81;
constexpr uint8_t GET_MINES_LIST = 82;
constexpr uint8_t DISPLAY_POPUP = 83;
constexpr uint8_t MISSILE_AIM_A_AT_B = 84;
constexpr uint8_t MISSILE_AIM_A_AT_XYZ = 85;
constexpr uint8_t MISSILE_FIRE_A_TO_B = 86;
constexpr uint8_t MISSILE_FIRE_A_TO_XYZ = 87;
constexpr uint8_t MISSILE_FIRE_XYZ_TO_B = 88;
constexpr uint8_t ACTOR_DO_EMOTE = 89;
constexpr uint8_t SEND_MAP_MARKER = 90;
constexpr uint8_t REMOVE_MAP_MARKER = 91;
constexpr uint8_t NEXT_NPC_MESSAGE_IS_QUEST = 92;
constexpr uint8_t HERE_IS_QUEST_ID = 93;
constexpr uint8_t QUEST_FINISHED = 94;
constexpr uint8_t SEND_ACHIEVEMENTS = 95;
constexpr uint8_t SEND_BUFF_DURATION = 96;
constexpr uint8_t MAP_SET_OBJECTS = 220;
constexpr uint8_t MAP_STATE_OBJECTS = 221;
constexpr uint8_t CLIENT_UPDATE_AVAILABLE = 240;
constexpr uint8_t CLIENT_VERSION_UNSUPPORTED = 241;
constexpr uint8_t CHARACTER_NEEDS_REDEFINE = 248;
constexpr uint8_t CHARACTER_DOES_NOT_EXIST = 249;
constexpr uint8_t LOG_IN_OK = 250;
constexpr uint8_t LOG_IN_NOT_OK = 251;
constexpr uint8_t CREATE_CHAR_OK = 252;
constexpr uint8_t CREATE_CHAR_NOT_OK = 253;

// ---- client to server, with their payloads ----
// The duplicate filter and rate limits of the send path apply to types 0, 1, 2, 6, 7, 11, 12,
// 21, 29, 30, 39 and 40; types 11, 12 and 22 are dropped while your actor walks.

constexpr uint8_t WALK_TO_TILE = 1;               // x u16, y u16 (height-map cells)
constexpr uint8_t PRIVATE_TEXT = 2;               // "name text"
constexpr uint8_t EXAMINE_ACTOR = 5;              // actor id u32
constexpr uint8_t SET_SITTING = 7;                // u8: 1 sit down, 0 stand up
constexpr uint8_t RESEND_NEARBY_ACTORS = 8;       // none
constexpr uint8_t SESSION_START = 9;              // none
constexpr uint8_t CLIENT_VERSION = 10;            // u16 10, u16 31, u8 1, u8 9, u8 7, u8 0, the 4 address
                                                  // bytes of the server, its port u16 big-endian
constexpr uint8_t ROTATE_ACTOR_LEFT = 11;         // none
constexpr uint8_t ROTATE_ACTOR_RIGHT = 12;        // none
constexpr uint8_t LATENCY_PROBE = 13;             // SDL ticks u32 (the server answers PONG with it)
constexpr uint8_t KEEP_ALIVE = 14;                // none
constexpr uint8_t ASK_OWN_POSITION = 15;          // none
constexpr uint8_t OPERATE_MAP_OBJECT = 16;        // object id u32, inventory position i32 (-1 no item)
constexpr uint8_t EXAMINE_INVENTORY_SLOT = 19;    // inventory position u8
constexpr uint8_t RELOCATE_INVENTORY_SLOT = 20;   // from position u8, to position u8
constexpr uint8_t HARVEST_OBJECT = 21;            // map object id u16
constexpr uint8_t DROP_FROM_INVENTORY = 22;       // inventory position u8, quantity u32
constexpr uint8_t TAKE_GROUND_ITEM = 23;          // ground-bag position u8, quantity u32
constexpr uint8_t EXAMINE_GROUND_ITEM = 24;       // ground-bag position u8
constexpr uint8_t OPEN_GROUND_BAG = 25;           // bag index u8
constexpr uint8_t CLOSE_GROUND_BAG = 26;          // none
constexpr uint8_t EXAMINE_MAP_OBJECT = 27;        // map object id u32
constexpr uint8_t ATTACK_ACTOR = 28;              // actor id u32
constexpr uint8_t NPC_REPLY = 29;                 // NPC actor id u16, response id u16
constexpr uint8_t MAKE_ITEMS = 30;                // count u8, count x {inventory position u8, quantity u16}
constexpr uint8_t ACTIVATE_INVENTORY_SLOT = 31;   // inventory position u8
constexpr uint8_t REQUEST_TRADE = 32;             // actor id u32
constexpr uint8_t TRADE_AGREE = 33;               // 16 bytes, one confirmation per trade slot
constexpr uint8_t TRADE_DISAGREE = 34;            // none
constexpr uint8_t TRADE_LEAVE = 35;               // none
constexpr uint8_t TRADE_OFFER_ITEM = 36;          // source u8: 1 then inventory position u8, or 2
                                                  // then storage id u8 below 256, else u16; then
                                                  // quantity u32 (the length tells the forms apart)
constexpr uint8_t TRADE_WITHDRAW_ITEM = 37;       // trade slot u8, quantity u32
constexpr uint8_t EXAMINE_TRADE_SLOT = 38;        // trade slot u8, side u8 (0 own, 1 partner)
constexpr uint8_t CAST_SIGILS = 39;               // sigil count u8, the sigil ids u8 each
constexpr uint8_t INTERACT_WITH_ACTOR = 40;       // actor id u32
constexpr uint8_t QUERY_KNOWLEDGE_ENTRY = 41;     // knowledge id u16
constexpr uint8_t COMBINE_INVENTORY_SLOTS = 42;   // first position u8, second position u8
constexpr uint8_t REQUEST_BOOK_PAGES = 43;        // book id u16, pages already held u16
constexpr uint8_t LIST_STORAGE_CATEGORY = 44;     // category id u8
constexpr uint8_t DEPOSIT_TO_STORAGE = 45;        // inventory position u8, quantity u32
constexpr uint8_t WITHDRAW_FROM_STORAGE = 46;     // storage item id u16, quantity u32
constexpr uint8_t EXAMINE_STORAGE_ITEM = 47;      // storage item id u16
constexpr uint8_t QUERY_SPELL_TITLE = 48;         // spell id u8
constexpr uint8_t GPU_REPORT = 49;                // 32 bytes (the video-information report)
constexpr uint8_t POPUP_ANSWER = 50;              // popup id u16, per answered option {option id u8,
                                                  // value or text}
constexpr uint8_t OBJECT_ALT_ACTION = 51;         // map object id u32
constexpr uint8_t SELECT_CHANNEL = 61;            // channel slot u8 (5, 6 or 7)
constexpr uint8_t ASK_QUEST_TITLE = 63;           // quest id u16
constexpr uint8_t PERFORM_EMOTE = 70;             // emote id u8
constexpr uint8_t QUERY_BUFF_TIME = 71;           // one buff bit u16 (a power of two)
constexpr uint8_t LOGIN_REQUEST = 140;            // user name, one blank, password, NUL
constexpr uint8_t CREATE_CHARACTER_REQUEST = 141;  // name, one blank, password, NUL, then skin, hair,
                                                   // shirt, pants, boots, actor type, head, eyes (u8 each)
constexpr uint8_t ASK_GAME_DATE = 230;            // none
constexpr uint8_t ASK_GAME_TIME = 231;            // none
constexpr uint8_t QUERY_SERVER_STATUS = 232;      // none

// Text commands the client itself sends as RAW_TEXT, the payload exactly as written with the
// values filled in: "#add_buddy %s", "#del_buddy %s", "#accept_buddy %s" and "#change_buddy %s %i"
// (name, colour number) from the buddy list; "#jc %d" and "#lc %d" (channel number) on joining
// and leaving channels; "#il" right after a log-in is accepted; "#research" after the first full
// statistics while the research state is missing; "#save" by the periodic local save; "#glow"
// by the glow probe after log-in.
