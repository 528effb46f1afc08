#pragma once

#include <QString>

class QWidget;

// The text of the about box: program name, version and purpose.
QString AboutText();
// "关于": the about box over parent.
void ShowAbout(QWidget* parent);
