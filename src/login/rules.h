// The rules: read from the language's "rules.xml" and shown in the rules window, whose accept
// button waits for a countdown.
#pragma once

// Half seconds the accept button still waits; lowered by the half-second timer.
extern int rules_accept_countdown;

// The rules window's id; -1 while it does not exist.
extern int rules_root_window_id;

// 1 when rules were read from "languages/<language>/rules.xml" (English as fallback).
int load_rules_xml();
// Creates the rules root window; returns its id.
int build_rules_window(int width, int height, int next_window, int countdown);
void cleanup_rules();

#include <cstdint>

// DISPLAY_CLIENT_WINDOW of kind 1 (rule numbers to mark) or 2 (countdown u16, the window to
// show next, then rule numbers): shows the rules.
void show_rules_from_server(int kind, const uint8_t* data, int length);
