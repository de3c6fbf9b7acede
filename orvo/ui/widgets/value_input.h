#pragma once

// Value inputs bind a widget to a variable of the caller (a check box to a
// bool, a text field to a string). The widget is rebuilt every pass, so the
// binding runs at one fixed moment: once the public constructor that built
// the widget has returned (its children included), and before the caller
// reads the result. The same timing serves the after-input actions some
// widgets queue (a link's navigation, a segment's choice).
//
// Each public constructor raises the engine's `building` depth while it runs
// and calls endBuild after; an input queued at depth d is ready once the
// depth is below d (or when forced after the view function). Change and
// submit notices raised by bindings are visible until the next pass starts
// and make the frame run another build pass.
//
// Thread contract: main (UI) thread only.

#include <any>
#include <cstdint>
#include <functional>

namespace orvo::ui {

class engine;
struct node;
struct state;

// A node's binding function, run when its value input is applied.
using bindFn = void (*)(node& n);

struct valueInput {
  node* n = nullptr;
  int32_t building = 0;  // the depth when queued
};

struct inputAction {
  node* n = nullptr;
  std::function<void()> fn;
  int32_t building = 0;
};

// Ends one public constructor call: lowers the depth (never below 0) and
// applies what became ready.
void endBuild(engine& rt);
// Applies the ready value inputs and runs the ready actions; with force,
// everything queued.
void finalizeInputs(engine& rt, bool force);
// Forgets this pass's inputs and actions; at the start of every pass.
void resetInputs(engine& rt);

// Gives n its binding function; the first one given queues n's input at the
// current depth.
void bindInput(node& n, bindFn fn);
// Queues fn to run for n with the timing of value inputs; it runs only while
// n is live and enabled.
void queueAction(node& n, std::function<void()> fn);

// Raises a change (or submit) notice on st: at once inside a frame, else at
// the next application of its input.
void raiseChange(state& st);
void raiseSubmit(state& st);
// Raises a change for an element of a live engine with a state, as if the
// user had changed its value.
void setChanged(node& n);
// Whether n belongs to a live engine, has a state, and neither it nor an
// ancestor (nor its committed state) is disabled.
bool usable(const node& n);

// The binding of a check box or switch: a click inverts the bound bool
// (state::valueBinding holds the bool*) and raises a change.
void toggleInput(node& n);

// Answers of the per-frame queries on the node's state; each applies the
// pending inputs first. clicked and clicks mark n clickable and consume a
// reported click.
bool clicked(node& n);
int clicks(node& n);
bool changed(node& n);
bool submitted(node& n);

}  // namespace orvo::ui
