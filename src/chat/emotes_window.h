// The emotes window and the sending of emotes. Main thread only.
#pragma once

// Sends PERFORM_EMOTE with the emote's id, unless an emote went out within the last second.
void send_emote(int emote_id);
