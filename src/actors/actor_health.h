// The server's damage, healing and health messages applied to actors: health points, the
// damage number the banner shows, the death sound and count, and blood.
// Main thread; each call takes the actor registry lock itself.
#pragma once

// How long a damage or healing number shows, ms.
constexpr int DAMAGE_SHOW_MS = 2000;

// The strength of the blood a hit throws: truncate((damage / sqrt(max health))^0.75) + 0.5.
// 0 without a known maximum health.
float blood_strength(int damage, int max_health);

// The declarations of actor_damaged, actor_healed and set_actor_health_value stand with the
// actor records (actors.h), as the message dispatcher calls them.
