// Links the web pages ask to open in a new window go to the desktop: web addresses to the
// player's browser, mail addresses to the mail program. Nothing else is handed on (never a local
// file or another program's scheme), and only when the player clicked: a page's script cannot
// open windows on the desktop by itself.
#pragma once

class QUrl;

// Whether the desktop may be given this URL: http and https with a host, or mailto.
bool HandsToDesktop(const QUrl& url);

// Opens the URL on the desktop when it may be handed on and the player asked for it.
void OpenOnDesktop(const QUrl& url, bool userInitiated);
