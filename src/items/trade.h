// The trade session with another player: both sides' acceptance and the trade window.
// Main thread only.
#pragma once

// How far each side has accepted the trade (0 not, 1 first accept, 2 confirmed).
extern int trade_you_accepted;
extern int trade_other_accepted;

// Ends any trade: both sides' acceptance is cleared and the trade window hidden.
void end_trade_session();
