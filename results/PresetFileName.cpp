/*
 * Turns a preset name into a file name in three steps. escapeName() percent-encodes the risky
 * characters. baseName() then cuts an over-long result and appends a SHA-256 digest. fileNameFor()
 * adds the prefix, an optional variant and the suffix.
 */
#include "results/PresetFileName.h"

#include <QCryptographicHash>

namespace PresetFileName {
namespace {

const QString kPrefix = QStringLiteral("Veltro_");
const QString kSuffix = QStringLiteral(".dov");
const QChar kDigestMark = QLatin1Char('~');

bool needsEscape(QChar c) {
  const ushort u = c.unicode();
  return u < 0x20 || u == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('%') ||
         c == kDigestMark;
}

void appendPercentBytes(QString &out, const QByteArray &bytes) {
  for (const char byte : bytes)
    out += QLatin1Char('%') + QString::number(uchar(byte), 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

QString baseName(const QString &name) {
  const QString escaped = escapeName(name);
  if (escaped.toUtf8().size() <= kMaxEscapedNameBytes) return escaped;
  // Cut on a code point boundary; the digest of the whole name keeps names
  // with the same beginning apart.
  QString prefix;
  int bytes = 0;
  for (int i = 0; i < escaped.size(); ++i) {
    // A high surrogate left in escaped text is always paired, because escapeName has already
    // encoded lone ones; the pair is taken as one piece.
    const int length = (escaped.at(i).isHighSurrogate() && i + 1 < escaped.size()) ? 2 : 1;
    const QString piece = escaped.mid(i, length);
    const int pieceBytes = piece.toUtf8().size();
    // Stops at the first piece that would pass 150 bytes, so the kept prefix never exceeds
    // kShortenedPrefixBytes.
    if (bytes + pieceBytes > kShortenedPrefixBytes) break;
    prefix += piece;
    bytes += pieceBytes;
    // Skips the low half of a pair just taken.
    i += length - 1;
  }
  // Hashed as UTF-16 code units: unlike UTF-8 that form exists for every string.
  const QByteArray units(reinterpret_cast<const char *>(name.utf16()), name.size() * int(sizeof(ushort)));
  const QByteArray digest = QCryptographicHash::hash(units, QCryptographicHash::Sha256).toHex();
  return prefix + kDigestMark + QString::fromLatin1(digest);
}

}  // namespace

QString escapeName(const QString &name) {
  QString out;
  out.reserve(name.size());
  for (int i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    // A valid surrogate pair is kept unchanged.
    if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
      out += c;
      out += name.at(++i);
    } else if (c.isSurrogate()) {
      // A lone surrogate such as U+D800 becomes "%uD800".
      out += QLatin1String("%u") + QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper();
    } else if (needsEscape(c)) {
      // For example, "/" becomes "%2F".
      appendPercentBytes(out, QString(c).toUtf8());
    } else {
      out += c;
    }
  }
  return out;
}

QString fileNameFor(const QString &name) {
  return kPrefix + baseName(name) + kSuffix;
}

QString fileNameFor(const QString &name, int variant) {
  // Variants 0 and 1 give the plain name.
  if (variant < 2) return fileNameFor(name);
  // The variant comes after any digest. Name "a" with variant 2 gives the prefix, then "a~2", then
  // the suffix.
  return kPrefix + baseName(name) + kDigestMark + QString::number(variant) + kSuffix;
}

}  // namespace PresetFileName
