// The message line of a form's entry loop: one row that says why a value was refused, or a word
// on a value taken, or the current field's prompt, drawn over the screen's cells, which it saves
// and puts back. Owns where the line goes and its colours.
#pragma once

#include "../ui/console.h"
#include "../values/form_records.h"

// A message line while it is shown: its place and the cells it covers.
struct MessageLine {
    bool shown = false;
    int row = 0, left = 0, right = 0;      // absolute; right - left + 1 columns
    ScreenCell under[CONSOLE_MAX_COLUMNS]; // whole cells: every character comes back
};

enum MessageKind {
    MESSAGE_LINE_REFUSAL, // bright white on red
    MESSAGE_LINE_NOTE,    // black on light grey
    MESSAGE_LINE_PROMPT,  // yellow on blue: the current field's prompt
};

// Shows the text (after clearing the line shown before; "" only clears) on the row below the
// open form; when the screen has none below it, on the lowest row inside the form that holds no
// field, within its frame; else on the row above it; else on its bottom frame line. A text longer
// than the form is wide widens the line as far as the screen allows. The attribute and the text
// window are the caller's to set again (the window must be the whole screen).
void message_line_show(MessageLine *m, const Form *form, const char *text, MessageKind kind);

// Puts the cells under the line back; nothing when it is not shown.
void message_line_clear(MessageLine *m);
