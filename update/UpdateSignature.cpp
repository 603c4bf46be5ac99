/*
 * Wraps OpenSSL's Ed25519 calls for update signatures and hashes downloaded files. signedMessage
 * builds the text from the archive's SHA-256, file name and version. verify checks that text
 * against a raw 32-byte public key. sign, publicKeyOfPrivateKey and generatePrivateKeyPem work
 * with PEM private keys on the publishing side. OpenSSL objects are held in unique_ptr types with
 * matching free functions, so every early return releases them.
 */
#include "update/UpdateSignature.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#ifndef ORVIK_UPDATE_PUBLIC_KEY
#define ORVIK_UPDATE_PUBLIC_KEY ""
#endif
#ifndef ORVIK_UPDATE_KEY_IS_TEST
#define ORVIK_UPDATE_KEY_IS_TEST 0
#endif

namespace UpdateSignature {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
  void operator()(BIO *bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Reads an unencrypted PEM key from memory (no password callback) and accepts only Ed25519 keys;
// any other key type yields null.
Pkey readPrivateKey(const QByteArray &pem) {
  Bio bio(BIO_new_mem_buf(pem.constData(), pem.size()));
  if (!bio) return nullptr;
  Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

// One mebibyte per read, so a large installer is hashed without holding the whole file in memory.
constexpr qint64 kReadChunkBytes = 1 << 20;

}  // namespace

QByteArray signedMessage(const QByteArray &sha256, const QString &fileName, const QString &version) {
  // sha256 must be the raw 32-byte digest, since it is hex-encoded here. For file a.tar.gz and
  // version 2.1 the text is the heading line, then "sha256:" and 64 hex digits, "file:a.tar.gz"
  // and "version:2.1", each ending in a newline.
  return QByteArrayLiteral("Veltro-Orvik update\nsha256:") + sha256.toHex() + QByteArrayLiteral("\nfile:") +
         fileName.toUtf8() + QByteArrayLiteral("\nversion:") + version.toUtf8() + QByteArrayLiteral("\n");
}

bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature) {
  // Sizes are checked first, so a truncated key or signature fails before OpenSSL is called.
  if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes) return false;
  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                       reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                       size_t(publicKey.size())));
  MdCtx context(EVP_MD_CTX_new());
  if (!key || !context) return false;
  // Ed25519 signs in one pass: the digest arguments are null and the whole message goes to
  // EVP_DigestVerify at once.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                          size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                          size_t(message.size())) == 1;
}

QByteArray sign(const QByteArray &privateKeyPem, const QByteArray &message) {
  const Pkey key = readPrivateKey(privateKeyPem);
  MdCtx context(EVP_MD_CTX_new());
  if (!key || !context) return QByteArray();
  if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return QByteArray();
  // The buffer is sized for a 64-byte signature. `length` comes back as the count written and
  // trims the array.
  QByteArray signature(kSignatureBytes, '\0');
  size_t length = size_t(signature.size());
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                     reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size())) != 1)
    return QByteArray();
  signature.resize(int(length));
  return signature;
}

QByteArray publicKeyOfPrivateKey(const QByteArray &privateKeyPem) {
  const Pkey key = readPrivateKey(privateKeyPem);
  if (!key) return QByteArray();
  QByteArray raw(kPublicKeyBytes, '\0');
  size_t length = size_t(raw.size());
  if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1 ||
      length != size_t(kPublicKeyBytes))
    return QByteArray();
  return raw;
}

QByteArray generatePrivateKeyPem() {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  Bio bio(BIO_new(BIO_s_mem()));
  if (!key || !bio) return QByteArray();
  if (PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return QByteArray();
  char *data = nullptr;
  // The pointer refers to the BIO's own buffer; the QByteArray constructor copies it before the
  // BIO is freed on return.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return QByteArray(data, int(length));
}

QByteArray builtInPublicKey() {
  const QByteArray key = QByteArray::fromHex(QByteArrayLiteral(ORVIK_UPDATE_PUBLIC_KEY));
  // Anything that does not decode to exactly 32 bytes yields empty.
  return key.size() == kPublicKeyBytes ? key : QByteArray();
}

bool builtInKeyIsTestKey() {
  // A test key is reported only when a usable key is compiled in.
  return ORVIK_UPDATE_KEY_IS_TEST != 0 && !builtInPublicKey().isEmpty();
}

FileDigests digestsOfFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash sha256(QCryptographicHash::Sha256);
  QCryptographicHash md5(QCryptographicHash::Md5);
  while (!file.atEnd()) {
    const QByteArray chunk = file.read(kReadChunkBytes);
    // A read error part-way through returns empty digests rather than the hash of a prefix. An
    // empty file hashes normally, since atEnd is true at once.
    if (chunk.isEmpty() && file.error() != QFileDevice::NoError) return {};
    sha256.addData(chunk);
    md5.addData(chunk);
  }
  // SHA-256 stays raw for signedMessage; MD5 becomes hex text to compare with the manifest's.
  return {sha256.result(), QString::fromLatin1(md5.result().toHex())};
}

}  // namespace UpdateSignature
