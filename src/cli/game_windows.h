#pragma once

#include "capture/still/still_backend.h"

#include <QString>

#include <optional>

namespace glx::cli {

// The caption and executable a game's window carries, chosen so that the
// game's profile finds it with its title search and with its
// title-and-process search.
struct GameWindowIdentity {
    QString caption;
    QString executable;
};

// The identity for a dispatch title; a title the table does not know gets
// its own text as the caption and no executable.
GameWindowIdentity gameWindowIdentity(const QString& game);

// Client rectangle of a declared window, in screen pixels.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// "X,Y,W,H" with integers and a positive width and height. Nothing (and
// `error`) otherwise.
std::optional<WindowRect> parseWindowRect(const QString& text, QString* error = nullptr);

// The game's window on a still desktop, its client area at `rect`.
capture::StillWindow stillGameWindow(const QString& game, const WindowRect& rect);

} // namespace glx::cli
