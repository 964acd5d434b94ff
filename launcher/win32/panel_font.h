// The face the launcher's own texts are drawn in: the first of a few common ones that has every
// Vietnamese letter on this system (older faces, and some systems' stand-ins for them, lack the
// letters with two marks).
#pragma once

#include <string>

std::wstring VietnameseFace();
