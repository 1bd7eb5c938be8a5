// Equipped (enhanced) actors: player characters built from exchangeable parts. The
// enhanced-actor message (ADD_NEW_ENHANCED_ACTOR) with its part indices, guild tag and custom
// textures; items put on and taken off (ACTOR_WEAR_ITEM, ACTOR_UNWEAR_ITEM), their mesh
// changes waiting in the actor's item-change queue until its next command step; and the
// preview actor of the new-character screen. The composed texture is made by the texture
// threads (gfx/actor_textures.h): this module names its 25 parts and asks for rebuilds.
//
// Main thread. Functions that take an actor need the actor registry lock held; the message
// handlers take it themselves. An enhanced_actor belongs to its actor_record and goes with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/actor_textures.h"

struct actor_record;

// Body parts of the wear and unwear messages.
enum body_part : int {
  BODY_PART_WEAPON = 0,
  BODY_PART_SHIELD = 1,
  BODY_PART_CAPE = 2,
  BODY_PART_HELMET = 3,
  BODY_PART_LEGS = 4,
  BODY_PART_SHIRT = 5,
  BODY_PART_BOOTS = 6,
  BODY_PART_NECK = 7,
};

// The part indices that mean "nothing worn": no texture and no mesh.
constexpr int SHIELD_NONE = 11;
constexpr int CAPE_NONE = 30;
constexpr int HELMET_NONE = 20;
constexpr int NECK_NONE = 0;
constexpr int WEAPON_NONE = 0;
// Eyes indices above this count as 0.
constexpr int LAST_EYES_INDEX = 11;
// Weapons worn on the hand (gloves, claws): their picture is the hands' texture and their
// mask the glove's, instead of a weapon texture.
constexpr int FIRST_GLOVE_WEAPON = 47;
constexpr int LAST_GLOVE_WEAPON = 48;

// The glove's texture slot is the compositor's hands mask: the hands region blends the hands
// texture (a glove's picture, or the bare skin) over the bare hands through it, so a glove
// covers what its mask covers and the skin shows elsewhere. Without a glove the slot is empty
// and the hands texture is copied whole.
constexpr int ACTOR_PART_GLOVE = ACTOR_PART_HANDS_MASK;

// A player name as the custom folders and the texture slots key it: at most 31 characters.
constexpr int PLAYER_NAME_SIZE = 32;
// "custom/player/<name>/" and "custom/guild/<id>/" fit.
constexpr int CUSTOM_FOLDER_SIZE = 64;

// The parts of one equipped actor, zero-filled at creation and owned by its actor_record.
struct enhanced_actor {
  uint32_t guild_id;     // the guild tag's bytes little-endian, first letter lowest; 0 without a tag
  int32_t guild_colour;  // the tag's colour code - 127
  // The cal3d core mesh of each part; -1 once the part was taken off.
  int32_t legs_mesh, head_mesh, shirt_mesh, weapon_mesh, shield_mesh, helmet_mesh, neck_mesh, cape_mesh, boots_mesh;
  actor_part_names textures;  // by actor_part_index; an empty name is an absent part
  float weapon_glow;          // glow_mode of the worn weapon
};

// ADD_NEW_ENHANCED_ACTOR: the payload, whose name's NUL the dispatcher found inside it. A bad
// definition (negative, or missing for a type other than 0, or without a neck table) is
// logged and the message dropped.
void add_enhanced_actor_from_server(const uint8_t* payload, int length);
// ACTOR_WEAR_ITEM: puts the item on the body part (body_part) of the actor; an id that no
// enhanced actor has, or another part number, does nothing. Takes the registry lock.
void actor_wear_item(int actor_id, int body_part, int item);
// ACTOR_UNWEAR_ITEM: takes the body part's item off. Takes the registry lock.
void take_off_actor_item_by_id(int actor_id, int body_part);

// The new-character screen's preview: an equipped actor of that type with id 0 at cell (x, y)
// (z just above 0, so that the ground is not looked up), standing with 20 of 20 health, kind
// 1, wearing the given body parts and nothing else, registered without mount. Null (logged)
// for a type without definition or neck table. Takes the registry lock to add it; the
// pointer is the registry's, valid while it holds the record.
actor_record* add_actor_interface(int actor_type, const char* name, int skin, int hair, int eyes, int shirt, float x,
                                  float y, float rotation, float scale, int legs, int boots, int head);

// Replaces a texture name (ACTOR_PART_NAME_SIZE bytes) by the player's own file, else the
// guild's, when one exists (the user's folder first, then the data): "%s%s" of folder and
// name. Nothing for an empty name, empty folders, a path that does not fit or while
// "showcustomclothing" is off.
void custom_texture_path(char* name, const char* player_folder, const char* guild_folder);
// The player name inside an actor name of that length: leading colour codes skipped, the
// characters that have a glyph (at most 31), one trailing blank dropped, lower-cased into out
// (PLAYER_NAME_SIZE bytes). Returns the position after the player name, where a guild tag's
// blank starts.
size_t player_name_from_actor_name(const char* name, size_t length, char* out);
// The guild of an actor name: when what follows the player name is 3 to 6 bytes, a blank, a
// colour code and the tag, *id gets the tag's bytes and *colour the code - 127 (1); else both
// stay 0 (0).
int guild_of_actor_name(const char* name, uint32_t* id, int32_t* colour);
// The change waits in the actor's item-change queue when its changes are deferred: a rebuild
// of its texture is asked for now, and 1 returned while fewer than 16 changes wait. 0 when
// the change must be applied at once (not deferred, or the queue full; a full queue drops
// the changes of that part it holds, which the one applied now supersedes).
int queue_item_change(actor_record* actor, int body_part, int item);
// Starts the glow of the weapon kind on the actor (none for most kinds).
void start_weapon_effect(actor_record* actor, int weapon_kind);

// The folder of a player's own textures, "custom/player/<name>/", into out; 1 when written.
// Only a name of letters, digits and "_" makes a folder: any other (empty, a slash, "..",
// colour codes) gives 0 and an empty out, so a name from the server never leads outside the
// custom folder.
int custom_player_folder(const char* player_name, char* out, size_t size);
// The folder of a guild's own textures, "custom/guild/<id>/", the id printed unsigned.
void custom_guild_folder(uint32_t guild_id, char* out, size_t size);

// The warning about a data set without eyes is given once a run; tests start it again.
void reset_missing_eyes_notice();
