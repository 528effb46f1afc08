#pragma once

#include "core/storage/dbsettings.h"
#include "core/storage/settingscipher.h"

#include <QString>

// Remembered sign-in data of the sign-in dialog.
struct TLocalInfoRemember
{
    bool RememberUserCode = false;
    QString RememberedUserCode;
    bool RememberPassword = false;
    QString RememberedPassword;

    friend bool operator==(const TLocalInfoRemember&, const TLocalInfoRemember&) = default;
};

// The local settings of the program, in two INI files named "<program name>.culi":
//
//   the user's file, in the user's own configuration folder; its text values are enciphered
//   with the user's key (TSettingsCipher), the two Remember flags are plain INI Booleans:
//   [FBS]      S  database server "host,port"; empty: the embedded SQLite database
//              L  database login     D  database (the SQLite file when S is empty; empty:
//              P  database password     the default file in the user's data folder)
//   [Remember] RememberUserCode, RememberedUserCode, RememberPassword, RememberedPassword
//   [ETM]      ETM  number of divisions this user ran (decimal)
//   [Import]   LastFolder  the folder the last student list was chosen from
//
//   the machine's file, beside the program, for what holds for every account of the computer;
//   readable by all, so its values are plain text (nothing secret belongs there), and written
//   only when the program may write it:
//   [ASP]      CuIP  address of the page that tells the client its network address
//   [General]  Format=2  (a file without it is of the earlier form, below)
//
// With no machine file given, the user's file holds both parts (--settings, tests).
//
// A missing file or key reads as empty text, false or 0; the first write creates the file. A
// value this user's key cannot decipher (another account's, or one from before the key was
// made anew) reads as absent: the user's own value replaces it on the next write. Only a file
// that cannot be read at all fails its operation, which then returns false with the failure text
// in error, for the caller to show ("错误"): "LoadCULI_Basic Error!" (naming the file and what to
// do), "culi Error!" or "culi_ETM_ETM Error!".
//
// The earlier form kept everything, enciphered, in the file beside the program. Its values that
// this user's key deciphers are taken over into the user's file when that lacks them (and
// removed from the machine's file when it can be written); the address page is written back in
// plain text. Values enciphered with another account's key stay for that account to take over.
class TLocalSettings
{
public:
    // filePath: the user's file; machineFilePath: the machine's file (empty: the user's file).
    TLocalSettings(const QString& filePath, const TSettingsCipher& cipher,
                   const QString& machineFilePath = QString());

    // "<folder of the program>/<program file name without extension>.culi".
    static QString FilePathForProgram(const QString& programFilePath);

    static QString BasicErrorText() { return QStringLiteral("LoadCULI_Basic Error!"); }
    // "LoadCULI_Basic Error!" with the file that cannot be read and what the user can do.
    static QString BasicErrorText(const QString& unreadableFile);
    static QString RememberErrorText() { return QStringLiteral("culi Error!"); }
    static QString ETMErrorText() { return QStringLiteral("culi_ETM_ETM Error!"); }

    const QString& FilePath() const { return FFilePath; }
    // The machine's file; the user's file when none was given.
    const QString& MachineFilePath() const { return FMachineFilePath; }

    // FBS (user's file) and ASP (machine's file); writes defaultAddressPage as CuIP when the
    // machine's file has none and can be written.
    bool TryLoadBasic(TDBSettings& db, QString& addressPage, const QString& defaultAddressPage,
                      QString* error = nullptr);
    bool TryStoreDBSettings(const TDBSettings& db, QString* error = nullptr);

    bool TryLoadRemember(TLocalInfoRemember& remember, QString* error = nullptr);
    bool TryStoreRemember(const TLocalInfoRemember& remember, QString* error = nullptr);

    // The division counter; written as 0 when missing.
    bool TryLoadETM(qint64& count, QString* error = nullptr);
    bool TryStoreETM(qint64 count, QString* error = nullptr);
    // The folder the new-task wizard opens its file dialog in; empty when none was stored or it
    // cannot be read (a convenience: no error).
    QString LastImportFolder() const;
    bool TryStoreLastImportFolder(const QString& folder);

private:
    void TakeOverEarlierValues();

    QString FFilePath;
    TSettingsCipher FCipher;
    QString FMachineFilePath;
};
