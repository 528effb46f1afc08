#pragma once

#include <QByteArray>

class QApplication;

// The program speaks Chinese whatever the system's language (on a computer set up in English,
// or with LANG=C.UTF-8 as freshly installed ones are): made before the QApplication, it has Qt
// take zh_CN as the system locale, so that Qt's own windows (the file dialog's dates, sizes and
// labels) follow; Release() after the QApplication exists gives the environment back, so that
// programs started from here (the exported workbook's viewer) see the user's own settings. The C
// library keeps the system's locale throughout.
class TChineseSystemLocale
{
public:
    TChineseSystemLocale();
    ~TChineseSystemLocale() { Release(); }
    TChineseSystemLocale(const TChineseSystemLocale&) = delete;
    TChineseSystemLocale& operator=(const TChineseSystemLocale&) = delete;

    void Release();

private:
    bool FHeld = false;
    bool FHadValue = false;
    QByteArray FOldValue;
};

// The one look of the desktop program: the Fusion style with a calm blue palette and a default
// font that can show Chinese (sizes stay the platform's).
void ApplyZebLook(QApplication& app);
