// The walk over the characters of the Text box that GSM 7-bit cannot write,
// the ones that make an SMS of it UCS-2: each selected in turn, so a
// writer can find and replace them.
#pragma once

namespace tavrolin {

class App;
class TextBox;

// Adds "Next Character Needing UCS-2" (F8) and "Previous Character Needing
// UCS-2" (Shift+F8) to `text_box`, its context menu included; each runs
// App::select_culprit.
void add_culprit_walk(App* app, TextBox* text_box);

}  // namespace tavrolin
