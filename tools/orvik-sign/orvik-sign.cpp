// orvik-sign: makes the update manifest of a release.
//
//   orvik-sign keygen PRIVATE_KEY
//       writes a new Ed25519 private key (PEM, owner-only) and prints the
//       public key to build with: -DORVIK_UPDATE_PUBLIC_KEY=<64 hex digits>
//   orvik-sign manifest --key PRIVATE_KEY --version VERSION [--out FILE] ARCHIVE
//       writes update.json (or FILE) naming VERSION with the archive's entry:
//       its file name, MD5, SHA-256 and the signature over (SHA-256, file
//       name, version). Upload it beside the archive below the platform's
//       directory of the server ("/linux" or "/macos").

#include "update/UpdateInstallPlan.h"
#include "update/UpdateManifest.h"
#include "update/UpdateSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: orvik-sign keygen PRIVATE_KEY\n"
               "       orvik-sign manifest --key PRIVATE_KEY --version VERSION [--out FILE] ARCHIVE\n");
  return 2;
}

int fail(const QString &message) {
  std::fprintf(stderr, "orvik-sign: %s\n", qPrintable(message));
  return 1;
}

bool writeAtomically(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions) {
  // Unbuffered: QSaveFile::commit() does not notice a failed flush of its
  // buffer (a full disk) and would rename an empty file into place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  file.setPermissions(permissions);
  if (file.write(content) != content.size() || !file.flush()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

int keygen(const QStringList &args) {
  if (args.size() != 1) return usage();
  const QString path = args.first();
  if (QFileInfo::exists(path)) return fail(path + QStringLiteral(" exists; not overwriting a key"));
  const QByteArray pem = UpdateSignature::generatePrivateKeyPem();
  if (pem.isEmpty()) return fail(QStringLiteral("cannot make a key"));
  if (!writeAtomically(path, pem, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return fail(QStringLiteral("cannot write ") + path);
  std::printf("%s\n", UpdateSignature::publicKeyOfPrivateKey(pem).toHex().constData());
  return 0;
}

int manifest(const QStringList &args) {
  QString keyPath, version, out = QStringLiteral("update.json"), archive;
  for (int i = 0; i < args.size(); ++i) {
    const QString &arg = args.at(i);
    if (arg == QLatin1String("--key") && i + 1 < args.size())
      keyPath = args.at(++i);
    else if (arg == QLatin1String("--version") && i + 1 < args.size())
      version = args.at(++i);
    else if (arg == QLatin1String("--out") && i + 1 < args.size())
      out = args.at(++i);
    else if (!arg.startsWith(QLatin1Char('-')) && archive.isEmpty())
      archive = arg;
    else
      return usage();
  }
  if (keyPath.isEmpty() || version.isEmpty() || archive.isEmpty()) return usage();
  if (!UpdateInstallPlan::isUsableVersionDirectory(version))
    return fail(QStringLiteral("a version of letters, digits and . - + _ of at most %1 characters, please")
                    .arg(UpdateManifest::kMaxVersionChars));
  QFile keyFile(keyPath);
  if (!keyFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + keyPath);
  const QByteArray pem = keyFile.read(64 * 1024);
  const UpdateSignature::FileDigests digests = UpdateSignature::digestsOfFile(archive);
  if (digests.sha256.isEmpty()) return fail(QStringLiteral("cannot read ") + archive);
  const QString name = QFileInfo(archive).fileName();
  const QByteArray signature =
      UpdateSignature::sign(pem, UpdateSignature::signedMessage(digests.sha256, name, version));
  if (signature.isEmpty())
    return fail(QStringLiteral("cannot sign with ") + keyPath + QStringLiteral(" (an Ed25519 PEM key?)"));
  const QJsonObject entry{{QStringLiteral("name"), name},
                          {QStringLiteral("md5"), digests.md5Hex},
                          {QStringLiteral("sha256"), QString::fromLatin1(digests.sha256.toHex())},
                          {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
  const QJsonObject document{{QStringLiteral("version"), version}, {QStringLiteral("UpdateLists"), QJsonArray{entry}}};
  if (!writeAtomically(
          out, QJsonDocument(document).toJson(),
          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
    return fail(QStringLiteral("cannot write ") + out);
  std::printf("%s: version %s, %s signed\n", qPrintable(out), qPrintable(version), qPrintable(name));
  return 0;
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication application(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) return usage();
  const QString command = args.takeFirst();
  if (command == QLatin1String("keygen")) return keygen(args);
  if (command == QLatin1String("manifest")) return manifest(args);
  return usage();
}
