// The events a browser host reports to its parent, with the numbers a parent dispatches on.
#pragma once

enum class BrowserEvent : int {
    BeforeNavigate2 = 0,
    DocumentComplete = 1,
    DownloadBegin = 2,
    ProgressChange = 3,
    DownloadComplete = 4,
    NavigateComplete2 = 5,
    StatusTextChange = 6,
    TitleChange = 7,
    PrintTemplateInstantiation = 8,
    PrintTemplateTeardown = 9,
};
