// Dialog templates, pictures and control ids of the Windows demo (shared by demo.rc and the code).
#pragma once

#define IDD_DEMO 101
#define IDD_PANEL 102

#define IDP_SKIN 1
#define IDP_PLAY_NORMAL 10
#define IDP_PLAY_DISABLED 11
#define IDP_PLAY_HOVER 12
#define IDP_PLAY_PRESSED 13
#define IDP_CLOSE_NORMAL 20
#define IDP_CLOSE_HOVER 21
#define IDP_CLOSE_PRESSED 22
#define IDP_TRACK 30
#define IDP_FILL 31
#define IDP_MINIMISE_NORMAL 40
#define IDP_MINIMISE_HOVER 41
#define IDP_MINIMISE_PRESSED 42

#define IDC_PROGRESS 1000
#define IDC_PLAY 1002
#define IDC_CLOSE 1003
#define IDC_STATUS 1008
#define IDC_MINIMISE 1009
#define IDC_FAST 1010
#define IDC_SLOW 1011
#define IDC_BAR 1012
#define IDC_TITLE 1013
#define IDC_STEP 1100
