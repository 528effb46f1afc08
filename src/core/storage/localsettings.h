#pragma once

#include "storage/dbsettings.h"
#include "storage/settingscipher.h"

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

// The local settings file "<program name>.culi" beside the program: an INI file whose text
// values are enciphered (TSettingsCipher); the two Remember flags are plain INI Booleans.
//
//   [FBS]      S  database server "host,port"; empty: the embedded SQLite database
//              L  database login     D  database (the SQLite file when S is empty; empty:
//              P  database password     the default file in the user's data folder)
//   [ASP]      CuIP  address of the page that tells the client its network address
//   [Remember] RememberUserCode, RememberedUserCode, RememberPassword, RememberedPassword
//   [ETM]      ETM  number of divisions run on this computer (decimal)
//   [Import]   LastFolder  the folder the last student list was chosen from
//
// A missing file or key reads as empty text, false or 0; the first write creates the file.
// Every operation returns false with its failure text in error, for the caller to show
// ("错误"): "LoadCULI_Basic Error!", "culi Error!" or "culi_ETM_ETM Error!". A value that
// cannot be deciphered (another key, an altered file) fails its group.
class TLocalSettings
{
public:
    TLocalSettings(const QString& filePath, const TSettingsCipher& cipher);

    // "<folder of the program>/<program file name without extension>.culi".
    static QString FilePathForProgram(const QString& programFilePath);

    static QString BasicErrorText() { return QStringLiteral("LoadCULI_Basic Error!"); }
    static QString RememberErrorText() { return QStringLiteral("culi Error!"); }
    static QString ETMErrorText() { return QStringLiteral("culi_ETM_ETM Error!"); }

    const QString& FilePath() const { return FFilePath; }

    // FBS and ASP; writes defaultAddressPage as CuIP when the file has none.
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
    QString FFilePath;
    TSettingsCipher FCipher;
};
