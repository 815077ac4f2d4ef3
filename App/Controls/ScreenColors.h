#pragma once

#include <QColor>

namespace quorza {

// The program's colours, shared by the screens.
// The window's tint: active controls, the location button while it shows the location.
inline constexpr QColor TINT_COLOR(176, 35, 236);
// The follow button's disc while following.
inline constexpr QColor FOLLOW_BACKGROUND_COLOR(72, 139, 244);
// The gradient of the follow button and the tutorial's next button, top to bottom.
inline constexpr QColor GRADIENT_START_COLOR(230, 121, 168);
inline constexpr QColor GRADIENT_END_COLOR(174, 51, 232);
// The focus button's image, and its disc while focusing.
inline constexpr QColor FOCUS_TINT_COLOR(142, 142, 147);
// Thin grey scroll bars without arrows for the dark cards laid over the map (a style sheet).
inline constexpr const char *DARK_SCROLL_BAR_STYLE =
    "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px; }"
    "QScrollBar::handle:vertical { background: rgb(99, 99, 102); border-radius: 1px; min-height: 30px; }"
    "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page { height: 0; "
    "background: none; }";

} // namespace quorza
