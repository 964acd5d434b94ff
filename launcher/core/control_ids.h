// The identifiers of the main window's controls, the same in every face.
#pragma once

enum ControlId {
    kIdProgress = 1000,
    kIdPlay = 1002,
    kIdQuit = 1003,
    kIdStatus = 1008,
    kIdMinimize = 1009,
    kIdFirstServer = 1010,  // 1010-1019: server record 1-10
    kIdFeedView = 1020,
    kIdSliderView = 1021,
};
