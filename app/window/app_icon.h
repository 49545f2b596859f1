// The program's icon, for its windows and the taskbar on every platform.
#pragma once

#include <QIcon>

namespace tavrolin {

// Every size drawn for the icon (16 to 256 pixels), from the program's
// resources; Qt picks the best one wherever the icon is shown.
[[nodiscard]] QIcon app_icon();

}  // namespace tavrolin
