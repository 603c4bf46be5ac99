/*
 * Walks a tar stream in 512-byte blocks and refuses it at the first entry that is unsafe or passes
 * a limit, without writing anything. TarWalker keeps the state that spans blocks and calls: a
 * partial block waiting for more bytes, the member content still to skip, a pending GNU long name
 * and the symlinks seen so far. inspectTar feeds a whole buffer at once. inspectTarGz inflates the
 * file piece by piece and feeds each piece, stopping as soon as the walker refuses or reaches the
 * end marker. Only finish sets ok, so it must come last.
 */
#include "update/UpdateArchive.h"

#include <QFile>
#include <QSet>

#include <zlib.h>

#include <cstring>

namespace UpdateArchive {

namespace {

constexpr int kBlockBytes = 512;
constexpr int kReadChunkBytes = 64 * 1024;
// A GNU long name is itself a tar member; a sane one is short.
constexpr qint64 kMaxLongNameBytes = 4096;

// Skips leading spaces and NULs, then reads octal digits up to the first other character, so
// "00000001750 " gives 1000. A field holding only spaces or NULs gives 0. A value above 2^50, or a
// base-256 field, gives -1, which the caller reports as unreadable.
qint64 octal(const char *field, int length) {
  // GNU tar writes sizes past 8 GiB in base-256 (high bit set): far past any limit.
  if (static_cast<unsigned char>(field[0]) & 0x80) return -1;
  qint64 value = 0;
  int i = 0;
  while (i < length && (field[i] == ' ' || field[i] == '\0')) ++i;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
    value = value * 8 + (field[i] - '0');
    if (value > (qint64(1) << 50)) return -1;
  }
  return value;
}

// Cuts the field at its first NUL, or at its full width when it has none.
QString cString(const char *field, int length) {
  return QString::fromUtf8(field, int(strnlen(field, size_t(length))));
}

// Feeds the tar stream block by block; keeps the parser's state between calls.
class TarWalker {
public:
  explicit TarWalker(const Limits &limits) : m_limits(limits) {}

  // False once the archive is refused (the inspection says why).
  bool feed(const char *data, qint64 length) {
    // Bytes short of a whole block wait in m_pending until a later feed completes them. After the
    // end marker, no further block is consumed.
    m_pending.append(data, int(length));
    int offset = 0;
    while (m_pending.size() - offset >= kBlockBytes && !m_done) {
      if (!block(m_pending.constData() + offset)) return false;
      offset += kBlockBytes;
    }
    m_pending.remove(0, offset);
    return true;
  }

  Inspection finish() {
    if (!m_result.error.isEmpty()) return m_result;
    // A stream that stops before the zero block, or in the middle of a member's content, is
    // refused as truncated.
    if (!m_done || m_skipBytes > 0) {
      m_result.error = QStringLiteral("the archive ends before its end marker");
      return m_result;
    }
    m_result.ok = true;
    return m_result;
  }

  bool done() const { return m_done; }
  const Inspection &result() const { return m_result; }

private:
  bool refuse(const QString &why) {
    m_result.ok = false;
    m_result.error = why;
    return false;
  }

  bool block(const char *header) {
    if (m_skipBytes > 0) {  // a member's content
      // Whole content blocks are collected, padding included, and cString later cuts the name at
      // its first NUL. A 700-byte name takes 2 blocks, which is 1024 bytes of skip.
      if (m_collectLongName) m_longName.append(header, int(qMin<qint64>(m_skipBytes, kBlockBytes)));
      m_skipBytes -= kBlockBytes;
      if (m_skipBytes <= 0) m_skipBytes = 0;
      if (m_skipBytes == 0 && m_collectLongName) {
        m_collectLongName = false;
        m_haveLongName = true;
      }
      return true;
    }
    static const char zero[kBlockBytes] = {};
    // A single all-zero block counts as the end, and nothing after it is examined.
    if (std::memcmp(header, zero, kBlockBytes) == 0) {
      m_done = true;  // the end marker
      return true;
    }
    // The offsets follow the ustar header layout: size at 124, type at 156, name at 0, magic at
    // 257 and prefix at 345.
    const qint64 size = octal(header + 124, 12);
    if (size < 0) return refuse(QStringLiteral("an entry's size is unreadable"));
    const char type = header[156];
    // Content is padded to whole blocks, so size 1000 gives 2 blocks and size 0 gives none.
    const qint64 contentBlocks = (size + kBlockBytes - 1) / kBlockBytes;

    // 'K' content is skipped without being kept. Only 'L' replaces the pending name, which the
    // next real entry uses instead of its header name.
    if (type == 'L' || type == 'K') {  // GNU long name or long link target of the next entry
      if (size > kMaxLongNameBytes) return refuse(QStringLiteral("an entry's name is too long"));
      m_skipBytes = contentBlocks * kBlockBytes;
      m_collectLongName = type == 'L';
      if (type == 'L') m_longName.clear();
      return true;
    }
    // Pax records are skipped unread, so any path they carry has no effect on the name checked
    // below.
    if (type == 'x' || type == 'g') {  // pax headers: metadata, not entries
      if (size > kMaxLongNameBytes) return refuse(QStringLiteral("an extended header is too long"));
      m_skipBytes = contentBlocks * kBlockBytes;
      return true;
    }

    QString name;
    if (m_haveLongName) {
      name = cString(m_longName.constData(), m_longName.size());
      m_haveLongName = false;
    } else {
      name = cString(header, 100);
      const QString prefix = cString(header + 345, 155);
      if (std::memcmp(header + 257, "ustar", 5) == 0 && !prefix.isEmpty()) name = prefix + QLatin1Char('/') + name;
    }
    if (!isSafeEntryName(name)) return refuse(QStringLiteral("an entry leaves the unpacked tree: ") + name.left(200));

    // Hard links, devices, FIFOs and all other types are refused.
    const bool regular = type == '0' || type == '\0' || type == '7';
    const bool directory = type == '5';
    const bool symlink = type == '2';
    if (!regular && !directory && !symlink)
      return refuse(QStringLiteral("an entry is neither a file, a directory nor a link: ") + name.left(200));

    // Nothing may be written through a link the archive itself has made.
    QString normalized = name;
    while (normalized.endsWith(QLatin1Char('/'))) normalized.chop(1);
    // Every leading path is checked against earlier links. After a link "a/b", the entry "a/b/c"
    // matches at "a/b" and is refused. Trailing slashes were removed first, so "a/b/" and "a/b"
    // are the same path.
    for (int slash = normalized.indexOf(QLatin1Char('/')); slash >= 0;
         slash = normalized.indexOf(QLatin1Char('/'), slash + 1)) {
      if (m_links.contains(normalized.left(slash)))
        return refuse(QStringLiteral("an entry lies below a link: ") + name.left(200));
    }
    if (symlink) m_links.insert(normalized);

    // Directories and links count towards maxEntries too. Only regular files add to unpackedBytes
    // and have content to skip.
    ++m_result.entries;
    if (m_result.entries > m_limits.maxEntries)
      return refuse(QStringLiteral("more than %1 entries").arg(m_limits.maxEntries));
    if (regular) {
      m_result.unpackedBytes += size;
      if (m_result.unpackedBytes > m_limits.maxUnpackedBytes)
        return refuse(QStringLiteral("it unpacks to more than %1 bytes").arg(m_limits.maxUnpackedBytes));
      m_skipBytes = contentBlocks * kBlockBytes;
    }
    return true;
  }

  Limits m_limits;
  Inspection m_result;
  QByteArray m_pending;
  QByteArray m_longName;
  QSet<QString> m_links;
  qint64 m_skipBytes = 0;
  bool m_collectLongName = false;
  bool m_haveLongName = false;
  bool m_done = false;
};

}  // namespace

// Refuses "/etc" and "a/../b" but lets "./a" and "a//b" pass.
bool isSafeEntryName(const QString &name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return false;
  const QStringList parts = name.split(QLatin1Char('/'));
  for (const QString &part : parts)
    if (part == QLatin1String("..")) return false;
  return true;
}

Inspection inspectTar(const QByteArray &tar, const Limits &limits) {
  TarWalker walker(limits);
  // The bool from feed can be ignored here, because finish returns a stored error first.
  walker.feed(tar.constData(), tar.size());
  return walker.finish();
}

Inspection inspectTarGz(const QString &path, const Limits &limits) {
  Inspection failed;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    failed.error = QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString();
    return failed;
  }
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    failed.error = QStringLiteral("cannot start decompressing");
    return failed;
  }
  TarWalker walker(limits);
  QByteArray in;
  QByteArray out(kReadChunkBytes, '\0');
  int status = Z_OK;
  // The loop also ends when the file gives no more input, which leaves any bytes past the end
  // marker unread.
  while (status != Z_STREAM_END && !walker.done()) {
    if (stream.avail_in == 0) {
      in = file.read(kReadChunkBytes);
      if (in.isEmpty()) break;
      stream.next_in = reinterpret_cast<Bytef *>(in.data());
      stream.avail_in = uInt(in.size());
    }
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR only means no progress this round, so it is not treated as corrupt data.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      inflateEnd(&stream);
      failed.error = QStringLiteral("not a gzip stream");
      return failed;
    }
    // Only the bytes inflate produced are fed on: the buffer size minus what it left free.
    if (!walker.feed(out.constData(), out.size() - qint64(stream.avail_out))) {
      inflateEnd(&stream);
      return walker.finish();
    }
  }
  const bool streamEnded = status == Z_STREAM_END;
  inflateEnd(&stream);
  // A stored error takes precedence. A walker that reached its marker, or a gzip stream that
  // ended, is left to finish, which reports a missing marker itself.
  if (!walker.done() && !streamEnded && walker.result().error.isEmpty()) {
    failed.error = QStringLiteral("the compressed stream ends early");
    return failed;
  }
  return walker.finish();
}

}  // namespace UpdateArchive
