#include "storage/fileseal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace kel {

namespace {

// The database header (sqlite.org/fileformat.html): the 16-byte magic text, the file format
// write and read versions (2 means write-ahead log) at offsets 18 and 19, and the file change
// counter, a big-endian 32-bit number at offset 24.
constexpr char kMagic[] = "SQLite format 3";
constexpr int kHeaderSize = 28;
constexpr int kWriteVersionOffset = 18;
constexpr int kReadVersionOffset = 19;
constexpr int kChangeCounterOffset = 24;

} // namespace

QString FileSeal::of(const QString &path)
{
    for (const char *suffix : {"-journal", "-wal"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() != kHeaderSize || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return QString();
    if (header.at(kWriteVersionOffset) != 1 || header.at(kReadVersionOffset) != 1)
        return QString();
    quint32 counter = 0;
    for (int i = 0; i < 4; ++i)
        counter = (counter << 8) | quint8(header.at(kChangeCounterOffset + i));

    const QFileInfo info(file);
    const qint64 changed = info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(counter)
        .arg(info.size())
        .arg(changed)
        .arg(info.absoluteFilePath());
}

} // namespace kel
