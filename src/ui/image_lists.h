#pragma once

#include <QPixmap>

namespace glx::ui {

// The window's two picture sets, each at 32 x 32 (the "_zoom_100" lists) and
// 48 x 48 (the "_zoom_150" lists). Pictures are drawn by the program, so
// they stay sharp at any size.
enum class ImageList {
    Common, // ImList_zoom_*: 3 delete row, 4 stop, 5 start, 6 add row, 7 save,
            // 9 delete file, 10 listen, 11 dictionary / NPC list set, 12 no NPC list
    Game,   // ImList_Game_zoom_*: 2 and 3 no preset file, 4 and 5 preset file
            // (the higher index when the game's preset is in use)
};

inline constexpr int kImageSize100 = 32;
inline constexpr int kImageSize150 = 48;

// The picture `index` of `list` at `sizePx` x `sizePx` device pixels; a null
// pixmap for an index the list does not have. UI thread (QPixmap).
QPixmap imageListPicture(ImageList list, int index, int sizePx);

} // namespace glx::ui
