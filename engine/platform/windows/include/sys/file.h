// flock() on Windows: declared with the other file calls (LockFileEx on the whole file).
#pragma once
