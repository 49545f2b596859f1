// "Copy Hex As": the Text box's hex in the shape the next program takes it
// in (a C array, string escapes, another encoding's bytes), straight onto
// the clipboard, without touching either box.
#pragma once

class QPushButton;

namespace tavrolin {

class App;
class TextBox;

// Adds the "Copy Hex As" submenu, one entry per HexStyle in kHexStyles
// order, to the context menu of `hex_box` and to the right-click (or menu
// key) of `copy_hex`, whose plain click stays Copy Hex. Each entry runs
// App::copy_hex_as.
void add_copy_hex_as(App* app, TextBox* hex_box, QPushButton* copy_hex);

}  // namespace tavrolin
