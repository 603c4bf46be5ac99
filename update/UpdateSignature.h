#pragma once

#include <QByteArray>
#include <QString>

// Signed updates. The publisher signs, with an Ed25519 key, a short text
// naming the archive's SHA-256, its file name and the version it installs;
// the program holds the public half, compiled in, and installs nothing whose
// signature does not check out against the archive it actually downloaded.
namespace UpdateSignature {

constexpr int kPublicKeyBytes = 32;
constexpr int kSignatureBytes = 64;

// The text that is signed. Any change of archive, name or version changes it.
QByteArray signedMessage(const QByteArray &sha256, const QString &fileName, const QString &version);

// True only for a well-formed key and signature that match the message.
bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

// Signs with a private key in PEM form; empty on any failure.
QByteArray sign(const QByteArray &privateKeyPem, const QByteArray &message);
// The raw 32-byte public key of a PEM private key; empty on failure.
QByteArray publicKeyOfPrivateKey(const QByteArray &privateKeyPem);
// A fresh private key in PEM form; empty on failure.
QByteArray generatePrivateKeyPem();

// The public key this build trusts (raw bytes; empty: the build has no key and
// refuses every self-update) and whether it is a key made for the tests.
QByteArray builtInPublicKey();
bool builtInKeyIsTestKey();

// SHA-256 and MD5 of a file, read in pieces; empty when it cannot be read.
struct FileDigests {
  QByteArray sha256;
  QString md5Hex;
};
FileDigests digestsOfFile(const QString &path);

}  // namespace UpdateSignature
