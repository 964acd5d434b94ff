// The Windows launcher's resources: its dialog templates, pictures and icon, and the settings
// dialog's controls (the main window's and the panel's are in control_ids.h).
#pragma once

#define IDD_MAIN 101
#define IDD_PANEL 102
#define IDD_SETTINGS 103
#define IDI_LAUNCHER 128
#define IDP_SKIN 131

#define IDC_SETTINGS_RATE_LABEL 1200
#define IDC_SETTINGS_RATE 1201
#define IDC_SETTINGS_RATE_SPIN 1202
#define IDC_SETTINGS_RUNNER 1203
#define IDC_SETTINGS_BROWSE 1204
#define IDC_SETTINGS_RUNNER_LABEL 1205
#define IDC_SETTINGS_RATE_UNIT 1206
#define IDC_SETTINGS_HINT 1207
