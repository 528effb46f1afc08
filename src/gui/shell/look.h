#pragma once

class QApplication;

// The one look of the desktop program: the Fusion style with a calm blue palette and a default
// font that can show Chinese (sizes stay the platform's).
void ApplyZebLook(QApplication& app);
