#pragma once

// Package-private: sessions that follow the terminals of the stand-in Orca.
// The world's "orcaWorld" member (or else $KUVO_ORCA_WORLD) names the stand-in
// Orca's world file; without one nothing is linked.

namespace standin::zib {

class StateEdit;

// Brings each session with a terminal in line with it: a prompt on its
// screen makes it "waiting" with the terminal's tool (default "Bash"), and an
// answered prompt moves a waiting one on to "working", each with a new
// "since"; a change pushes the "sessions" frame. Called inside an edit.
void LinkOrcaSessions(StateEdit& edit);

}  // namespace standin::zib
