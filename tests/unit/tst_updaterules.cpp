// The update's rules as pure functions: reading the manifest, signatures,
// looking inside an archive before unpacking it, and where an update may be
// installed.

#include "tests/support/TestSupport.h"
#include "update/UpdateArchive.h"
#include "update/UpdateHttp.h"
#include "update/UpdateInstallPlan.h"
#include "update/UpdateManifest.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

// One tar member header (ustar), content padded to whole blocks.
QByteArray tarMember(const QByteArray &name, char type, const QByteArray &content = QByteArray(),
                     const QByteArray &sizeField = QByteArray()) {
  // Builds a 512-byte ustar header by writing fixed fields at the standard ustar offsets: the name
  // in the first 100 bytes, the size at offset 124, the type flag at 156 and the "ustar" magic at
  // 257. The checksum field stays zero, so rows that expect success assume the inspector does not
  // reject it.
  QByteArray header(512, '\0');
  // Names longer than 100 bytes are cut to 100, so the long-name rows carry their real path as the
  // content of an 'L' member instead.
  header.replace(0, qMin(100, name.size()), name.left(100));
  // A given sizeField is written raw and need not match the content. This lets a row claim
  // 8589934591 bytes ("77777777777") or use a base-256 field with no content at all. Otherwise 10
  // bytes of content become "00000000012", which is 11 octal digits.
  const QByteArray size =
      sizeField.isEmpty() ? QByteArray::number(content.size(), 8).rightJustified(11, '0') : sizeField;
  header.replace(124, size.size(), size);
  header[156] = type;
  header.replace(257, 5, "ustar");
  QByteArray member = header + content;
  // Pads to a whole 512-byte block. Ten bytes get 502 zeros. The outer modulo gives 512 bytes, and
  // empty content, no padding instead of a full extra block.
  member.append(QByteArray((512 - content.size() % 512) % 512, '\0'));
  return member;
}

// Two zero blocks end a tar archive. Rows built without them exercise the "ends before its end
// marker" error.
QByteArray endMarker() {
  return QByteArray(1024, '\0');
}

// Compresses in a single deflate call. Adding 16 to MAX_WBITS makes zlib write a gzip header and
// trailer instead of a zlib one. A buffer of deflateBound plus slack is large enough for Z_FINISH
// to finish in that one call.
QByteArray gzip(const QByteArray &data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  // The buffer was sized for the worst case, so it is cut back to the bytes deflate actually
  // wrote.
  out.resize(int(stream.total_out));
  deflateEnd(&stream);
  return out;
}

}  // namespace

// QtTest runs each private slot as a test, in declaration order. Each slot with a _data suffix
// supplies the rows for the slot of the same name.
class TestUpdateRules : public QObject {
  Q_OBJECT

private slots:
  void manifest_read_data();
  void manifest_read();
  void manifest_isComplete();

  void signature_verifiesOnlyTheSignedArchiveNameAndVersion();
  void signature_malformedKeyOrSignatureNeverVerifies();
  void signature_digestsOfFile();

  void archive_inspectTar_data();
  void archive_inspectTar();
  void archive_inspectTarGz_realArchiveFromTar();
  void archive_inspectTarGz_bombIsRefusedAtTheLimit();
  void archive_inspectTarGz_truncatedOrGarbage_data();
  void archive_inspectTarGz_truncatedOrGarbage();

  void plan_data();
  void plan();
  void plan_buildTreeIsRecognised();
  void plan_versionDirectoryNames_data();
  void plan_versionDirectoryNames();

  void http_trustedServerRoots_data();
  void http_trustedServerRoots();
};

// ---- manifest -------------------------------------------------------------------

void TestUpdateRules::manifest_read_data() {
  // Each row gives a body for readManifest and every field of the Manifest expected back. Empty
  // strings stand for fields that stay unset.
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<QString>("version");
  QTest::addColumn<bool>("tooLong");
  QTest::addColumn<bool>("found");
  QTest::addColumn<QString>("md5");
  QTest::addColumn<QByteArray>("signature");

  // The signature travels base64-encoded in the JSON. The expected value is the 64 raw bytes, so
  // readManifest has to decode it.
  const QByteArray sig64(64, 's');
  const QByteArray entry =
      "{\"name\":\"Veltro-Orvik-linux.tar.gz\",\"md5\":\"abc\",\"signature\":\"" + sig64.toBase64() + "\"}";
  QTest::newRow("complete") << "{\"version\":\"1.0.8\",\"UpdateLists\":[" + entry + "]}" << true << "1.0.8" << false
                            << true << "abc" << sig64;
  // Only entries named after the requested archive count, and the first one wins. The expected md5
  // is "abc", not "1" from the other name or "2" from the later duplicate.
  QTest::newRow("first matching entry") << "{\"version\":\"1.0.8\",\"UpdateLists\":[{\"name\":\"x\",\"md5\":\"1\"}," +
                                               entry + ",{\"name\":\"Veltro-Orvik-linux.tar.gz\",\"md5\":\"2\"}]}"
                                        << true << "1.0.8" << false << true << "abc" << sig64;
  QTest::newRow("no signature")
      << QByteArray(
             "{\"version\":\"1.0.8\",\"UpdateLists\":[{\"name\":\"Veltro-Orvik-linux.tar.gz\","
             "\"md5\":\"abc\"}]}")
      << true << "1.0.8" << false << true << "abc" << QByteArray();
  // An undecodable signature still leaves the entry found, with an empty signature. The md5 is
  // empty here only because this entry has none.
  QTest::newRow("signature not base64")
      << QByteArray(
             "{\"version\":\"1.0.8\",\"UpdateLists\":[{\"name\":\"Veltro-Orvik-linux.tar.gz\",\"signature\":\"*\"}]}")
      << true << "1.0.8" << false << true << "" << QByteArray();
  // 40 characters is the longest accepted version. At 41 the version comes back empty and
  // versionTooLong is set, while the manifest itself stays valid.
  QTest::newRow("version at the length limit") << "{\"version\":\"" + QByteArray(40, '1') + "\"}" << true
                                               << QString(40, QLatin1Char('1')) << false << false << "" << QByteArray();
  QTest::newRow("version over the length limit")
      << "{\"version\":\"" + QByteArray(41, '1') + "\"}" << true << "" << true << false << "" << QByteArray();
  // Broken JSON, a top-level array and a body over 64 KiB are each rejected as a whole, so nothing
  // else is read.
  QTest::newRow("not JSON") << QByteArray("{\"version\": ") << false << "" << false << false << "" << QByteArray();
  QTest::newRow("array") << QByteArray("[\"1.0.8\"]") << false << "" << false << false << "" << QByteArray();
  QTest::newRow("over 64 KiB") << "{\"version\":\"1.0.8\",\"pad\":\"" + QByteArray(64 * 1024, 'x') + "\"}" << false
                               << "" << false << false << "" << QByteArray();
}

void TestUpdateRules::manifest_read() {
  QFETCH(QByteArray, body);
  QFETCH(bool, valid);
  QFETCH(QString, version);
  QFETCH(bool, tooLong);
  QFETCH(bool, found);
  QFETCH(QString, md5);
  QFETCH(QByteArray, signature);
  // The second argument names the archive whose entry is searched for in UpdateLists.
  const UpdateManifest::Manifest manifest =
      UpdateManifest::readManifest(body, QStringLiteral("Veltro-Orvik-linux.tar.gz"));
  QCOMPARE(manifest.valid, valid);
  QCOMPARE(manifest.version, version);
  QCOMPARE(manifest.versionTooLong, tooLong);
  QCOMPARE(manifest.installer.found, found);
  QCOMPARE(manifest.installer.md5, md5);
  QCOMPARE(manifest.installer.signature, signature);
}

void TestUpdateRules::manifest_isComplete() {
  // The first argument is the bytes received, the second the size announced. An announced size of
  // -1 means unknown, and any received count is then complete.
  QVERIFY(UpdateManifest::isComplete(100, 100));
  QVERIFY(UpdateManifest::isComplete(100, -1));   // not announced
  QVERIFY(!UpdateManifest::isComplete(50, 100));  // cut short
  QVERIFY(!UpdateManifest::isComplete(0, 100));
  // Strings up to the limit come back unchanged. Longer ones keep the first n characters followed
  // by "... (total characters)", for example 100 'a's with n = 5 give "aaaaa... (100 characters)".
  QCOMPARE(UpdateManifest::shortened(QStringLiteral("abc"), 5), QStringLiteral("abc"));
  QCOMPARE(UpdateManifest::shortened(QString(100, QLatin1Char('a')), 5), QStringLiteral("aaaaa... (100 characters)"));
}

// ---- signature ------------------------------------------------------------------

void TestUpdateRules::signature_verifiesOnlyTheSignedArchiveNameAndVersion() {
  // Two fresh keys are generated: one signs, and the other proves a different public key cannot
  // verify that signature.
  const QByteArray key = UpdateSignature::generatePrivateKeyPem();
  const QByteArray other = UpdateSignature::generatePrivateKeyPem();
  const QByteArray publicKey = UpdateSignature::publicKeyOfPrivateKey(key);
  QCOMPARE(publicKey.size(), UpdateSignature::kPublicKeyBytes);
  const QByteArray sha = QCryptographicHash::hash("archive", QCryptographicHash::Sha256);
  // The signed message binds three things: the archive's SHA-256, its file name and its version.
  // Each of the next three checks changes exactly one of them (one letter of the hashed data, the
  // name, the version) and must fail.
  const QByteArray message = UpdateSignature::signedMessage(sha, QStringLiteral("a.tar.gz"), QStringLiteral("1.0.8"));
  const QByteArray signature = UpdateSignature::sign(key, message);
  QCOMPARE(signature.size(), UpdateSignature::kSignatureBytes);

  QVERIFY(UpdateSignature::verify(publicKey, message, signature));
  const QByteArray otherSha = QCryptographicHash::hash("archivf", QCryptographicHash::Sha256);
  QVERIFY(!UpdateSignature::verify(
      publicKey, UpdateSignature::signedMessage(otherSha, QStringLiteral("a.tar.gz"), QStringLiteral("1.0.8")),
      signature));
  QVERIFY(!UpdateSignature::verify(
      publicKey, UpdateSignature::signedMessage(sha, QStringLiteral("b.tar.gz"), QStringLiteral("1.0.8")), signature));
  QVERIFY(!UpdateSignature::verify(
      publicKey, UpdateSignature::signedMessage(sha, QStringLiteral("a.tar.gz"), QStringLiteral("1.0.9")), signature));
  QVERIFY(!UpdateSignature::verify(UpdateSignature::publicKeyOfPrivateKey(other), message, signature));
  // Flipping the lowest bit of a single signature byte has to break verification.
  QByteArray flipped = signature;
  flipped[10] = char(flipped[10] ^ 1);
  QVERIFY(!UpdateSignature::verify(publicKey, message, flipped));
}

void TestUpdateRules::signature_malformedKeyOrSignatureNeverVerifies() {
  const QByteArray key = UpdateSignature::generatePrivateKeyPem();
  const QByteArray publicKey = UpdateSignature::publicKeyOfPrivateKey(key);
  const QByteArray message("m");
  const QByteArray signature = UpdateSignature::sign(key, message);
  // An empty or one-byte-short key or signature must be refused, as must sizes that merely match.
  QVERIFY(!UpdateSignature::verify(QByteArray(), message, signature));
  QVERIFY(!UpdateSignature::verify(publicKey.left(31), message, signature));
  QVERIFY(!UpdateSignature::verify(publicKey, message, QByteArray()));
  QVERIFY(!UpdateSignature::verify(publicKey, message, signature.left(63)));
  QVERIFY(!UpdateSignature::verify(QByteArray(32, '\0'), message, QByteArray(64, '\0')));
  // Input that does not parse as a private key gives an empty signature and an empty public key
  // rather than a value.
  QVERIFY(UpdateSignature::sign("not a key", message).isEmpty());
  QVERIFY(UpdateSignature::publicKeyOfPrivateKey("not a key").isEmpty());
  // The compiled-in key is 32 bytes or none at all.
  const QByteArray builtIn = UpdateSignature::builtInPublicKey();
  QVERIFY(builtIn.isEmpty() || builtIn.size() == UpdateSignature::kPublicKeyBytes);
}

void TestUpdateRules::signature_digestsOfFile() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("f"));
  // The size is not a multiple of any round block size, and i * 7 truncated to a char gives a
  // repeating byte pattern. A byte skipped, repeated or read out of order would therefore change
  // both digests.
  QByteArray content(3 * 1024 * 1024 + 17, '\0');
  for (int i = 0; i < content.size(); ++i) content[i] = char(i * 7);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
  file.close();
  const UpdateSignature::FileDigests digests = UpdateSignature::digestsOfFile(path);
  // sha256 is compared as raw bytes and md5Hex as lowercase hex text, which is what
  // QByteArray::toHex produces.
  QCOMPARE(digests.sha256, QCryptographicHash::hash(content, QCryptographicHash::Sha256));
  QCOMPARE(digests.md5Hex, QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
  // A file that does not exist yields an empty sha256 instead of a digest of nothing.
  QVERIFY(UpdateSignature::digestsOfFile(dir.filePath(QStringLiteral("missing"))).sha256.isEmpty());
}

// ---- archive --------------------------------------------------------------------

void TestUpdateRules::archive_inspectTar_data() {
  // The expected error is matched as a substring. A count of zero means the row does not check
  // that count.
  QTest::addColumn<QByteArray>("tar");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<qint64>("bytes");
  QTest::addColumn<qint64>("entries");
  QTest::addColumn<QString>("error");

  // Type flags follow ustar: '0' regular file, '5' directory, '2' symbolic link, '1' hard link,
  // '3' device. Only regular content is counted. So this tree sums to 10 bytes over 3 entries, and
  // the directory and the link add nothing to the total.
  const QByteArray program = tarMember("veltro-orvik", '0', "#!/bin/sh\n");
  QTest::newRow("a small tree") << tarMember("bin/", '5') + program + tarMember("bin/ffmpeg", '2') + endMarker() << true
                                << qint64(10) << qint64(3) << "";
  // With Limits{1000, 10}, exactly 1000 bytes passes. 600 + 401 = 1001 fails, and the running
  // total at the point of refusal is reported.
  QTest::newRow("at the size limit") << tarMember("a", '0', QByteArray(1000, 'a')) + endMarker() << true << qint64(1000)
                                     << qint64(1) << "";
  QTest::newRow("over the size limit") << tarMember("a", '0', QByteArray(600, 'a')) +
                                              tarMember("b", '0', QByteArray(401, 'b')) + endMarker()
                                       << false << qint64(1001) << qint64(2) << "unpacks to more than 1000 bytes";
  // Eleven empty files exceed the 10-entry limit, so the count is refused even though the files
  // hold no bytes.
  QByteArray many;
  for (int i = 0; i < 11; ++i) many += tarMember("f" + QByteArray::number(i), '0');
  QTest::newRow("over the entry limit") << many + endMarker() << false << qint64(0) << qint64(11)
                                        << "more than 10 entries";
  // Refused on the claimed size of 8589934591 alone, before the missing content is ever looked
  // for.
  QTest::newRow("size claimed without content") << tarMember("a", '0', {}, "77777777777") + endMarker() << false
                                                << qint64(8589934591) << qint64(1) << "unpacks to more than";
  // A leading 0x80 byte marks a base-256 size, which the inspector refuses as unreadable. No end
  // marker is needed because it stops at this first header.
  QTest::newRow("size in base-256") << tarMember("a", '0', {}, QByteArray("\x80\0\0\0\0\0\0\0\0\0\x01\0", 12)) << false
                                    << qint64(0) << qint64(0) << "size is unreadable";
  // Parent steps are refused anywhere in the path, even after a normal component like "a/".
  // Absolute paths are refused too.
  QTest::newRow("parent directory") << tarMember("../evil", '0', "x") + endMarker() << false << qint64(0) << qint64(0)
                                    << "leaves the unpacked tree";
  QTest::newRow("parent directory inside") << tarMember("a/../../evil", '0', "x") + endMarker() << false << qint64(0)
                                           << qint64(0) << "leaves the unpacked tree";
  QTest::newRow("absolute path") << tarMember("/etc/evil", '0', "x") + endMarker() << false << qint64(0) << qint64(0)
                                 << "leaves the unpacked tree";
  // An 'L' member named "././@LongLink" carries the next member's real name as its content. The
  // path check applies to that name, not to "short". In the accepted case the pair counts as one
  // entry of 1 byte, so the 204-byte name content is not counted.
  QTest::newRow("GNU long name with a parent directory")
      << tarMember("././@LongLink", 'L', "../../" + QByteArray(200, 'a')) + tarMember("short", '0', "x") + endMarker()
      << false << qint64(0) << qint64(0) << "leaves the unpacked tree";
  QTest::newRow("GNU long name") << tarMember("././@LongLink", 'L', "dir/" + QByteArray(200, 'a')) +
                                        tarMember("short", '0', "x") + endMarker()
                                 << true << qint64(1) << qint64(1) << "";
  // A link followed by a member beneath it is refused, because unpacking would write through the
  // link. An entries value of 1 shows the link was counted before the refusal.
  QTest::newRow("written through an own link")
      << tarMember("escape", '2') + tarMember("escape/file", '0', "x") + endMarker() << false << qint64(0) << qint64(1)
      << "lies below a link";
  QTest::newRow("device node") << tarMember("dev", '3') + endMarker() << false << qint64(0) << qint64(0)
                               << "neither a file, a directory nor a link";
  QTest::newRow("hard link") << tarMember("hard", '1') + endMarker() << false << qint64(0) << qint64(0)
                             << "neither a file, a directory nor a link";
  // 600 bytes is the 512-byte header, the 10 content bytes and 78 of the 502 padding bytes. The
  // file is complete, but the block and the end marker are not.
  QTest::newRow("no end marker") << program << false << qint64(10) << qint64(1) << "ends before its end marker";
  QTest::newRow("content cut short") << program.left(600) << false << qint64(10) << qint64(1)
                                     << "ends before its end marker";
}

void TestUpdateRules::archive_inspectTar() {
  QFETCH(QByteArray, tar);
  QFETCH(bool, ok);
  QFETCH(qint64, bytes);
  QFETCH(qint64, entries);
  QFETCH(QString, error);
  // An empty expected error is a substring of every message, so success rows also rely on the ok
  // comparison below.
  const UpdateArchive::Inspection inspection = UpdateArchive::inspectTar(tar, UpdateArchive::Limits{1000, 10});
  QVERIFY2(inspection.error.contains(error), qPrintable(inspection.error));
  QCOMPARE(inspection.ok, ok);
  // Counts are checked for successes and for rows that pin a non-zero value. A zero leaves open
  // how far the inspection got before stopping.
  if (ok || bytes > 0) QCOMPARE(inspection.unpackedBytes, bytes);
  if (ok || entries > 0) QCOMPARE(inspection.entries, entries);
}

// Builds a real archive with the system tar, which must be on PATH. The archive also holds a
// directory, a symbolic link and a long-name member.
void TestUpdateRules::archive_inspectTarGz_realArchiveFromTar() {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("tree/bin"));
  QFile program(dir.filePath(QStringLiteral("tree/veltro-orvik")));
  QVERIFY(program.open(QIODevice::WriteOnly));
  program.write(QByteArray(5000, 'p'));
  program.close();
  // The link's absolute target need not exist. The inspection below must accept it, since only
  // absolute member paths are refused.
  QVERIFY(QFile::link(QStringLiteral("/usr/bin/ffmpeg"), dir.filePath(QStringLiteral("tree/bin/ffmpeg"))));
  // A name longer than 100 characters makes GNU tar write a long-name member.
  const QString longName = QStringLiteral("tree/bin/") + QString(150, QLatin1Char('n'));
  QFile longFile(dir.filePath(longName));
  QVERIFY(longFile.open(QIODevice::WriteOnly));
  longFile.write("x");
  longFile.close();
  const QString archive = dir.filePath(QStringLiteral("a.tar.gz"));
  QCOMPARE(QProcess::execute(QStringLiteral("tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"), dir.path(),
                                                     QStringLiteral("tree")}),
           0);

  const UpdateArchive::Inspection inspection = UpdateArchive::inspectTarGz(archive, UpdateArchive::Limits());
  QVERIFY2(inspection.ok, qPrintable(inspection.error));
  // 5000 + 1 bytes from the two regular files. The directories and the link add entries but no
  // bytes.
  QCOMPARE(inspection.unpackedBytes, qint64(5001));
  QCOMPARE(inspection.entries, qint64(5));  // tree/, tree/bin/, the program, the link, the long name
}

void TestUpdateRules::archive_inspectTarGz_bombIsRefusedAtTheLimit() {
  // 64 MiB of zeros in a few tens of kilobytes.
  const QByteArray tar = tarMember("zeros", '0', QByteArray(64 * 1024 * 1024, '\0')) + endMarker();
  // This size check ensures the input really is a small file that expands about a thousandfold.
  const QByteArray compressed = gzip(tar);
  QVERIFY(compressed.size() < 200 * 1024);
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("bomb.tar.gz")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(compressed);
  file.close();

  // A 1 MiB limit refuses the bomb. The default Limits then accept the same file, so the defaults
  // allow at least 64 MiB.
  const UpdateArchive::Inspection refused =
      UpdateArchive::inspectTarGz(file.fileName(), UpdateArchive::Limits{1024 * 1024, 10});
  QVERIFY(!refused.ok);
  QVERIFY2(refused.error.contains(QStringLiteral("unpacks to more than")), qPrintable(refused.error));
  const UpdateArchive::Inspection accepted = UpdateArchive::inspectTarGz(file.fileName(), UpdateArchive::Limits());
  QVERIFY2(accepted.ok, qPrintable(accepted.error));
  QCOMPARE(accepted.unpackedBytes, qint64(64 * 1024 * 1024));
}

void TestUpdateRules::archive_inspectTarGz_truncatedOrGarbage_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("error");
  // The 100000 'a's make the stream long enough that cutting it in half stops it mid-data rather
  // than in the header.
  const QByteArray good = gzip(tarMember("a", '0', QByteArray(100000, 'a')) + endMarker());
  // The rows tell apart three failures: input that is not gzip at all, a stream that stops early,
  // and a complete gzip holding a tar without its end marker. An empty file counts as ending
  // early.
  QTest::newRow("garbage") << QByteArray("this is not a gzip stream") << "not a gzip stream";
  QTest::newRow("compressed stream cut short") << good.left(good.size() / 2) << "ends early";
  QTest::newRow("empty") << QByteArray() << "ends early";
  QTest::newRow("tar without end marker") << gzip(tarMember("a", '0', "x")) << "ends before its end marker";
}

void TestUpdateRules::archive_inspectTarGz_truncatedOrGarbage() {
  QFETCH(QByteArray, content);
  QFETCH(QString, error);
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("a.tar.gz")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
  file.close();
  const UpdateArchive::Inspection inspection = UpdateArchive::inspectTarGz(file.fileName(), UpdateArchive::Limits());
  QVERIFY(!inspection.ok);
  QVERIFY2(inspection.error.contains(error), qPrintable(inspection.error));
}

// ---- install plan ---------------------------------------------------------------

void TestUpdateRules::plan_data() {
  // Each row gives the facts planInstallation works from, the expected selfUpdate decision and a
  // substring of its reason. An empty reason means none is expected.
  QTest::addColumn<QString>("applicationDir");
  QTest::addColumn<bool>("buildTree");
  QTest::addColumn<QString>("home");
  QTest::addColumn<bool>("selfUpdate");
  QTest::addColumn<QString>("reason");

  // Directories under home allow self-update. System prefixes are left to the package manager.
  QTest::newRow("unpacked release") << "/home/ana/Downloads/Veltro-Orvik" << false << "/home/ana" << true << "";
  QTest::newRow("per-user installation") << "/home/ana/.local/lib/veltro-orvik/1.0.7" << false << "/home/ana" << true
                                         << "";
  QTest::newRow("Debian package") << "/usr/lib/veltro-orvik" << false << "/home/ana" << false
                                  << "system's package manager";
  QTest::newRow("/usr/local") << "/usr/local/bin" << false << "/home/ana" << false << "system's package manager";
  QTest::newRow("/opt") << "/opt/veltro-orvik" << false << "/home/ana" << false << "system's package manager";
  QTest::newRow("macOS application folder")
      << "/Applications/Veltro-Orvik.app/Contents/MacOS" << false << "/Users/ana" << true << "";
  QTest::newRow("macOS system") << "/System/Applications/x.app/Contents/MacOS" << false << "/Users/ana" << false
                                << "system's package manager";
  // The path is normalised before the prefix check, so "/home/../usr" is treated as a directory
  // under /usr.
  QTest::newRow("/usr spelled with dots")
      << "/home/../usr/lib/veltro-orvik" << false << "/home/ana" << false << "system's package manager";
  // The build-tree flag alone refuses self-update, and so does an empty home directory.
  QTest::newRow("build tree") << "/home/ana/src/orvik/build" << true << "/home/ana" << false << "build tree";
  QTest::newRow("no home") << "/home/ana/Veltro-Orvik" << false << "" << false << "no home directory";
}

void TestUpdateRules::plan() {
  QFETCH(QString, applicationDir);
  QFETCH(bool, buildTree);
  QFETCH(QString, home);
  QFETCH(bool, selfUpdate);
  QFETCH(QString, reason);
  UpdateInstallPlan::Facts facts;
  facts.applicationDir = applicationDir;
  facts.applicationDirIsBuildTree = buildTree;
  facts.homeDir = home;
  // planInstallation works only from the given facts. factsFor is the separate step that reads
  // them from disk.
  const UpdateInstallPlan::Plan plan = UpdateInstallPlan::planInstallation(facts);
  QCOMPARE(plan.selfUpdate, selfUpdate);
  QVERIFY2(reason.isEmpty() ? plan.reason.isEmpty() : plan.reason.contains(reason), qPrintable(plan.reason));
  // A self-update installs below home, at home + "/" + the platform artifact's
  // installRootBelowHome.
  if (selfUpdate)
    QCOMPARE(plan.installRoot, home + QLatin1Char('/') + UpdatePlatform::installerArtifact().installRootBelowHome);
}

// A CMakeCache.txt marks a build tree. As build/sub shows, the file is found in the directory or
// in one above it, while the temporary root without a cache is not a build tree.
void TestUpdateRules::plan_buildTreeIsRecognised() {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("build/sub"));
  QFile cache(dir.filePath(QStringLiteral("build/CMakeCache.txt")));
  QVERIFY(cache.open(QIODevice::WriteOnly));
  cache.close();
  QVERIFY(UpdateInstallPlan::factsFor(dir.filePath(QStringLiteral("build")), dir.path()).applicationDirIsBuildTree);
  QVERIFY(UpdateInstallPlan::factsFor(dir.filePath(QStringLiteral("build/sub")), dir.path()).applicationDirIsBuildTree);
  QVERIFY(!UpdateInstallPlan::factsFor(dir.path(), dir.path()).applicationDirIsBuildTree);
}

void TestUpdateRules::plan_versionDirectoryNames_data() {
  QTest::addColumn<QString>("version");
  QTest::addColumn<bool>("usable");
  // Pre-release and build-metadata characters are allowed, and so is "current". Empty names, a
  // leading dot, "..", slashes, spaces and names over 40 characters are refused.
  QTest::newRow("release") << "1.0.8" << true;
  QTest::newRow("pre-release") << "1.0.8-rc.2" << true;
  QTest::newRow("build metadata") << "1.0.8+deb12_1" << true;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("hidden") << ".1.0.8" << false;
  QTest::newRow("parent") << ".." << false;
  QTest::newRow("slash") << "1.0/../../x" << false;
  QTest::newRow("space") << "1.0.8 beta" << false;
  QTest::newRow("current") << "current" << true;
  QTest::newRow("too long") << QString(41, QLatin1Char('1')) << false;
}

void TestUpdateRules::plan_versionDirectoryNames() {
  QFETCH(QString, version);
  QFETCH(bool, usable);
  QCOMPARE(UpdateInstallPlan::isUsableVersionDirectory(version), usable);
}

// ---- server roots ---------------------------------------------------------------

void TestUpdateRules::http_trustedServerRoots_data() {
  // https is trusted to any host, but plain http only to loopback: any address starting 127, ::1
  // or localhost. A host name that merely begins with those digits, other schemes and a URL
  // without a host are refused.
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("trusted");
  QTest::newRow("https") << "https://update.example.com/linux/update.json" << true;
  QTest::newRow("http to another host") << "http://update.example.com/linux/update.json" << false;
  QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/linux/update.json" << true;
  QTest::newRow("http to 127.1.2.3") << "http://127.1.2.3/x" << true;
  QTest::newRow("http to ::1") << "http://[::1]:8080/x" << true;
  QTest::newRow("http to localhost") << "http://localhost:8080/x" << true;
  QTest::newRow("http to a name starting with 127") << "http://127.0.0.1.example.com/x" << false;
  QTest::newRow("ftp") << "ftp://update.example.com/x" << false;
  QTest::newRow("file") << "file:///tmp/update.json" << false;
  QTest::newRow("no host") << "https:///x" << false;
}

void TestUpdateRules::http_trustedServerRoots() {
  QFETCH(QString, url);
  QFETCH(bool, trusted);
  QCOMPARE(UpdateHttp::isTrustedServerRoot(QUrl(url)), trusted);
}

// A Q_OBJECT class declared in a .cpp needs its moc output included in the same file, after the
// class.
ORVIK_TEST_MAIN(TestUpdateRules)
#include "tst_updaterules.moc"
