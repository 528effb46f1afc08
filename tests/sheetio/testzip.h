/*
 * Builds a complete zip archive in memory from pairs of name and data. StoredZip makes one pass
 * over the entries, writing each local header with its data to the output and a matching record to
 * a separate directory buffer, then appends that directory and the end record. Numbers go through
 * Put16 and Put32, so the bytes are little-endian on any host.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

// A zip archive with stored (uncompressed) entries, enough to hand-write .xlsx packages whose
// XML a test controls exactly.
namespace testzip {

// CRC-32 worked bit by bit. 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch.
inline std::uint32_t Crc32(const QByteArray& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void Put16(QByteArray& out, std::uint32_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04.
inline void Put32(QByteArray& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

using Entries = QList<QPair<QString, QByteArray>>;

inline QByteArray StoredZip(const Entries& entries)
{
    QByteArray out;
    QByteArray directory;
    for (const auto& [name, data] : entries) {
        const QByteArray n = name.toUtf8();
        const std::uint32_t crc = Crc32(data);
        // Taken before the header is written, since the directory record must point at the
        // header's first byte.
        const auto offset = static_cast<std::uint32_t>(out.size());
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0x0800); // names in UTF-8
        Put16(out, 0);      // stored
        Put32(out, 0);      // time, date
        Put32(out, crc);
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put16(out, static_cast<std::uint32_t>(n.size()));
        Put16(out, 0);
        out.append(n);
        out.append(data);

        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0x0800);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, static_cast<std::uint32_t>(data.size()));
        Put32(directory, static_cast<std::uint32_t>(data.size()));
        Put16(directory, static_cast<std::uint32_t>(n.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory.append(n);
    }
    // Must be read before the directory is appended, or the end record would point past it.
    const auto dirOffset = static_cast<std::uint32_t>(out.size());
    out.append(directory);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, dirOffset);
    Put16(out, 0);
    return out;
}

} // namespace testzip
