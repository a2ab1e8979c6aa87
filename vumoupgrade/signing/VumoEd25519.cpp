/*
 * Makes Ed25519 key pairs, signs and verifies through OpenSSL's EVP calls. PEM text passes through
 * a memory BIO into a key, and both readers drop a key of another type, so signing and verifying
 * see an Ed25519 key or none. Nothing is kept between calls: each builds its own key and context,
 * and smart pointers free them on every return path.
 */
#include "VumoEd25519.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace VumoEd25519 {

namespace {

constexpr size_t kSignatureSize = 64;

struct FreeKey { void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); } };
struct FreeContext { void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); } };
struct FreeDigest { void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); } };
struct FreeBio { void operator()(BIO *bio) const { BIO_free(bio); } };
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using Bio = std::unique_ptr<BIO, FreeBio>;

Bio readBio(const QByteArray &pem)
{
    // The BIO reads the array's bytes in place without copying them, so pem must outlive it.
    return Bio(BIO_new_mem_buf(pem.constData(), pem.size()));
}

QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The BIO still owns the bytes that data points to, so they are copied out before it is freed.
    return length > 0 ? QByteArray(data, int(length)) : QByteArray();
}

bool isEd25519(const Key &key) { return key && EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519; }

Key readPrivate(const QByteArray &pem)
{
    const Bio bio = readBio(pem);
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    return isEd25519(key) ? std::move(key) : Key();
}

Key readPublic(const QByteArray &pem)
{
    const Bio bio = readBio(pem);
    Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    return isEd25519(key) ? std::move(key) : Key();
}

} // namespace

KeyPair generate()
{
    std::unique_ptr<EVP_PKEY_CTX, FreeContext> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY *raw = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &raw) != 1)
        return {};
    // Owned from here on, so a failed write below still frees the key.
    const Key key(raw);
    const Bio privateBio(BIO_new(BIO_s_mem()));
    const Bio publicBio(BIO_new(BIO_s_mem()));
    if (!privateBio || !publicBio
        || PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1
        || PEM_write_bio_PUBKEY(publicBio.get(), key.get()) != 1)
        return {};
    return {bioText(privateBio.get()), bioText(publicBio.get())};
}

QByteArray sign(const QByteArray &privatePem, const QByteArray &message)
{
    const Key key = readPrivate(privatePem);
    std::unique_ptr<EVP_MD_CTX, FreeDigest> context(EVP_MD_CTX_new());
    // Ed25519 does its own hashing: the digest argument must stay null, and the message goes in as
    // a whole.
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    QByteArray signature(int(kSignatureSize), Qt::Uninitialized);
    size_t length = kSignatureSize;
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
            != 1
        || length != kSignatureSize)
        return {};
    return signature;
}

bool isPublicKey(const QByteArray &publicPem)
{
    return bool(readPublic(publicPem));
}

bool verify(const QByteArray &publicPem, const QByteArray &message, const QByteArray &signature)
{
    // The call below reads kSignatureSize bytes whatever the array holds, so a shorter one must be
    // turned away first.
    if (size_t(signature.size()) != kSignatureSize)
        return false;
    const Key key = readPublic(publicPem);
    std::unique_ptr<EVP_MD_CTX, FreeDigest> context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL gives 0 for a mismatch and may give a negative number for an error; comparing with 1
    // makes both false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            kSignatureSize, reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size()))
        == 1;
}

} // namespace VumoEd25519
