// Server text handling: every RAW_TEXT line (but channel 255) passes process_server_text
// before it reaches the text buffer. A fixed set of server lines acts on the client
// (harvesting, the game date and time, counters, glow, buddy requests, private-message
// bookkeeping and more); lines the player does not want are dropped (ignored senders,
// emote-only local chat, repeated notices, replies to the client's own probes); the word
// filters run last. Also the small state those lines drive and the HUD reads: the glow state
// and its probe, the special-day flag, the unread private messages and the repeated-notice
// times. Main thread only.
#pragma once

// The line (zero-terminated in a buffer of buffer_size bytes, changed in place) -> its new
// length, 0 to drop it.
int process_server_text(char* text, int length, int buffer_size, int channel);

// Storage and inventory clicks: the next "You cannot access the storage from here!" shows
// even within 5 s of the last.
void reset_storage_notice();

// The glow state (1 on, 0 off) as the last "Glow on!" or "Glow off!" said.
int glow_state();
// The "#glow" indicator's refresh: learns the glow state without changing it by sending
// "#glow" twice (the second 1.5 s after the first reply) and hiding both replies. 1 while the
// probe has not finished (or the glow perk is missing), else 0.
int glow_indicator_refresh();
// After each log-in: the probe may run again.
void reset_glow_probe();

// 1 between "Today is a special day:" and the end of that day; the HUD's day indicator.
int special_day_active();
void set_special_day();
// On every connection and when the server ends the day.
void clear_special_day();

// Private messages shown since the HUD last reset the count.
int unread_pm_count();
void reset_unread_pm_count();

// The sound "AFK Message", for messages kept while away.
void play_afk_message_sound();

// 1 when a local chat line (colour byte, speaker, words) says nothing but emote words and the
// option `emote_filter` is on: the line is dropped. Your own emote words are also sent.
int local_text_is_only_emotes(const char* text);
// 1 when the word triggers an emote; when the speaker is you the emote is also sent.
int match_emote_word(const char* word, int speaker_is_you);

// The item the server said you started to harvest ("" when none); the harvest counter counts
// under it.
const char* harvested_item_name();

// Back to the start of a run: no probe, no glow, no unread messages, no notice shown. For
// tests.
void reset_server_text_state();
