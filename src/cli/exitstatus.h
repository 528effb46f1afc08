#pragma once

// The exit statuses of every zeb command (RunZeb).
inline constexpr int kOk = 0;       // done
inline constexpr int kFailure = 1;  // the input was sound, the work failed (a file, the database)
inline constexpr int kBadInput = 2; // the command line or the input is wrong
