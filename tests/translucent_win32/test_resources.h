// Templates, pictures and ids of the Win32 toolkit's tests (shared by the .rc and the code).
#pragma once

#define IDD_TEST_DIALOG 201
#define IDD_TEST_PANEL 202

#define IDP_TEST_SKIN 1
#define IDP_TEST_PLAY_NORMAL 10
#define IDP_TEST_PLAY_DISABLED 11
#define IDP_TEST_PLAY_HOVER 12
#define IDP_TEST_PLAY_PRESSED 13
#define IDP_TEST_TRACK 30
#define IDP_TEST_FILL 31
#define IDP_TEST_NOT_A_PICTURE 99

#define IDC_TEST_PLAY 1002
#define IDC_TEST_BAR 1000
#define IDC_TEST_LABEL 1008
