// The launcher's own face for a web view that cannot show the publisher's page: a dark pane with
// a framed note that the news cannot be reached and what the player can still do, drawn by the
// launcher (with the colours of the skin's panes), not by the browser control.
#pragma once

#include <windows.h>

// Paints the face into `rect` of `dc`. Without server lists the note says how to fetch them.
void DrawOfflineFace(HDC dc, const RECT& rect, bool haveLists);
