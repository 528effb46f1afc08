#pragma once
// A header of the desktop program, for the layering check's test.
