// Spells and sigils.
#pragma once

#include <cstdint>

void read_spells_definitions();

// The spells window opens minimised (0 or 1); kept by the client state.
extern int spell_window_start_mini;

// GET_YOUR_SIGILS: the sigils owned, bits 0-31 and 32-63.
void set_known_sigils(uint32_t mask0_31, uint32_t mask32_63);
// Which spells can be cast, after every inventory change, stats message and sigil list.
void refresh_spell_cast_flags();
// SPELL_ITEM_TEXT.
void show_spell_item_text(const char* text, int length);
// GET_ACTIVE_SPELL, GET_ACTIVE_SPELL_LIST (10 bytes, 255 empty) and REMOVE_ACTIVE_SPELL.
void set_active_spell(int slot, int effect);
void set_active_spell_list(const uint8_t* effects);
void remove_active_spell(int slot);
// The effect id of an active-spell slot (-1 none) and the cookie of the sound it keeps playing
// (0 none).
int active_spell_effect(int slot);
uint32_t active_spell_sound(int slot);
// Stops each slot's sound and starts it again for the slots that hold a spell (after sound
// comes back on or all sounds were stopped).
void restart_active_spell_sounds();
// SPELL_CAST: a result byte, then what that result carries (checked by the dispatcher).
void handle_spell_cast(const uint8_t* payload, int length);
// SEND_BUFF_DURATION: the duration in seconds of the buff last asked for.
void handle_buff_duration(int duration);
// "You just got food poisoned!": one more food poisoning.
void count_food_poisoning();

// Asks the server for the duration of the next buff waiting for one (the frame's periodic
// tasks).
void request_next_buff_duration();

// The game window's overlays of the active spells: their icons and the poison count.
void draw_active_spell_icons();
void draw_poison_count(int game_window);
// 1 while a spell waits for a location or for an actor as its target.
int spell_awaits_location();
int spell_awaits_actor();
// Sends a spell message (its type byte first, at most 30 bytes) and keeps it as the last
// spell.
void send_and_remember_spell(const uint8_t* message, int length);
// The repeat-spell key: sends the last spell again, when there is one.
void resend_last_spell();
// Console "show_spell": the last spell's name and bytes, or that there is none; returns 1.
int command_show_spell(char* text, int length);
