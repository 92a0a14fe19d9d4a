// TEMPORARY until dialogs lands MessageBox.
#include "dialogs/msgbox.h"
namespace ombrix {
[[gnu::weak]] void MessageBox(int16_t, int16_t, std::string_view) {}
}  // namespace ombrix
